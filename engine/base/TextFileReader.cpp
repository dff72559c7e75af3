/*
 * Holds a text file whole in a buffer, either loaded through CFile and owned or lent by the caller
 * and not freed. getLine hands out lines split at '\n', without the line feed, advancing position.
 */
#include "base/TextFileReader.h"

#include <cerrno>
#include <new>

CTextFileReader::CTextFileReader(CWindow* window, const char* fileName)
    : position(0), size(0), buffer(nullptr), owned(true)
{
    CFile* file = new CFile(window, CXString(fileName), CFile::MODE_READ | CFile::MODE_TEXT);
    setErrorCode(file->LastError());
    failure = file->getFailure();
    if (errorCode == 0) {
        int length = file->Length();
        if (length > 0) {
            // A file larger than the memory left is one that cannot be read.
            buffer = new (std::nothrow) char[size_t(length)];
            if (buffer) {
                // size is what Read returned, which may be less than length.
                size = file->Read(buffer, length);
            } else {
                setErrorCode(CFile::ERROR_OPEN);
                failure.error = ENOMEM;
                failure.name = file->getOpenedName();
            }
        }
    }
    delete file;
}

CTextFileReader::CTextFileReader(CWindow*, char* text, int n)
    : position(0), size(text && n > 0 ? n : 0), buffer(text), owned(false)
{
}

CTextFileReader::~CTextFileReader()
{
    if (owned)
        delete[] buffer;
}

CXString CTextFileReader::getLine()
{
    if (!buffer || position >= size)
        return CXString();
    int end = position;
    while (end < size && buffer[end] != '\n')
        ++end;
    CXString line(buffer + position, end - position);
    // Skips the line feed. For example, "ab\ncd" gives "ab", then "cd", then empty strings.
    position = end < size ? end + 1 : end;
    return line;
}
