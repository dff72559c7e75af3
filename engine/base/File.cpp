/*
 * Opens files through the engine's search order and answers directory questions, from the open
 * archive when there is one and from the platform layer otherwise. Open forms an absolute name
 * with getFullName and builds up to four candidates (language copy and plain file, each on hard
 * disk and installation medium, or just the local and formed names without a language interface).
 * It then tries each distinct one until a stream opens. CFileFailure keeps the errno of the first
 * candidate that exists but will not open, else ENOENT with the formed name. The static members
 * share bigFile, made in openBigFile by the registered factory and deleted in closeBigFile.
 */
#include "base/File.h"

#include "base/Language.h"
#include "base/Path.h"
#include "base/WindowPaths.h"
#include "platform/Drives.h"
#include "platform/FileIO.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

namespace {

// Owned here: deleted by closeBigFile and replaced by openBigFile; null while no archive is open.
CBigFileIfc* bigFile = nullptr;
CBigFileFactory bigFileFactory = nullptr;

CXString toXString(const std::string& s) { return CXString(s.c_str(), int(s.size())); }

CXString processDirectory() { return toXString(platform::getCurrentDirectory()); }

// The cut comes at the first match of DATA_FOLDER, then COMMON_FOLDER, both case-sensitive, then
// WAVS_FOLDER in an uppercased copy, whose tail therefore comes back uppercased. The tail that
// Right(at) gives is joined to root, and a path with none of them is returned unchanged.
CXString rebase(const CXString& path, const CXString& root)
{
    CXString tail;
    int at = path.FindSubString(CFolder::DATA_FOLDER);
    if (at < 0)
        at = path.FindSubString(CFolder::COMMON_FOLDER);
    if (at >= 0) {
        tail = path.Right(at);
    } else {
        CXString upper(path);
        upper.Upper();
        at = upper.FindSubString(CFolder::WAVS_FOLDER);
        if (at < 0)
            return path;
        tail = upper.Right(at);
    }
    CXString out(root);
    // A root without a trailing backslash gets one before the tail is joined.
    if (out.lastChar() != '\\')
        out += '\\';
    out += tail;
    return out;
}

// A candidate that did not open: the first one that is there but would not
// open is the one to tell of.
void noteFailure(CFileFailure* failure, const CXString& name, int error)
{
    // Only the first error is kept, and missing-file errors are ignored, so the candidate that
    // exists but would not open is the one reported.
    if (!failure || failure->error || error == 0 || error == ENOENT || error == ENOTDIR)
        return;
    failure->error = error;
    failure->name = name;
}

// No candidate opened: when none was there, the name formed is told of.
void noteNothingThere(CFileFailure* failure, const CXString& formed)
{
    if (failure && !failure->error) {
        failure->error = ENOENT;
        failure->name = formed;
    }
}

// Opens for reading and closes at once; errno is cleared first, so an error left by an earlier
// call is not recorded.
bool opensForReading(const CXString& name, CFileFailure* failure = nullptr)
{
    errno = 0;
    FILE* f = platform::openFile(name.c_str(), "rb");
    if (!f) {
        noteFailure(failure, name, errno);
        return false;
    }
    std::fclose(f);
    return true;
}

} // namespace

bool CFileFailure::notThere() const { return error == ENOENT || error == ENOTDIR; }

const char* CFileFailure::reason() const { return platform::fileErrorText(error); }

// Steps shared by Open and getPath: prefixes expanded, then a name without
// a drive joined to the process's current directory.
CXString CFile::getFullName(CWindow* window, const CXString& name)
{
    CXString resolved = CPath::resolveFileName(window, name);
    // A second character ':' (as in "C:\x") marks an absolute name; any other is joined to the
    // process directory, so "Data\a.txt" becomes cwd + "\Data\a.txt".
    if (resolved.GetAt(1) == ':')
        return resolved;
    CXString p = processDirectory();
    p += '\\';
    p += resolved;
    return p;
}

CFile::CFile() : stream(nullptr), mode(0), window(nullptr) {}

CFile::CFile(CWindow* w, const CXString& name, int m) : stream(nullptr), mode(0), window(w)
{
    Open(w, name, m);
}

CFile::~CFile()
{
    if (stream)
        std::fclose(stream);
}

int CFile::Length()
{
    if (!stream)
        return -1;
    // The position is saved and restored around the seek to the end; the length is cut to int.
    long pos = std::ftell(stream);
    std::fseek(stream, 0, SEEK_SET);
    std::fseek(stream, 0, SEEK_END);
    long length = std::ftell(stream);
    std::fseek(stream, pos, SEEK_SET);
    return int(length);
}

int CFile::Tell() { return stream ? int(std::ftell(stream)) : 0; }

FILE* CFile::GetHandle() { return stream; }

int CFile::Seek(int offset, int whence) { return stream ? std::fseek(stream, offset, whence) : -1; }

