/*
 * Implements the engine's byte string, which holds a length, a capacity and a heap buffer that
 * every operation leaves NUL-terminated, so c_str() can go straight to C functions. Building from
 * text sizes the buffer to the length plus 32. Assignment reuses the buffer when the new text fits
 * and otherwise reallocates. Appending text grows the buffer by at least half, and one-character
 * and integer appends double it. Cutting, trimming and replacing edit the buffer in place, while
 * the capitalised and const forms return new strings. Case rules come from the code page 1250
 * tables, and numbers with decimals are written and read under the C locale, so their point is
 * '.'.
 */
#include "base/XString.h"

#include "base/StringTokenizer.h"
#include "base/XArray.h"
#include "platform/Cp1250.h"
#include "platform/FileIO.h"
#include "platform/Memory.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// Capacity of a string built from text of n bytes.
int textCapacity(int n) { return n < 32 ? 32 : n + 32; }

// Zero or negative sizes still get one byte, so every buffer has room at least for its NUL.
char* allocBuffer(int bytes)
{
    return static_cast<char*>(platform::allocateOrEnd(size_t(bytes > 0 ? bytes : 1), "a text"));
}

// Capacity of a copy: the source's, but no more than its length + 32. A
// string that reused its buffer for a shorter text (a tokenizer's
// look-ahead after a long token) would otherwise hand that buffer to every
// copy, and reading a line would cost its longest field times its number of
// fields. A string built from text, joined, or grown by appending text has
// at most length + 32, so its copies keep the capacity they always had.
int copyCapacity(int capacity, int length) { return capacity - 32 < length ? capacity : length + 32; }

// The longest text a string holds: its length, capacity and the buffer's
// one byte more are ints.
const long long MAX_LENGTH = INT_MAX - 1;

// value in decimal, as "%d" writes it, into text (12 bytes at least);
// its length. Number texts are made often (an array's settings line), and
// printf's formatting costs several times the digits.
int decimal(int value, char* text)
{
    char digits[12];
    int n = 0;
    // The negation is done in unsigned arithmetic so INT_MIN stays exact: -2147483648 becomes
    // 2147483648u, which an int negation could not hold.
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    // Digits come out least significant first and are copied back reversed. For -305 the digits
    // array holds "503", and text becomes "-305" with length 4.
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int length = 0;
    if (value < 0)
        text[length++] = '-';
    while (n)
        text[length++] = digits[--n];
    text[length] = 0;
    return length;
}

// Made once, on first use, and shared by every later conversion.
locale_t cLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return loc;
}

// Number texts are written with a decimal point whatever the process locale.
class CNumericLocale {
public:
    // uselocale changes only the calling thread's locale. The destructor puts the previous one
    // back, so the C locale lasts exactly as long as this object's scope.
    CNumericLocale() : previous(uselocale(cLocale())) {}
    ~CNumericLocale() { uselocale(previous); }

private:
    locale_t previous;
};

} // namespace

// A fresh empty string has the same 32 bytes as one built from short text.
CXString::CXString() : length(0), capacity(32), buffer(allocBuffer(32))
{
    buffer[0] = 0;
}

CXString::CXString(const char* text) : CXString(text, text ? int(std::strlen(text)) : 0) {}

// A null text or a negative count gives an empty string. The buffer is n + 32 bytes, so buffer[n]
// always fits.
CXString::CXString(const char* text, int n)
{
    if (!text || n < 0)
        n = 0;
    length = n;
    capacity = textCapacity(n);
    buffer = allocBuffer(capacity);
    if (n)
        std::memcpy(buffer, text, size_t(n));
    buffer[n] = 0;
}

// Used to presize results such as joins and operator+, so the appends that follow do not regrow
// the buffer.
CXString::CXString(int cap) : length(0), capacity(cap > 0 ? cap : 1), buffer(allocBuffer(capacity))
{
    buffer[0] = 0;
}

