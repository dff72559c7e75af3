#include "base/ReplacingFile.h"

#include "base/FileReport.h"
#include "platform/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <string>

CReplacingFile::~CReplacingFile()
{
    discard();
    dropOld();
}

// The temporary's name ends differently from the name's only: the search
// order puts it where it would put the name.
int CReplacingFile::Open(CWindow* w, const CXString& name, int m)
{
    discard();
    writeError = 0;
    size_t kept = 0;
    const CXString temporary(platform::replacementName(name.c_str(), &kept).c_str());
    int result = CFile::Open(w, temporary, m);
    error = getFailure().error;
    if (result == 0) {
        temporaryName = getOpenedName();
        const int added = temporary.getLength() - int(kept);
        targetName = temporaryName.Left(temporaryName.getLength() - added) + name.Right(int(kept));
    }
    return result;
}

int CReplacingFile::Write(const void* buffer, int count)
{
    errno = 0;
    const int written = CFile::Write(buffer, count);
    if (!written && stream && count > 0 && !writeError)
        writeError = errno ? errno : EIO;
    return written;
}

void CReplacingFile::putLine(const CXString& text)
{
    if (text.getLength() > 0)
        Write(text.c_str(), text.getLength());
}

bool CReplacingFile::commitOrTell(const char* kind, const CXString& name, bool whole)
{
    if (!temporaryName.IsString())
        return false;
    const CXString target = targetName;
    if (whole && commit())
        return true;
    // What was written is not to be kept: closed, so that a write that
    // failed shows, and removed.
    if (!whole)
        finish();
    discard();
    if (error)
        CFileReport::notWritten(kind, name, error, target);
    return false;
}

bool CReplacingFile::copy(const CXString& source, const CXString& target, const CXString& targetName)
{
    int writeError = 0;
    const bool copied = platform::copyFile(source.c_str(), target.c_str(), &writeError);
    if (writeError)
        CFileReport::notWritten("copy", targetName, writeError, target);
    return copied;
}

bool CReplacingFile::finish()
{
    if (!stream || !temporaryName.IsString()) {
        discard();
        return false;
    }
    // A write that failed earlier left the stream's error flag: flushing
    // what is left fails again, for the same reason.
    errno = 0;
    bool written = std::fflush(stream) == 0 && !std::ferror(stream);
    const int flushError = errno;
    written = std::fclose(stream) == 0 && written;
    stream = nullptr;
    if (!written) {
        error = writeError ? writeError : flushError ? flushError : errno ? errno : EIO;
        discard();
    }
    finished = written;
    return written;
}

bool CReplacingFile::commit()
{
    // A finished temporary is closed already; an open one is finished now.
    if (stream && !finish())
        return false;
    if (!finished) {
        discard();
        return false;
    }
    bool moved = platform::replaceFile(temporaryName.c_str(), targetName.c_str());
    if (!moved) {
        error = errno ? errno : EIO;
        platform::removeFile(temporaryName.c_str());
    }
    temporaryName = CXString();
    finished = false;
    return moved;
}

void CReplacingFile::discard()
{
    Close();
    if (temporaryName.IsString())
        platform::removeFile(temporaryName.c_str());
    temporaryName = CXString();
    finished = false;
}

bool CReplacingFile::commitKeepingOld()
{
    dropOld();
    if (stream && !finish())
        return false;
    if (!finished) {
        discard();
        return false;
    }
    // Every temporary's name ends in ".tmp".
    const CXString old = temporaryName.Left(temporaryName.getLength() - 4) + ".old";
    const CXString target = targetName;
    errno = 0;
    const bool kept = platform::keepUnderSecondName(target.c_str(), old.c_str());
    if (!kept && errno != ENOENT) {
        error = errno ? errno : EIO;
        platform::removeFile(old.c_str());
        discard();
        return false;
    }
    if (!commit()) {
        if (kept)
            platform::removeFile(old.c_str());
        return false;
    }
    placedName = target;
    oldName = kept ? old : CXString();
    return true;
}

void CReplacingFile::restoreOld()
{
    if (oldName.IsString())
        platform::replaceFile(oldName.c_str(), placedName.c_str());
    else if (placedName.IsString())
        platform::removeFile(placedName.c_str());
    placedName = oldName = CXString();
}

void CReplacingFile::dropOld()
{
    if (oldName.IsString())
        platform::removeFile(oldName.c_str());
    placedName = oldName = CXString();
}