int CFile::Open(CWindow* w, const CXString& name, int m)
{
    // A file still open is closed first, so that nothing leaks and the
    // error code tells about this Open alone.
    Close();
    window = w;
    CXString p = getFullName(w, name);
    fileName = p;
    mode = m;

    // At most three mode letters and a NUL: MODE_READ | MODE_BINARY gives "rb", and MODE_UPDATE |
    // MODE_TEXT without MODE_READ gives "w+t".
    char crt[5];
    int n = 0;
    crt[n++] = (m & MODE_READ) ? 'r' : 'w';
    if (m & MODE_UPDATE)
        crt[n++] = '+';
    if (m & MODE_TEXT)
        crt[n++] = 't';
    else if (m & MODE_BINARY)
        crt[n++] = 'b';
    crt[n] = 0;

    CXString candidates[4];
    int count = 0;
    CLanguageOSVer* language = w ? CWindowPaths::getLangIfc() : nullptr;
    if (language) {
        // On a fixed disk the formed name is the hard-disk form and the medium copy comes second;
        // elsewhere the name rebased onto the root is tried first.
        bool hdd = isHdd(p);
        CXString first = hdd ? p : getLocalPath(p);
        CXString second = hdd ? getCDPath(p) : p;
        candidates[count++] = language->getLocalFileName(first);
        candidates[count++] = first;
        candidates[count++] = language->getLocalFileName(second);
        candidates[count++] = second;
    } else {
        candidates[count++] = getLocalPath(p);
        candidates[count++] = p;
    }
    // Cleared so that it reports this Open alone.
    failure = CFileFailure();
    for (int i = 0; i < count && !stream; ++i) {
        bool tried = false;
        // A name already tried is passed over, so it is neither opened nor reported twice; for
        // example, when the local path equals the formed name.
        for (int k = 0; k < i; ++k)
            tried = tried || candidates[k] == candidates[i];
        if (tried)
            continue;
        errno = 0;
        stream = openCandidate(candidates[i], crt);
        if (stream)
            openedName = candidates[i];
        else
            noteFailure(&failure, candidates[i], errno);
    }
    // Success drops any failures recorded for earlier candidates.
    if (stream)
        failure = CFileFailure();
    else
        noteNothingThere(&failure, p);
    errorCode = stream ? 0 : ERROR_OPEN;
    return errorCode;
}

FILE* CFile::openCandidate(const CXString& name, const char* m) { return platform::openFile(name.c_str(), m); }

int CFile::Read(void* buffer, int count)
{
    if (!stream || !buffer || count < 1)
        return 0;
    return int(std::fread(buffer, 1, size_t(count), stream));
}

int CFile::Write(const void* buffer, int count)
{
    if (!stream || !buffer || count < 1)
        return 0;
    // One element of count bytes, so a partial write counts as a failure.
    return std::fwrite(buffer, size_t(count), 1, stream) == 1 ? 1 : 0;
}

int CFile::Close()
{
    if (stream)
        std::fclose(stream);
    stream = nullptr;
    return errorCode;
}

bool CFile::GetLine(char* buffer, int size)
{
    if (!stream || !buffer || size < 1)
        return false;
    // Emptied first, so a failed read leaves "".
    buffer[0] = 0;
    return std::fgets(buffer, size, stream) != nullptr;
}

CXString CFile::getLine()
{
    char line[10241];
    if (!GetLine(line, sizeof line))
        return CXString();
    return CXString(line);
}

// A line that fits getLine's buffer (most do) costs what getLine costs; a
// longer one gathers its pieces. A full buffer is told by the NUL that
// fgets puts in its last byte, whatever NUL bytes the line holds.
bool CFile::getWholeLine(CXString& line)
{
    line = CXString();
    if (!stream)
        return false;
    char piece[10241];
    const size_t room = sizeof piece - 1;
    std::string whole;
    for (;;) {
        // fgets writes a NUL in the last byte only when it fills the buffer, so the sentinel 1
        // survives in every shorter read. A line of exactly 10,240 characters ending in '\n' fills
        // the buffer but does not count as full.
        piece[room] = 1;
        if (!std::fgets(piece, sizeof piece, stream))
            break;
        const bool full = piece[room] == 0 && piece[room - 1] != '\n';
        if (!full && whole.empty()) {
            line = CXString(piece);
            return true;
        }
        if (!full) {
            whole += piece;
            break;
        }
        // Stops before the gathered line would exceed what a text can hold.
        if (whole.size() + room > size_t(INT_MAX) - 1)
            return false;
        // A full piece is exactly room bytes, so it is appended by count.
        whole.append(piece, room);
    }
    // Empty only when the very first fgets failed, at the end of the file or on a read error.
    if (whole.empty())
        return false;
    line = CXString(whole.c_str());
    return true;
}

void CFile::putLine(const CXString& text)
{
    if (stream && text.getLength() > 0)
        std::fwrite(text.c_str(), 1, size_t(text.getLength()), stream);
}

bool CFile::eof() { return !stream || std::feof(stream) != 0; }

