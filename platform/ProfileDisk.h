#pragma once
// A settings file on disk, as ProfileFile uses it: where its name leads,
// what tells one version of it from another, a read of the bytes of the
// very file that was looked at, and the steps of a write, each its own
// call: take the file's lock, make the new version beside the file, then
// commit it (rename it over the file) or roll it back (remove it).
#include <chrono>
#include <cstdint>
#include <string>

struct stat;

namespace platform {
namespace profiledisk {

using Clock = std::chrono::steady_clock;

// The largest settings file read or written: a bigger one is no settings
// file, and reading it whole could exhaust the memory.
const int64_t maxBytes = int64_t(64) << 20;

// What tells one version of a file from another.
struct Stamp {
    bool present = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modified = 0, changed = 0; // times in nanoseconds
    uint32_t mode = 0, group = 0;
    // Taken so soon after the file's last change that a later change could
    // leave it the same: where times count whole seconds (or a clock tick)
    // and a replaced file's inode number comes back at once, another
    // version of the same size looks alike. Only the bytes tell then.
    bool racy = false;

    // The same in all but `racy`.
    bool sameVersion(const Stamp& o) const;
};
Stamp stampOf(const struct ::stat& st);

// Where a settings file's name leads through the symbolic links at it.
struct Place {
    std::string file;    // the file itself; the link refused when `refusal` says why
    std::string refusal; // why it may be neither read nor written; empty when it may
    Stamp stamp;         // of what is at `file`, looked at without opening it
};
// Follows the links at `name`, up to five, a relative one from the folder
// of the link. A link is followed only when this user or root owns it: one
// that another user made in a shared folder could lead a write anywhere.
// An empty name is a drive that is not mapped.
Place locate(const std::string& name);

enum class Read {
    BYTES,   // `bytes` hold the file, `stamp` the version read
    ABSENT,  // there is no file
    MOVED,   // what is at the name is no longer what was looked at: look again
    REFUSED, // `why` says why it cannot be read
};
// Reads the file that `place` looked at, from the folder `folder` (a
// descriptor, or AT_FDCWD where `name` is the whole path): only a plain
// file, opened without following a link at its name and the very file
// that was looked at (and whose links were checked), is read.
Read readFile(int folder, const std::string& name, const Place& place, std::string& bytes, Stamp& stamp,
              std::string& why);

// The lock of a settings file, which every program that writes the file
// this way takes in turn: a flock of "name.lock" beside it. The lock file
// is made once and never renamed or removed, so that every writer waits on
// the one file its holder has; a flock ends with the process that holds
// it, so a crash keeps nothing locked. Whoever may write the settings file
// may open the lock file for writing, as an exclusive flock on NFS needs;
// one who may only read it takes the lock where flock allows that, and
// writes as without locks where it does not. The holder alone makes,
// renames and removes the new version at "name.tmp".
class FileLock {
public:
    enum class Taken {
        YES,
        NO_LOCKS, // the file system has none: each write goes through a temporary of its own
        HELD_ELSEWHERE,
        FAILED, // `failure` says why
    };
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the folder of `file` and the lock beside the file, and takes
    // it, trying again until `deadline` while another program holds it (a
    // deadline now tries once). `settings`: what is at `file`, whose
    // writers may write the lock file.
    Taken take(const std::string& file, const Stamp& settings, Clock::time_point deadline);
    // True while `file` is still the held file in the held folder: a link
    // in its path retargeted since the lock was taken leads elsewhere.
    bool covers(const std::string& file) const;
    void release();

    int folder() const { return dir; }
    const std::string& name() const { return base; } // the file's name in its folder
    std::string failure;

private:
    Taken failed(const std::string& why);
    void openToWriters(const struct stat& st, const Stamp& settings);

    int dir = -1, lock = -1;
    std::string folderPath, base;
};

// A new version of the file, made beside it in the locked folder, written,
// then committed or rolled back: each once. It is removed by its maker
// only, and only while it is still the file it made.
class NewVersion {
public:
    // `ownName`: where the file system has no locks, a name that no other
    // writer uses ("name.tmp.<pid>.<n>"), else "name.tmp".
    NewVersion(const FileLock& lock, bool ownName) : lock(lock), ownName(ownName) {}
    ~NewVersion() { rollBack(); }
    NewVersion(const NewVersion&) = delete;
    NewVersion& operator=(const NewVersion&) = delete;

    // Makes the file anew. What is at "name.tmp" under the lock was left by
    // a crash or put there by a program that takes no lock: it is removed,
    // never opened, and the file is created where nothing is (so nothing
    // is written through a link that comes meanwhile). Over a file
    // (`replaced`), it is made readable by its owner only, then given the
    // file's group, then the file's permissions (without its group's when
    // the group cannot be had): nobody who may not read the file reads it
    // in the new version, at any moment.
    bool make(const Stamp& replaced);
    // Writes `bytes`. Bytes past the process's file-size limit fail it
    // ("File too large") without a byte written, where the system would
    // end the program.
    bool write(const std::string& bytes);
    // Renames it over the file. True when what the rename put in place was
    // this file, `stamp` then the version it is. Else `replaced` tells
    // whether another program's file is there instead: it replaced the
    // temporary before the rename, or, without locks, the file at once
    // after it.
    bool commit(Stamp& stamp);
    // Removes the file unless it was committed; once.
    void rollBack();

    std::string failure;
    bool replaced = false;

private:
    bool fail(int error);

    const FileLock& lock;
    const bool ownName;
    std::string name;
    int fd = -1;
    bool done = false;
};

} // namespace profiledisk
} // namespace platform
