#pragma once
#include "base/File.h"
#include "platform/FileIO.h"

#include <string>

// Writes a file in the place of another without ever leaving a part of it
// behind, for files that hold players' progress. Open finds the file's
// place as CFile::Open would and makes beside it a temporary that is this
// write's own (platform::makeTemporary: an unnamed file where the file
// system has them, else one made anew at a name no other write takes;
// never looked up in the folder, so that a save costs the same beside any
// number of files), the writes go there, and commit moves the finished
// file over the named one in one step. Two writes of one file, in this
// program or in two copies of it, each land whole in their turn.
// Until commit succeeds the named file keeps its old bytes; a temporary that
// is not committed is deleted.
class CReplacingFile : public CFile {
public:
    CReplacingFile() = default;
    // Discards a temporary that was not committed.
    ~CReplacingFile() override;

    // Opens the temporary in a write mode of CFile; 0, or ERROR_OPEN.
    int Open(CWindow* window, const CXString& name, int mode) override;
    // After an Open that failed: a temporary that could not be made where
    // the file's folder is (a folder the player may not write, a full
    // disk) is told once, as commitOrTell tells a write that failed; a
    // folder that is not there is not.
    void tellNotMade(const char* kind, const CXString& name);
    // As CFile's, keeping the system's reason of the first write that
    // failed (an unbuffered text-mode stream keeps none of its own).
    int Write(const void* buffer, int count) override;
    void putLine(const CXString& text) override;
    // Closes the temporary and, when every write reached it, puts it in the
    // named file's place. False when nothing was open, a write failed or the
    // move failed: the temporary is deleted and the named file untouched.
    bool commit();
    // Commits, for a file a title or the player asked for: a temporary
    // that opened and could not be written or put in place (a full disk, a
    // file-size limit) is told once on standard error, as
    //   Quarnel: <kind> "<name>" cannot be written (File too large): <path>
    // A caller that did not write all it meant to (whole false) has the
    // temporary discarded, told only when a write of it failed. Nothing is
    // told when no temporary opened: the file stays as it was.
    bool commitOrTell(const char* kind, const CXString& name, bool whole = true);
    // Copies a file over another (engine paths) as platform::copyFile does,
    // for a title's COPYFILE, by the names the title gave: a target that
    // may not be replaced, or a copy that could not be written or put in
    // place, is told as commitOrTell tells it; a source that opened and
    // could not be read to its end is told as such. A source that is not
    // there, or a target's folder that is not there, is not told.
    static bool copy(const CXString& source, const CXString& target, const CXString& sourceName,
                     const CXString& targetName);
    // Closes the temporary, named and on the disk, and keeps it for a later
    // commit, so that many files can be finished before any of them
    // replaces its named file. False, with the temporary deleted, when a
    // write failed.
    bool finish();
    // Closes and deletes the temporary; the named file is untouched.
    void discard();
    // Commits, keeping what stood at the named file under a second name of
    // its own beside it (platform::keepUnderSecondName) until restoreOld or
    // dropOld, so that files committed one after another can all be taken
    // back. False as commit, and when the old file cannot be kept (a folder
    // there: EISDIR): the named file is then untouched.
    bool commitKeepingOld();
    // Takes the last commitKeepingOld back: the old file in the named
    // file's place again, or the file removed where there was none.
    void restoreOld();
    // Deletes the old file kept; the committed file stays.
    void dropOld();
    // Where commit puts the file: the candidate of the search order beside
    // the temporary; empty while none is open.
    CXString getTargetName() const { return targetName; }
    // The system's error (errno) of the step that failed last: the
    // temporary's opening, a write to it, or the move; 0 while none did.
    int getError() const { return error; }

protected:
    // Opens the candidate's temporary (platform::openReplacement).
    FILE* openCandidate(const CXString& name, const char* mode) override;

private:
    bool holdsTemporary() const { return temporary.fd >= 0 || !temporary.name.empty(); }

    platform::Temporary temporary; // held from Open until commit or discard
    // Host paths, which are not looked up again.
    std::string targetHost;    // the named file beside the temporary
    CXString targetName;       // the same in the engine's form
    bool finished = false;     // the temporary is closed with every write in it
    int error = 0;
    int writeError = 0;      // the reason of the first write that failed; 0 while none did
    std::string placedHost;  // what commitKeepingOld put in place; empty when none
    std::string oldHost;     // where it keeps the old file; empty when there was none
};