// The copy gets a buffer sized by copyCapacity, not the source's full buffer; length + 1 bytes
// carry the NUL along.
CXString::CXString(const CXString& other)
    : length(other.length), capacity(copyCapacity(other.capacity, other.length)), buffer(allocBuffer(capacity))
{
    std::memcpy(buffer, other.buffer, size_t(length) + 1);
}

CXString::~CXString()
{
    std::free(buffer);
}

// The NUL forced at capacity - 1 keeps strlen inside the buffer even when the caller wrote no
// terminator.
void CXString::ReleaseBuffer()
{
    buffer[capacity - 1] = 0;
    length = int(std::strlen(buffer));
}

// Assignment rule: reuse the buffer when the text fits below the capacity,
// else capacity = n + 32 with a buffer one byte larger. text may point into
// this string's own buffer.
void CXString::assignText(const char* text, int n)
{
    // memmove rather than memcpy, because text may overlap the buffer, as when a string is
    // assigned a part of itself.
    if (n < capacity) {
        std::memmove(buffer, text, size_t(n));
    } else {
        int newCapacity = n + 32;
        // A reallocated buffer is capacity + 1 bytes. For example, assigning 40 bytes to a string
        // of capacity 32 gives capacity 72 and a 73-byte buffer.
        char* fresh = allocBuffer(newCapacity + 1);
        std::memcpy(fresh, text, size_t(n));
        std::free(buffer);
        buffer = fresh;
        capacity = newCapacity;
    }
    length = n;
    buffer[n] = 0;
}

void CXString::appendText(const char* text, int n)
{
    if (n <= 0)
        return;
    // The sum is taken in 64 bits so two lengths near INT_MAX cannot wrap before the limit check.
    // For example, length 40, capacity 72 and n 50 give combined 90, so the buffer grows to
    // max(122, 108) = 122.
    const long long combined = (long long)length + n;
    if (combined >= capacity) {
        // Room for the combined text and 32 more, and at least half as much
        // again as the string had: a text built by many small appends is
        // moved a few times, not once every 32 characters. Copies are sized
        // to their text, so the spare room stays with the one string built.
        const long long grown = std::max(combined + 32, (long long)capacity + capacity / 2);
        if (combined >= MAX_LENGTH)
            platform::outOfMemory("a text longer than 2 GB");
        // text may lie in this string's own buffer, which may move.
        const std::uintptr_t at = std::uintptr_t(text);
        const std::uintptr_t start = std::uintptr_t(buffer);
        // This is decided before grow, because after a realloc the old address may no longer be
        // valid to compare with. The offset is then reapplied to the new buffer.
        const bool own = at >= start && at < start + std::uintptr_t(capacity);
        grow(int(std::min<long long>(grown, MAX_LENGTH)));
        if (own)
            text = buffer + (at - start);
    }
    std::memmove(buffer + length, text, size_t(n));
    length = int(combined);
    buffer[length] = 0;
}

// The buffer becomes capacity + 1 bytes, the text kept; realloc can often
// grow it where it lies, without a copy.
void CXString::grow(int newCapacity)
{
    // The buffer gets one byte beyond capacity, so a text of exactly capacity bytes still has its
    // NUL.
    buffer = static_cast<char*>(platform::reallocateOrEnd(buffer, size_t(newCapacity) + 1, "a text"));
    capacity = newCapacity;
}

// Doubling rule of the one-character and integer appends: in place while
// length < capacity - slack, else the capacity doubles.
void CXString::reserveDoubling(int slack)
{
    // The slack is the room the caller will write into: 2 for a character and its NUL, and 20 for
    // up to 11 digits and sign plus the NUL.
    if (length < capacity - slack)
        return;
    long long newCapacity = capacity;
    // For example, with capacity 32, length 30 and slack 2, the test 30 < 30 fails. Doubling to 64
    // gives 30 < 62, so the buffer becomes 65 bytes.
    while (!(length < newCapacity - slack))
        newCapacity *= 2;
    if (length + (long long)slack >= MAX_LENGTH)
        platform::outOfMemory("a text longer than 2 GB");
    grow(int(std::min<long long>(newCapacity, MAX_LENGTH)));
}

