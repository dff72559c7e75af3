#pragma once
#include "base/File.h"
#include "base/XObject.h"
#include "base/XString.h"

class CWindow;

// Holds a whole text in memory and hands it out line by line. The error
// code is that of opening the file (0, or 2000 when it could not be opened
// or there was no memory for its text).
class CTextFileReader : public CXObject {
public:
    // Reads the file through the search order in text mode, so CR LF line
    // ends arrive as single newlines.
    CTextFileReader(CWindow* window, const char* fileName);
    // Uses the caller's text as it is (carriage returns stay); not copied.
    CTextFileReader(CWindow* window, char* text, int size);
    ~CTextFileReader() override;
    CTextFileReader(const CTextFileReader&) = delete;
    CTextFileReader& operator=(const CTextFileReader&) = delete;

    bool eof() const { return position >= size; }
    // Why the file could not be had (error 0 while it could): as CFile
    // tells a file that did not open, or ENOMEM at the file's path.
    const CFileFailure& getFailure() const { return failure; }
    // The text up to the next newline (not included) or the end.
    CXString getLine();
    void reset() { position = 0; }

private:
    int position;
    int size;
    char* buffer;
    bool owned;
    CFileFailure failure;
};
