/*
 * Reads, writes and copies text stored scrambled. init reads the first line: a "{<C:" or "{<D:"
 * header sets coded and cycle, and any other first line is handed back to the reader so that the
 * file passes through plain. getLine reads a new stored line whenever lineCount reaches a multiple
 * of cycle. Each call then takes the bytes up to the next "<E>" and unshifts them by
 * getOffset(counter), and counter runs on across lines. codeLine does the reverse. code and decode
 * write through CReplacingFile, so out is replaced only once it is whole.
 */
#include "base/TextCoder.h"

#include "base/File.h"
#include "base/ReplacingFile.h"
#include "base/TextFileReader.h"

#include <algorithm>
#include <cstdint>

namespace {

// A byte moved by a shift, modulo 256.
char shifted(char c, int shift) { return char(uint8_t((uint8_t(c) + shift) & 0xFF)); }

// A copy is told by its file's name, as the title names the file, not by
// the path the engine made of it ("$COMMON\CLASSES\BOOK.def").
CXString shownName(const CXString& path)
{
    // The later of the two separators marks where the name begins; a path with neither is shown as
    // it is.
    const int cut = std::max(path.FindLast('\\'), path.FindLast('/'));
    return cut < 0 ? path : path.Right(cut + 1);
}

} // namespace

CTextCoder::CTextCoder(CWindow* window, const CXString& name, bool noDecodedCopy)
    : fileName(name), reader(new CTextFileReader(window, name.c_str())), coded(false), cycle(0), counter(0),
      finished(false), position(0), lineCount(0)
{
    init(window, noDecodedCopy);
}

CTextCoder::CTextCoder(CWindow* window, CTextFileReader* r, bool noDecodedCopy)
    : reader(r), coded(false), cycle(0), counter(0), finished(false), position(0), lineCount(0)
{
    init(window, noDecodedCopy);
}

CTextCoder::~CTextCoder() { delete reader; }

CFileFailure CTextCoder::getFailure() const { return reader ? reader->getFailure() : CFileFailure(); }

void CTextCoder::init(CWindow* window, bool noDecodedCopy)
{
    finished = false;
    if (!reader) {
        errorCode = ERROR_UNREADABLE;
        return;
    }
    // The reader's code stands unless the header proves unreadable.
    errorCode = reader->LastError();
    CXString first = reader->getLine();
    bool copy = first.startsWith("{<D:");
    if (!copy && !first.startsWith("{<C:")) {
        coded = false;
        // Hands the first line back to the reader, so a plain file still delivers it.
        reader->reset();
        return;
    }
    coded = true;
    int colon = first.Find(':');
    int end = first.Find('>');
    // For "{<C:3>}" this gives a cycle of 3; a header such as "{<C:0>}" or "{<C:x>}" gives 0 or
    // less.
    cycle = CXString::atoi(first.Mid(colon + 1, end < 0 ? first.getLength() : end).c_str());
    if (cycle <= 0) {
        // Nothing can be unscrambled without a cycle.
        finished = true;
        errorCode = ERROR_UNREADABLE;
        return;
    }
    // decode builds its own coder with noDecodedCopy set, so making the copy does not ask for
    // another one.
    if (copy && !noDecodedCopy && fileName.IsString())
        decode(window, fileName, fileName + ".decoded");
}

bool CTextCoder::_eof()
{
    if (!reader)
        return true;
    // The reader reaches its end as soon as the last stored line is read, while that line's plain
    // lines are still to be delivered, so coded files end on finished instead.
    return coded ? finished : reader->eof();
}

int CTextCoder::getOffset(int k)
{
    // The 64-bit sum avoids overflow for k near INT_MAX. k = 0, 1, 2, 3 give +1, -1, +2, -2.
    int shift = int((int64_t(k) + 2) / 2);
    return (k & 1) ? -shift : shift;
}

void CTextCoder::advance()
{
    // The offsets repeat every cycle bytes.
    if (++counter >= cycle)
        counter = 0;
}

CXString CTextCoder::getLine()
{
    if (!reader)
        return CXString();
    if (!coded)
        return reader->getLine();
    if (cycle <= 0)
        return CXString();

    CXString read;
    if (lineCount % cycle == 0) {
        position = 0;
        buffer = reader->getLine();
        read = buffer;
    }
    if (finished)
        return read;
    // A stored line with no further "<E>" ends the file.
    int marker = buffer.FindSubString("<E>", position);
    if (marker < 0) {
        finished = true;
        return read;
    }
    CXString line(marker - position + 1);
    for (int i = position; i < marker; ++i) {
        // Subtracting the offset undoes codeLine's shift. For example, 'a' stored at counter 0 as
        // 'b' reads back as 'b' - 1 = 'a'.
        line += shifted(buffer.GetAt(i), -getOffset(counter));
        advance();
    }
    // Steps past the three bytes of "<E>".
    position = marker + 3;
    ++lineCount;
    return line;
}

CXString CTextCoder::codeLine()
{
    CXString stored;
    for (int i = 0; i < cycle && reader && !reader->eof(); ++i) {
        CXString plain = reader->getLine();
        if (plain.lastChar() == '\n')
            plain.left(plain.getLength() - 1);
        for (int k = 0; k < plain.getLength(); ++k) {
            stored += shifted(plain.GetAt(k), getOffset(counter));
            advance();
        }
        // The marker itself is stored unshifted.
        stored += "<E>";
    }
    stored += '\n';
    return stored;
}

void CTextCoder::code(CWindow* window, const CXString& in, const CXString& out, int cycle)
{
    if (cycle <= 0)
        return;
    CTextCoder coder(window, in, true);
    // An input that could not be read writes nothing.
    if (coder.reader->LastError() != 0)
        return;
    coder.setCycle(cycle);
    // counter starts at 0, as a reading coder's does, so the copy reads back with the same
    // offsets.
    coder.counter = 0;
    CReplacingFile file;
    if (file.Open(window, out, CFile::MODE_WRITE | CFile::MODE_UPDATE | CFile::MODE_TEXT) != 0)
        return file.tellNotMade("coded copy", shownName(out));
    CXString header;
    // The "C" header asks for no decoded copy when the output is read.
    header.Format("{<C:%d>}\n", cycle);
    file.putLine(header);
    while (!coder.reader->eof())
        file.putLine(coder.codeLine());
    file.commitOrTell("coded copy", shownName(out));
}

void CTextCoder::decode(CWindow* window, const CXString& in, const CXString& out)
{
    CTextCoder coder(window, in, true);
    if (coder.LastError() != 0)
        return;
    CReplacingFile file;
    if (file.Open(window, out, CFile::MODE_WRITE | CFile::MODE_UPDATE | CFile::MODE_TEXT) != 0)
        return file.tellNotMade("decoded copy", shownName(out));
    while (!coder._eof()) {
        CXString line = coder.getLine();
        // The read that finds no further line only marks the end.
        if (coder.coded && coder.finished)
            break;
        // A plain file ends when its reader does, so _eof alone stops the loop.
        file.putLine(line + "\n");
    }
    file.commitOrTell("decoded copy", shownName(out));
}
