/*
 * Writes into a temporary made beside the target and moves it into the target's place only when
 * every write reached it. Open goes through CFile::Open, and openCandidate opens the temporary
 * with platform::openReplacement, recording targetHost and temporary. Write keeps the first
 * write's errno. finish closes and settles the temporary, and commit places it. commitKeepingOld
 * also keeps the old file under a second name until restoreOld or dropOld. The failing paths drop
 * the temporary and leave the reason in error.
 */
#include "base/ReplacingFile.h"

#include "base/FileReport.h"
#include "platform/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <string>

CReplacingFile::~CReplacingFile()
{
    // An uncommitted temporary goes first. dropOld then removes any kept old file, so a
    // commitKeepingOld that was never taken back stays committed.
    discard();
    dropOld();
}

int CReplacingFile::Open(CWindow* w, const CXString& name, int m)
{
    // A second Open on one object drops the earlier temporary.
    discard();
    writeError = 0;
    const int result = CFile::Open(w, name, m);
    // Keeps the open's reason for getError and tellNotMade.
    error = getFailure().error;
    // Empty after a failed open, since no target was found.
    targetName = result == 0 ? getOpenedName() : CXString();
    return result;
}

FILE* CReplacingFile::openCandidate(const CXString& name, const char* mode)
{
    return platform::openReplacement(name.c_str(), mode, &targetHost, &temporary);
}

void CReplacingFile::tellNotMade(const char* kind, const CXString& name)
{
    const CFileFailure& failure = getFailure();
    // Told only when no stream opened for a reason other than absence, so a missing folder stays
    // silent.
    if (!stream && failure.error && !failure.notThere())
        CFileReport::notWritten(kind, name, failure.error, failure.name);
}

int CReplacingFile::Write(const void* buffer, int count)
{
    // Cleared so that a failed write that sets no errno is recorded as EIO.
    errno = 0;
    const int written = CFile::Write(buffer, count);
    // A zero-byte write also returns 0, so count must be above 0 to count as a failure.
    if (!written && stream && count > 0 && !writeError)
        writeError = errno ? errno : EIO;
    return written;
}

void CReplacingFile::putLine(const CXString& text)
{
    // An empty text has nothing to write.
    if (text.getLength() > 0)
        Write(text.c_str(), text.getLength());
}

bool CReplacingFile::commitOrTell(const char* kind, const CXString& name, bool whole)
{
    if (!holdsTemporary())
        return false;
    // Taken before the temporary is discarded, for the message.
    const CXString target = targetName;
    if (whole && commit())
        return true;
    // What was written is not to be kept: closed, so that a write that
    // failed shows, and removed.
    if (!whole)
        finish();
    discard();
    // error stays 0 when every write reached the temporary, so a file the caller left incomplete
    // on purpose is not told.
    if (error)
        CFileReport::notWritten(kind, name, error, target);
    return false;
}

bool CReplacingFile::copy(const CXString& source, const CXString& target, const CXString& sourceName,
                          const CXString& targetName)
{
    int writeError = 0, readError = 0;
    // Each side is told under its own name and path, so one copy can report both a read and a
    // write failure.
    const bool copied = platform::copyFile(source.c_str(), target.c_str(), &writeError, &readError);
    if (readError)
        CFileReport::notRead("copy", sourceName, readError, source);
    if (writeError)
        CFileReport::notWritten("copy", targetName, writeError, target);
    return copied;
}

bool CReplacingFile::finish()
{
    // Nothing open, or no temporary: there is nothing to finish.
    if (!stream || !holdsTemporary()) {
        discard();
        return false;
    }
    // A write that failed earlier left the stream's error flag: flushing
    // what is left fails again, for the same reason.
    errno = 0;
    bool written = std::fflush(stream) == 0 && !std::ferror(stream);
    // Taken before fclose, which may change errno.
    const int flushError = errno;
    // fclose runs even after a failed flush, so the stream is always closed here.
    written = std::fclose(stream) == 0 && written;
    stream = nullptr;
    int settled = 0;
    if (written)
        settled = platform::settleTemporary(temporary, targetHost);
    if (!written || settled) {
        // The first reason found wins: the settle's reason, then the first write's, the flush's,
        // whatever fclose left in errno, and finally EIO. For example, a write that failed with
        // ENOSPC gives ENOSPC, even though the flush fails too.
        error = settled ? settled : writeError ? writeError : flushError ? flushError : errno ? errno : EIO;
        discard();
        return false;
    }
    finished = true;
    return true;
}

bool CReplacingFile::commit()
{
    // A finished temporary is closed already; an open one is finished now.
    if (stream && !finish())
        return false;
    // Neither an open stream nor a finished temporary: there is nothing to place.
    if (!finished) {
        discard();
        return false;
    }
    const int placed = platform::placeTemporary(temporary, targetHost);
    if (placed)
        error = placed;
    // The temporary is dropped whether or not it was placed.
    platform::dropTemporary(temporary);
    finished = false;
    return placed == 0;
}

void CReplacingFile::discard()
{
    Close();
    platform::dropTemporary(temporary);
    finished = false;
}

bool CReplacingFile::commitKeepingOld()
{
    // Only the latest commit can be taken back; an older kept file is removed here.
    dropOld();
    if (stream && !finish())
        return false;
    if (!finished) {
        discard();
        return false;
    }
    const std::string target = targetHost;
    std::string old;
    errno = 0;
    const bool kept = platform::keepUnderSecondName(target, &old);
    // ENOENT means nothing stood at the target, so the commit goes on with no old file.
    if (!kept && errno != ENOENT) {
        error = errno ? errno : EIO;
        discard();
        return false;
    }
    if (!commit()) {
        // The second name made for the old file is removed.
        if (kept)
            platform::removeHostFile(old);
        return false;
    }
    placedHost = target;
    oldHost = kept ? old : std::string();
    return true;
}

void CReplacingFile::restoreOld()
{
    // With an old file kept, it returns over the placed one; otherwise the placed file is removed,
    // since nothing stood there before.
    if (!oldHost.empty())
        platform::replaceHostFile(oldHost, placedHost);
    else if (!placedHost.empty())
        platform::removeHostFile(placedHost);
    // Cleared so that a second restoreOld does nothing.
    placedHost.clear();
    oldHost.clear();
}

void CReplacingFile::dropOld()
{
    if (!oldHost.empty())
        platform::removeHostFile(oldHost);
    placedHost.clear();
    oldHost.clear();
}
