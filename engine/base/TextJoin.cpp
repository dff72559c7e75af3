#include "base/TextJoin.h"

#include <algorithm>
#include <climits>

CXString joinTexts(const std::vector<CXString>& pieces, char separator)
{
    long long total = 0;
    for (const CXString& piece : pieces)
        total += piece.getLength() + (separator ? 1 : 0);
    // The text rule's spare room, so that a character appended after the
    // join still fits.
    CXString text(int(std::min<long long>(total + 32, INT_MAX)));
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i && separator)
            text += separator;
        text += pieces[i];
    }
    return text;
}
