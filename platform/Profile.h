#pragma once
#include <chrono>
#include <memory>
#include <string>

namespace platform {

// Settings files in the Windows ini form ("[section]" lines, then
// "key=value" lines), read and written the way the Windows profile
// functions do it. Files are named in engine form (Drives.h). Section and
// key names match ignoring case; names and values are trimmed of blanks and
// tabs, and a value inside a pair of matching quotes loses them. Lines
// beginning with ';' are comments. Only the first section of a name counts,
// and in it the first line of a key. Texts are bytes (code page 1250).

// What the process knows of one settings file, and a name copies are
// opened by (Profile.cpp).
struct ProfileContent;
struct ProfileName;
struct WriteAttempt;

// How a use of a copy looks at the file on disk: by its stamp alone, or
// also by its bytes where the stamp cannot tell another version from the
// one known (it was taken too soon after the file changed), always or at
// most every few milliseconds.
enum class ProfileLook { STAMP, BYTES_NOW_AND_THEN, BYTES };

// One settings file in use. Every copy of a file in the process shares
// one view of it, whichever name it was opened by (its own, a link to it
// or to its folder): what one copy changes every copy reads, and of two
// changes of one key the later stays. Each use first looks at the file on
// disk and reads it again only when it may have changed since it was read
// or written: its identity, length and times differ, or it changed so
// recently that another version could show the same (then the bytes are
// read, at most every 10 ms for a read and always under the lock, and
// parsed only when they differ from those known). So reads cost no
// parsing, and a change made by another process or by hand is seen. A
// file that is there but cannot be read (a folder, a pipe, a file this
// user may not read) is not written either; the copy keeps the changes
// made meanwhile, reads them back and makes them in the file once it can
// be read.
//
// Writing the file puts the whole new file in place of the old one, so the
// file on disk is always the old one or the new one whole. A write holds
// the file's lock, which every program that writes the file this way takes
// in turn: a flock of "name.lock" beside it, a file that is made once and
// left there (a flock ends with its holder, so a crash keeps nothing
// locked). Under it the changes this process made are set in the file as
// the last writer left it, the bytes go to a temporary beside it
// ("name.tmp"), which is renamed over the file or, should the write fail,
// removed: only the lock's holder makes, renames or removes it, and one
// left by a crash is removed by the next write. A write whose rename put
// another program's file in place (one put at the temporary's name by a
// program that takes no lock) says so, and its changes wait. Two programs
// sharing the file keep each other's keys, and of two changes of one key
// the one written later stays. Where the file system has no locks, each
// write goes through a temporary of its own ("name.tmp.<pid>.<n>"), so
// that two writers never write into one file: keys neither changed are
// kept, a write that another replaces at once is made again in what that
// one wrote, and of two writes at the same moment the later rename may
// win.
//
// A settings file that is a symbolic link stays one: the file it leads to
// is read and replaced (its lock and temporary are beside it), and a change
// goes to where the link leads once the lock is held. Links are followed
// only when this user or root owns them: one that another user made in a
// shared folder could lead a write anywhere, and such a file is neither
// read nor written.
//
// The bytes are synced to the disk before the rename, except for writes
// that follow the last synced one by less than a tenth of a second.
//
// put() changes the copy at once and lets the file wait (see there); it
// and flush() never wait for another program: a lock held elsewhere leaves
// the changes waiting in the copy for a later try. write() and finish()
// write now, and wait for another program's lock two seconds in all,
// woken as its holder lets go of it, so that they get it in their turn
// among programs that take it and let it go.
// Every copy is used under one lock, so that a program that must end at
// once can write what waits from another thread (writeWaitingProfiles).
class ProfileFile {
public:
    explicit ProfileFile(const std::string& enginePath = std::string());
    // As finish(); when finish() has just waited for the lock in vain, it
    // is tried once more without a wait.
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    const std::string& path() const { return enginePath; }

    // The value, or `fallback` when the file, the section or the key is
    // missing.
    std::string readString(const std::string& section, const std::string& key, const std::string& fallback);
    // The value read as a decimal number the way atoi reads it ("-5" gives
    // -5, "12ab" 12, "ab" 0), or `fallback` when the key is missing.
    int readInt(const std::string& section, const std::string& key, int fallback);