CXString CFile::getCurrentDirectory()
{
    // With an archive open, its current folder; otherwise the process's. A backslash is added if
    // missing.
    CXString dir = bigFile ? bigFile->GetCurrentDirectoryA() : processDirectory();
    if (dir.lastChar() != '\\')
        dir += '\\';
    return dir;
}

void CFile::getCurrentDirectory(int size, char* buffer)
{
    if (!buffer || size < 1)
        return;
    CXString dir = bigFile ? bigFile->GetCurrentDirectoryA() : processDirectory();
    // snprintf cuts the name to fit and terminates it.
    std::snprintf(buffer, size_t(size), "%s", dir.c_str());
}

int CFile::chDir(const CXString& dir)
{
    if (bigFile)
        return bigFile->ChDir(dir);
    return platform::setCurrentDirectory(dir.c_str()) ? 0 : -1;
}

bool CFile::fileExists(const CXString& path)
{
    if (bigFile)
        return bigFile->FileExists(path);
    return opensForReading(path);
}

bool CFile::dirExists(const CXString& path)
{
    if (bigFile)
        return bigFile->DirExists(path);
    // Tested by changing into the folder and back, which briefly changes the process's current
    // directory; the result of the change back is not checked.
    std::string back = platform::getCurrentDirectory();
    if (!platform::setCurrentDirectory(path.c_str()))
        return false;
    platform::setCurrentDirectory(back);
    return true;
}

int CFile::findFirst(const CXString& pattern, _finddata_t* data)
{
    if (bigFile)
        return bigFile->FindFirst(pattern, data);
    // The caller's SUBDIR bit is a request, read before platform::findFirst fills data.
    bool foldersOnly = data && (data->attrib & platform::FILE_ATTRIB_SUBDIR);
    int handle = platform::findFirst(pattern.c_str(), data);
    if (handle < 0 || !foldersOnly)
        return handle;
    // Non-folders are passed over; when the search runs out, its handle is closed and -1 returned.
    while (!(data->attrib & platform::FILE_ATTRIB_SUBDIR)) {
        if (platform::findNext(handle, data) != 0) {
            platform::findClose(handle);
            return -1;
        }
    }
    return handle;
}

int CFile::findNext(int handle, _finddata_t* data)
{
    if (bigFile)
        return bigFile->FindNext(handle, data);
    return platform::findNext(handle, data);
}

void CFile::findClose(int handle)
{
    // Archive searches hold nothing to close.
    if (!bigFile)
        platform::findClose(handle);
}

int CFile::fSeek(CFile* file, int offset, int whence)
{
    // Only the archive's own file is positioned through bigFile, inside its stored file.
    if (bigFile && file && file == bigFile->GetFile())
        return bigFile->Seek(offset, whence);
    return file ? file->Seek(offset, whence) : -1;
}

int CFile::fTell(CFile* file)
{
    if (bigFile && file && file == bigFile->GetFile())
        return bigFile->Tell();
    return file ? file->Tell() : 0;
}

void CFile::openBigFile(const CXString& name)
{
    closeBigFile();
    // With no factory registered, no archive is open afterward.
    if (bigFileFactory)
        bigFile = bigFileFactory(name);
}

void CFile::closeBigFile()
{
    delete bigFile;
    bigFile = nullptr;
}

CBigFileIfc* CFile::getBigFileIfc() { return bigFile; }

CFile* CFile::getBigFileHandle() { return bigFile ? bigFile->GetFile() : nullptr; }

void CFile::setBigFileFactory(CBigFileFactory factory) { bigFileFactory = factory; }

bool CFile::isHdd(const CXString& path)
{
    // The drive letter is the first character; an empty path is not on a fixed disk.
    return path.IsString() && platform::driveKind(path.GetAt(0)) == platform::DriveKind::FixedDisk;
}

CXString CFile::getLocalPath(const CXString& path) { return rebase(path, CWindowPaths::getRootPath()); }

CXString CFile::getCDPath(const CXString& path) { return rebase(path, CWindowPaths::getCDPath()); }

// Candidates in order: language copy of the local path, language copy of the formed name, local
// path, formed name; each is opened for reading only as a test.
CXString CFile::getPath(CWindow* window, const CXString& name, CFileFailure* failure)
{
    if (failure)
        *failure = CFileFailure();
    CXString p = getFullName(window, name);
    CXString local = getLocalPath(p);
    CLanguageOSVer* language = window ? CWindowPaths::getLangIfc() : nullptr;
    if (language) {
        CXString localized = language->getLocalFileName(local);
        if (opensForReading(localized, failure))
            return localized;
        localized = language->getLocalFileName(p);
        if (opensForReading(localized, failure))
            return localized;
    }
    if (opensForReading(local, failure))
        return local;
    if (opensForReading(p, failure))
        return p;
    // ENOENT with the formed name, only when no candidate recorded a stronger reason.
    noteNothingThere(failure, p);
    return CXString();
}