CXString& CXString::operator=(const CXString& other)
{
    if (this == &other)
        return *this;
    // The buffer is replaced only when the source's capacity is larger. Since other.length <
    // other.capacity <= capacity otherwise, the copy below always fits the kept buffer.
    if (other.capacity > capacity) {
        int newCapacity = other.length + 32;
        char* fresh = allocBuffer(newCapacity + 1);
        std::free(buffer);
        buffer = fresh;
        capacity = newCapacity;
    }
    // Copying length + 1 bytes brings the NUL along with the text.
    std::memcpy(buffer, other.buffer, size_t(other.length) + 1);
    length = other.length;
    return *this;
}

CXString& CXString::operator=(const char* text)
{
    if (text)
        assignText(text, int(std::strlen(text)));
    return *this;
}

CXString& CXString::operator=(char c)
{
    assignText(&c, 1);
    return *this;
}

CXString& CXString::operator=(int value)
{
    char text[16];
    int n = decimal(value, text);
    assignText(text, n);
    return *this;
}

// The form _gcvt(value, 9) writes: fixed notation for decimal exponents -1..8,
// else d.ddde+XXX; trailing zeros dropped but the decimal point kept ("2.").
CXString& CXString::operator=(double value)
{
    char text[64];
    // Infinity and NaN take the C library's %g spelling and skip the digit rebuilding below.
    if (!std::isfinite(value)) {
        int n = std::snprintf(text, sizeof text, "%g", value);
        assignText(text, n);
        return *this;
    }
    char sci[40];
    CNumericLocale numeric;
    // The text is always one digit, a point, eight digits and an exponent, so the significant
    // digits and the decimal exponent can be read back without caring about the locale.
    std::snprintf(sci, sizeof sci, "%.8e", value);
    const char* p = sci;
    bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[16];
    int nd = 0;
    // Digits are collected while skipping the sign and the point; at most 9 ever arrive, within
    // the 16-byte array.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[nd++] = *p;
    int exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
    // Trailing zeros are dropped but one digit is always kept. For 1234.5, "1.23450000e+03" leaves
    // digits "12345" with exponent 3.
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;
    // The exponent of zero is set to 0 whatever %e wrote, so zero takes the fixed branch and comes
    // out as "0.".
    if (value == 0.0)
        exponent = 0;
    int n = 0;
    if (negative)
        text[n++] = '-';
    // For example, 0.05 has exponent -2 and becomes "5.e-002", and 1e9 becomes "1.e+009".
    if (exponent < -1 || exponent > 8) {
        text[n++] = digits[0];
        text[n++] = '.';
        for (int i = 1; i < nd; ++i)
            text[n++] = digits[i];
        n += std::snprintf(text + n, sizeof text - size_t(n), "e%c%03d", exponent < 0 ? '-' : '+',
                           exponent < 0 ? -exponent : exponent);
    } else if (exponent == -1) {
        // For example, 0.5 becomes "0.5".
        text[n++] = '0';
        text[n++] = '.';
        for (int i = 0; i < nd; ++i)
            text[n++] = digits[i];
    } else {
        // Digits are padded with zeros up to the units place. For 1234.5 this writes "1234" and
        // then ".5", and 2.0 gives "2.".
        for (int i = 0; i <= exponent; ++i)
            text[n++] = i < nd ? digits[i] : '0';
        text[n++] = '.';
        for (int i = exponent + 1; i < nd; ++i)
            text[n++] = digits[i];
    }
    assignText(text, n);
    return *this;
}

CXString& CXString::operator+=(const CXString& other)
{
    appendText(other.buffer, other.length);
    return *this;
}

CXString& CXString::operator+=(const char* text)
{
    if (text)
        appendText(text, int(std::strlen(text)));
    return *this;
}

CXString& CXString::operator+=(char c)
{
    // Capacity doubles, so appending one character at a time is amortised rather than a move per
    // character.
    reserveDoubling(2);
    buffer[length++] = c;
    buffer[length] = 0;
    return *this;
}

