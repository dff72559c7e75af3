#pragma once
#include "base/XString.h"

#include <vector>

// Pieces joined, a separator between each two (none when it is 0), into one
// string made at its final size: appending them one by one would make a
// new buffer for nearly every piece of a long text (each append leaves 32
// characters to spare), a cost growing with the square of the text.
CXString joinTexts(const std::vector<CXString>& pieces, char separator);
