#pragma once
#include "base/XString.h"

#include <vector>

// Pieces joined, a separator between each two (none when it is 0), into one
// string made at its final size.
CXString joinTexts(const std::vector<CXString>& pieces, char separator);