CXString& CXString::operator+=(int value)
{
    // decimal writes its digits and NUL straight into the buffer; the 20 bytes of slack cover the
    // longest int.
    reserveDoubling(20);
    length += decimal(value, buffer + length);
    return *this;
}

CXString operator+(const CXString& a, const char* b)
{
    int nb = b ? int(std::strlen(b)) : 0;
    // The result is presized to both lengths plus 32, so neither append below reallocates.
    CXString r(a.getLength() + nb + 32);
    r += a;
    if (nb)
        r += b;
    return r;
}

CXString operator+(const char* a, const CXString& b)
{
    int na = a ? int(std::strlen(a)) : 0;
    CXString r(na + b.getLength() + 32);
    if (na)
        r += a;
    r += b;
    return r;
}

CXString operator+(const CXString& a, const CXString& b)
{
    CXString r(a.getLength() + b.getLength() + 32);
    r += a;
    r += b;
    return r;
}

bool operator==(const CXString& a, const CXString& b)
{
    // Lengths are compared first, then the bytes, so texts with embedded NULs compare by their
    // full length.
    return a.getLength() == b.getLength() && std::memcmp(a.c_str(), b.c_str(), size_t(a.getLength())) == 0;
}

// A null C string compares as the empty text.
bool operator==(const char* a, const CXString& b) { return std::strcmp(a ? a : "", b.c_str()) == 0; }
bool operator==(const CXString& a, const char* b) { return std::strcmp(a.c_str(), b ? b : "") == 0; }
bool operator!=(const CXString& a, const CXString& b) { return !(a == b); }
bool operator!=(const CXString& a, const char* b) { return !(a == b); }

// Formatting has no fixed work area: long results (file names) are kept whole.
CXString& CXString::formatted(const char* format, ...)
{
    char small[256];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length the result needs even when it had to cut. For example, a
    // 300-character result gives n = 300 and the second pass below.
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0)
        n = 0;
    if (n < int(sizeof small)) {
        assignText(small, n);
        return *this;
    }
    // The va_list was used up by the first pass, so it is started again for the heap buffer of n +
    // 1 bytes.
    char* big = allocBuffer(n + 1);
    va_start(args, format);
    std::vsnprintf(big, size_t(n) + 1, format, args);
    va_end(args);
    assignText(big, n);
    std::free(big);
    return *this;
}

// CXString arguments are passed as c_str() because a class object cannot travel through the
// variadic formatted.
CXString& CXString::Format(const char* f, int a) { return formatted(f, a); }
CXString& CXString::Format(const char* f, int a, int b) { return formatted(f, a, b); }
CXString& CXString::Format(const char* f, const CXString& s) { return formatted(f, s.c_str()); }
CXString& CXString::Format(const char* f, const CXString& s, int a) { return formatted(f, s.c_str(), a); }
CXString& CXString::Format(const char* f, const CXString& s, int a, const CXString& t)
{
    return formatted(f, s.c_str(), a, t.c_str());
}
CXString& CXString::Format(const char* f, const CXString& s, int a, int b) { return formatted(f, s.c_str(), a, b); }

char CXString::GetAt(int index) const
{
    // This returns the NUL, 0, for an empty string, the same as for an index out of range.
    if (index == -1)
        return length > 0 ? buffer[length - 1] : 0;
    if (index < 0 || index >= length)
        return 0;
    return buffer[index];
}

// An empty string counts as lower case, and as upper case in IsUpper, since no byte fails the
// table.
bool CXString::IsLower() const
{
    const platform::Cp1250Case& t = platform::cp1250Case();
    for (int i = 0; i < length; ++i)
        if (!t.isLower[(unsigned char)buffer[i]])
            return false;
    return true;
}

bool CXString::IsUpper() const
{
    const platform::Cp1250Case& t = platform::cp1250Case();
    for (int i = 0; i < length; ++i)
        if (!t.isUpper[(unsigned char)buffer[i]])
            return false;
    return true;
}