    // Sets a key, replacing its line or adding it at the end of its section;
    // a missing section is added at the end of the file, a missing file is
    // made. Other lines stay byte for byte; new lines end in CR LF. A write
    // that changes nothing leaves the file alone. The value is cut at its
    // first CR or LF, so that a write stays on its one line; the cut value
    // is what is read back. The section and the key are those the file
    // gives back, for a write as for a read (ProfileText::heldNames): " A"
    // is "A", a key "B=C" is "B", a section "S]X" is "S". A key the file
    // cannot hold (";A", "[A") is no write: false, and nothing changes.
    // The file is written at once, waiting two seconds at most for another
    // program's write (with what waits of this copy elsewhere, two seconds
    // in all).
    // False when the file cannot be written (its folder is missing or
    // read-only, the disk is full, the file is read-only or cannot be read,
    // it would grow past 64 MiB, another program held its lock throughout
    // the wait): the file keeps its old bytes, and the copy keeps the
    // change, so that it is still read back, and it waits: the next flush,
    // write or end tries it again, as do put() and the file layer's uses
    // spaced as for a held lock, so that it is made as soon as the file can
    // be written.
    bool write(const std::string& section, const std::string& key, const std::string& value);
    // Sets a key as write() does, and writes the file at once only when
    // the process last wrote it a second ago or more, or never. Otherwise the
    // change waits in the copy, where every read sees it, until flush(),
    // the next put() a second after that write, the file layer's next use
    // of any file (writeWaitingProfiles), or the copy's end: a burst of
    // changes costs one write, not one each, and a process killed meanwhile
    // loses the changes that wait. Should another program replace the file
    // meanwhile, the changes that wait are made again in what it wrote.
    // While another program holds the file's lock, the changes wait too,
    // and each of those uses tries again, 10 ms after the last try at the
    // soonest: no use waits for another program.
    // False when a write made now fails, as write().
    bool put(const std::string& section, const std::string& key, const std::string& value);
    // Writes the changes that wait, unless another program holds the file's
    // lock (they then wait for a later try); true when none waits, they were
    // written or they wait for the lock. One that fails is as a write()
    // that fails.
    bool flush();
    // Writes the changes that wait, waiting two seconds in all for another
    // program's lock: the program's end. False when they could not be
    // written, the reason in writeFailure() ("another program kept it
    // locked").
    bool finish();
    // Why the last write of this copy's changes that failed did
    // ("Permission denied", "No space left on device"); empty before any
    // failed.
    const std::string& writeFailure() const;
    // How many writes of this copy's changes have failed since it was
    // made, whichever call made them.
    unsigned failedWrites() const;

private:
    ProfileContent& use(ProfileLook look);
    bool change(const std::string& section, const std::string& key, const std::string& value, bool now);
    // Tries to write the changes of this copy's name, wherever they wait.
    bool writeOwn(const WriteAttempt& attempt);

    std::string enginePath;
    ProfileName* name;                       // shared by the copies opened by one name
    unsigned failuresBefore;                 // the name's failed writes before this copy
    std::string ledTo;                       // where the name led at its last use
    std::shared_ptr<ProfileContent> content; // of that file
};

// Writes the changes that wait in every copy (ProfileFile::put). The file
// layer calls it before it opens, copies, replaces or removes a file: what
// a title does with its files, the settings file among them, comes after
// the settings it changed before, as it would were each change written at
// once; only a file whose lock another program holds waits, tried again
// at a later call. Costs one test while nothing waits.
void writeWaitingProfiles();
// The same from another thread than the one that uses the copies, when the
// program is to end at once: false when the copies were not free within
// `patience` (their thread is held in a write), and nothing was written.
// A file whose lock another program holds is waited for within the same
// `patience`.
bool writeWaitingProfiles(std::chrono::milliseconds patience);

// One read or write of a settings file, parsed for the call alone.
std::string readProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& fallback);
int readProfileInt(const std::string& file, const std::string& section, const std::string& key, int fallback);
bool writeProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);

} // namespace platform
