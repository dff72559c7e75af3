/*
 * Turns values into a little-endian byte stream on a CFile and back, with each writer matched by a
 * reader: integers take 4 or 8 bytes, a bool one byte, a double a 4-byte count of thousandths, and
 * a string a 4-byte length (or one byte for short strings) followed by its raw bytes. Every binary
 * write goes through put and every binary read through get, and either calls fail when it falls
 * short. While errorCode is nonzero, get and available refuse, so later reads give zeros and empty
 * strings. String lengths read from the file are checked against CLoadBounds and the bytes left
 * before any buffer is made.
 */
#include "base/Archive.h"

#include "base/File.h"
#include "base/LoadBounds.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Stores the low n bytes of v, least significant first: v = 0x0102 with n = 4 gives 02 01 00 00.
void putLE(unsigned char* out, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The inverse of putLE, whatever the host's byte order: 02 01 00 00 reads back as 0x0102.
uint64_t getLE(const unsigned char* in, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint64_t(in[i]) << (8 * i);
    return v;
}

// The six characters isspace accepts in the C locale, tested without the locale or the sign of
// char.
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Strings up to this length are read straight into a buffer; a short read
// then reports the damage. Longer ones are first checked against the file.
const int SMALL_TEXT = 4096;

} // namespace

CXArchive::CXArchive(CFile* f, bool s) : file(f), separator(0), storing(s) {}

CXArchive::~CXArchive() {}

void CXArchive::Close()
{
    if (file)
        file->Close();
}

// Through the file's Write, its stream's fwrite, so that a file that keeps
// the reason of a write that failed (CReplacingFile) has it.
bool CXArchive::put(const void* bytes, int n)
{
    // A count of 0 or less succeeds without a call, because CFile::Write returns 0 for such counts
    // and that would read as a failure; having no file fails.
    const bool ok = file && (n <= 0 || file->Write(bytes, n) == 1);
    if (!ok)
        fail();
    return ok;
}

bool CXArchive::get(void* bytes, int n)
{
    int got = 0;
    // While an earlier failure stands, nothing is read: got stays 0 and the buffer is zeroed
    // below.
    if (file && errorCode == 0) {
        FILE* f = file->GetHandle();
        got = f ? int(std::fread(bytes, 1, size_t(n), f)) : file->Read(bytes, n);
    }
    if (got == n)
        return true;
    // A short read keeps none of its bytes, so callers that ignore the result see zeros rather
    // than part of a value.
    std::memset(bytes, 0, size_t(n));
    fail();
    return false;
}

bool CXArchive::available(int64_t n)
{
    if (!file || errorCode != 0)
        return false;
    // Length returns -1 when nothing is open, which makes left negative, so any positive n is
    // refused.
    int64_t left = int64_t(file->Length()) - file->Tell();
    return n <= left;
}

int32_t CXArchive::toThousandths(double value)
{
    if (std::isnan(value))
        return 0;
    double t = value * 1000.0;
    if (t >= 2147483647.0)
        return INT32_MAX;
    if (t <= -2147483648.0)
        return INT32_MIN;
    // 2.01 * 1000 is 2009.9999999999998 in binary; a value that lies within
    // rounding noise of a whole thousandth keeps that thousandth, anything
    // else is cut toward zero (0.0015 stays 1).
    double nearest = std::round(t);
    if (std::fabs(t - nearest) < 1e-6)
        return int32_t(nearest);
    return int32_t(std::trunc(t));
}

CXArchive& CXArchive::operator<<(int value) { return *this << uint32_t(value); }

CXArchive& CXArchive::operator<<(uint32_t value)
{
    unsigned char b[4];
    putLE(b, value, 4);
    put(b, 4);
    return *this;
}

CXArchive& CXArchive::operator<<(int64_t value)
{
    unsigned char b[8];
    putLE(b, uint64_t(value), 8);
    put(b, 8);
    return *this;
}

CXArchive& CXArchive::operator<<(bool value)
{
    unsigned char b = value ? 1 : 0;
    put(&b, 1);
    return *this;
}

// A double is stored as its thousandths, so 1.2345 is written as 1234 and reads back as 1.234.
CXArchive& CXArchive::operator<<(double value) { return *this << int(toThousandths(value)); }

CXArchive& CXArchive::operator<<(CXRect value)
{
    return *this << value.left << value.top << value.right << value.bottom;
}

CXArchive& CXArchive::operator<<(const char* text)
{
    // A null text is written like an empty one: a length of 0 and no bytes.
    int n = text ? int(std::strlen(text)) : 0;
    *this << n;
    if (n > 0)
        put(text, n);
    return *this;
}

CXArchive& CXArchive::operator<<(CXString value)
{
    int n = value.getLength();
    *this << n;
    if (n > 0)
        put(value.c_str(), n);
    return *this;
}

// The four bytes are taken as two's complement, so FF FF FF FF reads as -1.
CXArchive& CXArchive::operator>>(int* value)
{
    uint32_t v = 0;
    *this >> &v;
    if (value)
        *value = int32_t(v);
    return *this;
}

CXArchive& CXArchive::operator>>(uint32_t* value)
{
    unsigned char b[4];
    get(b, 4);
    if (value)
        *value = uint32_t(getLE(b, 4));
    return *this;
}

CXArchive& CXArchive::operator>>(int64_t* value)
{
    unsigned char b[8];
    get(b, 8);
    if (value)
        *value = int64_t(getLE(b, 8));
    return *this;
}

