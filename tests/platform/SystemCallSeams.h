#pragma once
// The system calls through which the engine uses a settings file, caught
// in this test program so that a test can act at the very moment of one
// (remove the file just before it is opened, put a link at a name just
// before a rename, let go of a lock while a writer waits for it) or answer
// as another file system would (no locks, times of whole seconds). A hook
// is called in place of the call while it is set; what it calls itself
// goes straight to the system.
#include <functional>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace seams {

extern std::function<int(int fd, int operation)> onFlock;
// open() comes here with AT_FDCWD.
extern std::function<int(int folder, const char* path, int flags, mode_t mode)> onOpenat;
// rename() comes here with AT_FDCWD.
extern std::function<int(int fromFolder, const char* from, int toFolder, const char* to)> onRenameat;
// unlink() comes here with AT_FDCWD.
extern std::function<int(int folder, const char* path, int flags)> onUnlinkat;
extern std::function<int(int fd, uid_t owner, gid_t group)> onFchown;
extern std::function<int(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask)>
    onPpoll;
extern std::function<int(int fd, mode_t mode)> onFchmod;
// What lstat, stat, fstat and fstatat found passes through this.
extern std::function<void(struct stat& st)> onStat;
// Told of each folder opendir opens, before it opens it.
extern std::function<void(const char* path)> onOpendir;
extern std::function<int(int fd)> onFsync;
extern std::function<int(int fd)> onClose;
// Name lookups of this program and of the libraries it uses (libcups).
extern std::function<int(const char* node, const char* service, const struct addrinfo* hints,
                         struct addrinfo** result)>
    onGetaddrinfo;
// Set while the files are to be on a file system without hard links
// (FAT): link and linkat fail with EPERM.
extern bool noHardLinks;
// Set while the file system has no rename that keeps a taken name either
// (FAT through FUSE): renameat2 with RENAME_NOREPLACE fails with EINVAL.
extern bool noRenameNoReplace;

int realFlock(int fd, int operation);
int realOpenat(int folder, const char* path, int flags, mode_t mode);
int realRenameat(int fromFolder, const char* from, int toFolder, const char* to);
int realUnlinkat(int folder, const char* path, int flags);
int realFchown(int fd, uid_t owner, gid_t group);
int realPpoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask);
int realFchmod(int fd, mode_t mode);
int realFsync(int fd);
int realClose(int fd);
int realGetaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result);

// The name of an open file, from /proc.
std::string pathOf(int fd);
// The last part of a path.
std::string nameIn(const char* path);

// While it exists, an exclusive flock of a descriptor that is not open
// for writing fails with EBADF, as on NFS, where flock is a lock of the
// file's bytes; `refused` counts those. (It sets onFlock.)
struct LockNeedsWriting {
    LockNeedsWriting();
    ~LockNeedsWriting();
    LockNeedsWriting(const LockNeedsWriting&) = delete;
    LockNeedsWriting& operator=(const LockNeedsWriting&) = delete;
    int refused = 0;
};

// Clears every hook when it goes.
struct Clear {
    Clear() = default;
    Clear(const Clear&) = delete;
    Clear& operator=(const Clear&) = delete;
    ~Clear();
};

} // namespace seams