bool CXString::IsUpper(int index) const
{
    if (index < 0 || index >= length)
        return false;
    return platform::cp1250Case().isUpper[(unsigned char)buffer[index]];
}

bool CXString::equals(const CXString& other) const { return *this == other; }

bool CXString::equalsIgnoreCase(const CXString& other) const
{
    if (length != other.length)
        return false;
    // Each side's bytes are mapped through the upper-case table, so the match follows code page
    // 1250 rather than ASCII only.
    const unsigned char* up = platform::cp1250Case().upper;
    for (int i = 0; i < length; ++i)
        if (up[(unsigned char)buffer[i]] != up[(unsigned char)other.buffer[i]])
            return false;
    return true;
}

bool CXString::startsWith(const CXString& prefix) const
{
    return prefix.length <= length && std::memcmp(buffer, prefix.buffer, size_t(prefix.length)) == 0;
}

bool CXString::endsWith(const CXString& suffix) const
{
    return suffix.length <= length &&
           std::memcmp(buffer + length - suffix.length, suffix.buffer, size_t(suffix.length)) == 0;
}

int CXString::Find(char c, int from) const
{
    if (from < 0)
        from = 0;
    for (int i = from; i < length; ++i)
        if (buffer[i] == c)
            return i;
    return -1;
}

int CXString::FindLast(char c, int from) const
{
    // The search starts just below from. For example, "a.b.c" with the default from finds the '.'
    // at index 3.
    if (from == -1 || from > length)
        from = length;
    for (int i = from - 1; i >= 0; --i)
        if (buffer[i] == c)
            return i;
    return -1;
}

int CXString::FindSubString(const CXString& s, int from) const
{
    // The qualified call skips virtual dispatch, so an override of indexOf in a subclass does not
    // change FindSubString.
    return const_cast<CXString*>(this)->CXString::indexOf(s, from);
}

int CXString::indexOf(const CXString& s, int from)
{
    if (from < 0)
        from = 0;
    // When s is longer than the text the loop never runs and -1 results. An empty s matches at
    // from whenever from is no greater than the length.
    for (int i = from; i <= length - s.length; ++i)
        if (std::memcmp(buffer + i, s.buffer, size_t(s.length)) == 0)
            return i;
    return -1;
}

int CXString::findOneOf(const CXString& set, int from)
{
    if (from < 0)
        from = 0;
    for (int i = from; i < length; ++i)
        if (std::memchr(set.buffer, buffer[i], size_t(set.length)))
            return i;
    return -1;
}

int CXString::getCount(unsigned char c)
{
    int n = 0;
    for (int i = 0; i < length; ++i)
        if ((unsigned char)buffer[i] == c)
            ++n;
    return n;
}

// Either of the two all-matching names passes every pattern before any wildcard matching is done.
bool CXString::FilterFits(const CXString& name) const
{
    if (name == "*" || name == "*.*")
        return true;
    if (*this == "*.*") // as in directory searches, "*.*" also takes names without a dot
        return true;
    return platform::wildcardFits(buffer, name.buffer);
}

// For example, with length 10, the range -3..100 becomes 0..10, and 7..4 becomes the empty range
// 7..7.
void CXString::clampRange(int& from, int& to) const
{
    if (from < 0)
        from = 0;
    if (from > length)
        from = length;
    if (to > length)
        to = length;
    if (to < from)
        to = from;
}

// A negative n clamps to an empty string; the buffer and its capacity are kept.
void CXString::left(int n)
{
    int from = 0;
    clampRange(from, n);
    length = n;
    buffer[n] = 0;
}

void CXString::mid(int from, int to)
{
    clampRange(from, to);
    // The kept part moves to the start of the same buffer, and memmove allows the overlap.
    std::memmove(buffer, buffer + from, size_t(to - from));
    length = to - from;
    buffer[length] = 0;
}

// The first n bytes are dropped: "abcdef".right(2) leaves "cdef".
void CXString::right(int n) { mid(n, length); }

void CXString::left(int n, CXString* out) const { mid(0, n, out); }