CXArchive& CXArchive::operator>>(bool* value)
{
    unsigned char b = 0;
    get(&b, 1);
    if (value)
        *value = b != 0;
    return *this;
}

CXArchive& CXArchive::operator>>(double* value)
{
    int n = 0;
    *this >> &n;
    if (value)
        *value = n / 1000.0;
    return *this;
}

CXArchive& CXArchive::operator>>(CXRect* value)
{
    CXRect r;
    *this >> &r.left >> &r.top >> &r.right >> &r.bottom;
    if (value)
        *value = r;
    return *this;
}

void CXArchive::skip(int64_t n)
{
    if (n <= 0 || errorCode != 0)
        return;
    // Checking the bytes left first turns a length that runs past the end into a failure, since a
    // seek past the end can succeed and hide it.
    if (!available(n)) {
        fail();
        return;
    }
    FILE* f = file->GetHandle();
    if (f ? std::fseek(f, long(n), SEEK_CUR) != 0 : file->Seek(int(n), SEEK_CUR) < 0)
        fail();
}

// Each string asks CLoadBounds for its length (a negative one counts as 0) plus STRING_BYTES. If
// that is refused, the bytes are skipped; otherwise up to SMALL_TEXT bytes are read at once, and
// longer text only when the file still holds it. A negative length that is granted yields the
// empty text with no failure.
void CXArchive::readText(int n, CXString* value)
{
    CXString text;
    // A string past what the file being loaded may ask for is passed over,
    // so that what follows it is read.
    if (errorCode == 0 && !CLoadBounds::claim(int64_t(n > 0 ? n : 0) + CLoadBounds::STRING_BYTES)) {
        skip(n);
    } else if (n > 0) {
        if (n <= SMALL_TEXT || available(n)) {
            // The text is taken with its length, so it is not cut at a NUL; it stays empty when
            // get fails.
            std::vector<char> buffer(static_cast<size_t>(n));
            if (get(buffer.data(), n))
                text = CXString(buffer.data(), n);
        } else {
            fail();
        }
    }
    if (value)
        *value = text;
}

CXArchive& CXArchive::operator>>(CXString* value)
{
    int n = 0;
    *this >> &n;
    readText(n, value);
    return *this;
}

CXArchive& CXArchive::operator>>(char** text)
{
    CXString s;
    *this >> &s;
    // The caller owns the new[] copy and frees it with delete[]; it always has at least the
    // terminator, so a failed read gives "".
    char* out = new char[size_t(s.getLength()) + 1];
    std::memcpy(out, s.c_str(), size_t(s.getLength()) + 1);
    if (text)
        *text = out;
    else
        delete[] out;
    return *this;
}

CXArchive& CXArchive::operator>>(char* c)
{
    char b = 0;
    get(&b, 1);
    if (c)
        *c = b;
    return *this;
}

// Read exactly as a char: one byte, 0 on failure.
CXArchive& CXArchive::operator>>(unsigned char* c) { return *this >> reinterpret_cast<char*>(c); }

// A longer value is cut to SHORT_STRING_MAX bytes, and the length byte records the cut size, so it
// reads back shortened.
void CXArchive::writeShortString(CXString value)
{
    int n = value.getLength();
    if (n > SHORT_STRING_MAX)
        n = SHORT_STRING_MAX;
    unsigned char b = static_cast<unsigned char>(n);
    put(&b, 1);
    if (n > 0)
        put(value.c_str(), n);
}

void CXArchive::readShortString(CXString* value)
{
    unsigned char b = 0;
    get(&b, 1);
    // The one-byte length passes through readText, so short strings count against CLoadBounds too.
    readText(b, value);
}

// Raw text with no length prefix; FRead reads it back as blank-separated words.
void CXArchive::FWrite(const CXString& text)
{
    if (text.getLength() > 0)
        put(text.c_str(), text.getLength());
}

// The word is empty at the end of the file: "  abc def" yields "abc" and leaves " def" to read.
// errorCode is not consulted.
void CXArchive::FRead(CXString& word)
{
    word = "";
    if (!file)
        return;
    FILE* f = file->GetHandle();
    // One byte at a time; the blank that ends the word is given back, as
    // the C library's "%s" conversion leaves it unread.
    auto next = [&]() -> int {
        if (f)
            return std::fgetc(f);
        unsigned char b;
        return file->Read(&b, 1) == 1 ? b : EOF;
    };
    auto giveBack = [&](int c) {
        if (f)
            std::ungetc(c, f);
        else
            file->Seek(-1, SEEK_CUR);
    };
    int c = next();
    while (c != EOF && isBlank(c))
        c = next();
    while (c != EOF && !isBlank(c)) {
        word += char(c);
        c = next();
    }
    if (c != EOF)
        giveBack(c);
}

// Appends the named file's raw bytes in 64 KiB chunks. A source that does not open is passed over
// in silence, a failed write calls fail, and the source's destructor closes it.
void CXArchive::CopyFileA(const CXString& name)
{
    if (!file)
        return;
    CFile source(nullptr, name, CFile::MODE_READ | CFile::MODE_BINARY);
    if (source.LastError() != 0)
        return;
    std::vector<char> chunk(65536);
    int n;
    while ((n = source.Read(chunk.data(), int(chunk.size()))) > 0)
        if (file->Write(chunk.data(), n) != 1) {
            fail();
            return;
        }
}