void CXString::mid(int from, int to, CXString* out) const
{
    clampRange(from, to);
    out->assignText(buffer + from, to - from);
}

void CXString::right(int n, CXString* out) const { mid(n, length, out); }

CXString CXString::Left(int n) const { return Mid(0, n); }

CXString CXString::Mid(int from, int to) const
{
    clampRange(from, to);
    return CXString(buffer + from, to - from);
}

CXString CXString::Right(int n) const { return Mid(n, length); }

CXString& CXString::LTrim(unsigned char c)
{
    int i = 0;
    while (i < length && (unsigned char)buffer[i] == c)
        ++i;
    // The matched run is cut off through mid, which moves the rest to the front.
    if (i)
        mid(i, length);
    return *this;
}

CXString& CXString::RTrim(unsigned char c)
{
    while (length > 0 && (unsigned char)buffer[length - 1] == c)
        --length;
    buffer[length] = 0;
    return *this;
}

CXString& CXString::AllTrim(unsigned char c)
{
    RTrim(c);
    return LTrim(c);
}

void CXString::FillWith(unsigned char c, int n)
{
    if (n < 0)
        n = 0;
    int newCapacity = textCapacity(n);
    char* fresh = allocBuffer(newCapacity);
    std::memset(fresh, c, size_t(n));
    fresh[n] = 0;
    std::free(buffer);
    buffer = fresh;
    capacity = newCapacity;
    length = n;
    // Filling with 0 writes NULs, so the length is reset to agree with strlen.
    if (c == 0)
        length = 0;
}

CXString& CXString::Replace(char a, char b)
{
    for (int i = 0; i < length; ++i)
        if (buffer[i] == a)
            buffer[i] = b;
    // Replacing with 0 puts a NUL in the text, so the length becomes the distance to the first
    // replaced byte.
    if (b == 0)
        length = int(std::strlen(buffer));
    return *this;
}

CXString CXString::replace(const CXString& from, const CXString& to) const
{
    // An empty pattern would match at every position without advancing, so the text comes back
    // unchanged instead.
    if (from.length == 0)
        return *this;
    CXString result;
    int start = 0;
    // Matches are found left to right and do not overlap, so replacing "aa" with "b" in "aaa"
    // gives "ba".
    for (;;) {
        int i = FindSubString(from, start);
        if (i < 0)
            break;
        result.appendText(buffer + start, i - start);
        result.appendText(to.buffer, to.length);
        start = i + from.length;
    }
    result.appendText(buffer + start, length - start);
    return result;
}

void CXString::replaceOnce(const CXString& from, const CXString& to, int start)
{
    int i = FindSubString(from, start);
    // Only the first match at or after start is replaced, and the result is built in a new string
    // before being assigned back.
    if (i < 0 || from.length == 0)
        return;
    CXString result(buffer, i);
    result.appendText(to.buffer, to.length);
    result.appendText(buffer + i + from.length, length - i - from.length);
    *this = result;
}

void CXString::removeTag(const CXString& tag)
{
    CXString open("<");
    open += tag;
    int pos = 0;
    for (;;) {
        int i = FindSubString(open, pos);
        if (i < 0)
            return;
        // The tag runs from "<" and the name through the next '>'. Everything in it, attributes
        // included, is cut out.
        int close = Find('>', i + open.length);
        if (close < 0)
            return; // an unclosed tag stays as written
        std::memmove(buffer + i, buffer + close + 1, size_t(length - close - 1));
        length -= close + 1 - i;
        buffer[length] = 0;
        // The search resumes where the removed tag began, because the text after it has moved
        // there.
        pos = i;
    }
}

// Words are separated by spaces and counted from 0, so getWord(1) of "go to sea" is "to".
CXString CXString::getWord(int n) const
{
    CStringTokenizer words(*this, " ");
    for (int i = 0; i < n && words.hasMoreTokens(); ++i)
        words.nextToken();
    return words.nextToken();
}

unsigned char CXString::toUpperChar(unsigned char c) { return platform::cp1250Case().upper[c]; }
unsigned char CXString::toLowerChar(unsigned char c) { return platform::cp1250Case().lower[c]; }

CXString& CXString::Lower()
{
    const unsigned char* low = platform::cp1250Case().lower;
    for (int i = 0; i < length; ++i)
        buffer[i] = char(low[(unsigned char)buffer[i]]);
    return *this;
}

CXString& CXString::Upper()
{
    const unsigned char* up = platform::cp1250Case().upper;
    for (int i = 0; i < length; ++i)
        buffer[i] = char(up[(unsigned char)buffer[i]]);
    return *this;
}

// atoi as the engine's C library has it: leading blanks, a sign, digits;
// saturates at the int range instead of overflowing.
int CXString::atoi(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    // ' ' and the control characters '\t' through '\r' are the blanks skipped here.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        // The value stops at 2^31, so after negation INT_MIN is still exact: "-99999999999" gives
        // -2147483648 and "3000000000" gives INT_MAX.
        if (v > 2147483648LL)
            v = 2147483648LL;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    return int(v);
}

double CXString::atof(const char* text)
{
    if (!text)
        return 0.0;
    // strtod_l with the C locale always reads '.' as the decimal point, whatever the process
    // locale is.
    return strtod_l(text, nullptr, cLocale());
}

int CXString::toNumber() const { return atoi(buffer); }
double CXString::toDouble() const { return atof(buffer); }

// Only "TRUE", in any case, is true; "1" and "yes" are false.
bool CXString::toBool() const { return equalsIgnoreCase("TRUE"); }

CXPoint CXString::toPoint() const
{
    // Any of '.', '|', ',' or ' ' separates the two numbers, so "10,20", "10.20" and "10 20" all
    // give (10, 20).
    CStringTokenizer t(*this, ".|, ");
    CXPoint p;
    p.x = t.nextToken().toNumber();
    p.y = t.nextToken().toNumber();
    return p;
}

CXRect CXString::toRect() const
{
    CStringTokenizer t(*this, ".|, ");
    CXRect r;
    r.left = t.nextToken().toNumber();
    r.top = t.nextToken().toNumber();
    r.right = t.nextToken().toNumber();
    r.bottom = t.nextToken().toNumber();
    return r;
}

CXArray* CXString::toVector() const { return toVector(", \n\r"); }

CXArray* CXString::toVector(const CXString& separators) const
{
    // The caller owns both the array and the new strings in it; releaseToVector frees them
    // together.
    CXArray* list = new CXArray(101, 0.75f);
    CStringTokenizer t(*this, separators);
    while (t.hasMoreTokens())
        list->add(new CXString(t.nextToken()));
    return list;
}

// Each element is deleted as a CXString before the array itself, so this fits only lists made by
// toVector.
void CXString::releaseToVector(CXArray* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->getSize(); ++i)
        delete static_cast<CXString*>((*list)[i]);
    delete list;
}

CXString CXString::toString(bool value) { return CXString(value ? "TRUE" : "FALSE"); }

CXString CXString::toString(int value)
{
    char text[16];
    int n = decimal(value, text);
    return CXString(text, n);
}

// Five decimals, as _fcvt(value, 5) gives the digits: "0" for zero (and for
// values that round to no digit), else [-]int.fffff.
CXString CXString::toString(double value)
{
    if (value == 0.0)
        return CXString("0");
    char text[400];
    CNumericLocale numeric;
    // The absolute value is formatted and the sign is added back separately, so a value that
    // rounds to zero cannot come out as "-0.00000". 400 bytes hold the largest double's 309
    // integer digits.
    int n = std::snprintf(text, sizeof text, "%.5f", std::fabs(value));
    // A value that rounds away to nothing, such as 0.000004 printed as "0.00000", becomes "0";
    // -2.5 becomes "-2.50000".
    bool allZero = true;
    for (int i = 0; i < n; ++i)
        if (text[i] >= '1' && text[i] <= '9')
            allZero = false;
    if (allZero)
        return CXString("0");
    CXString result(value < 0 ? "-" : "");
    result.appendText(text, n);
    return result;
}
