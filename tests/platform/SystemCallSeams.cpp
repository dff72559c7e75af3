/*
 * Replaces C library entry points with definitions of the same names, so calls this program and
 * the libraries it loads would send to the C library arrive here first. Each wrapper checks its
 * hook in the seams namespace. If the hook is set and no hook is already running on this thread,
 * the wrapper calls the hook in place of the system call. Otherwise it forwards to the next
 * definition, found with dlsym(RTLD_NEXT) and kept in a function-local static on first use. The
 * stat calls and opendir only let a hook look at or change the result, or watch beforehand. Two
 * flags make link, linkat and renameat2 fail as some file systems would, and Clear resets every
 * hook and flag.
 */
#include "SystemCallSeams.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace seams {

// Empty until a test assigns one; an empty std::function tests false, so each wrapper then
// forwards straight to the system.
std::function<int(int, int)> onFlock;
std::function<int(int, const char*, int, mode_t)> onOpenat;
std::function<int(int, const char*, int, const char*)> onRenameat;
std::function<int(int, const char*, int)> onUnlinkat;
std::function<int(int, uid_t, gid_t)> onFchown;
std::function<int(int, mode_t)> onFchmod;
std::function<int(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*)> onPpoll;
std::function<void(struct stat&)> onStat;
std::function<void(const char*)> onOpendir;
std::function<int(int)> onFsync;
std::function<int(int)> onClose;
std::function<int(const char*, const char*, const struct addrinfo*, struct addrinfo**)> onGetaddrinfo;
// Read on every call of link, linkat and renameat2, so a test can switch them between calls.
bool noHardLinks = false;
bool noRenameNoReplace = false;

namespace {

// Set while a hook runs: its own calls go to the system.
thread_local bool inHook = false;

// Sets the flag for the life of the hook call and clears it when the scope ends, even if the hook
// throws.
struct InHook {
    InHook() { inHook = true; }
    ~InHook() { inHook = false; }
};

// RTLD_NEXT skips this program's own definitions of the name, so the wrappers below reach the
// library's call and do not call themselves.
template <class F>
F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int passed(int result, struct stat* st)
{
    // The hook runs only on success, because st is filled only then. Whatever it changes in st is
    // what the caller sees, and stat calls made by a hook are not passed through again.
    if (result == 0 && onStat && !inHook) {
        InHook hook;
        onStat(*st);
    }
    return result;
}

} // namespace

int realFlock(int fd, int operation)
{
    // The lookup happens once, on the first call; initialising a function-local static is
    // thread-safe in C++11.
    static const auto call = real<int (*)(int, int)>("flock");
    return call(fd, operation);
}

int realOpenat(int folder, const char* path, int flags, mode_t mode)
{
    // The library's openat is variadic, so it is called through a variadic type. Mode is always
    // passed, and the kernel ignores it unless the flags create a file.
    static const auto call = real<int (*)(int, const char*, int, ...)>("openat");
    return call(folder, path, flags, mode);
}

int realRenameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto call = real<int (*)(int, const char*, int, const char*)>("renameat");
    return call(fromFolder, from, toFolder, to);
}

int realUnlinkat(int folder, const char* path, int flags)
{
    static const auto call = real<int (*)(int, const char*, int)>("unlinkat");
    return call(folder, path, flags);
}

int realFchown(int fd, uid_t owner, gid_t group)
{
    static const auto call = real<int (*)(int, uid_t, gid_t)>("fchown");
    return call(fd, owner, group);
}

int realFchmod(int fd, mode_t mode)
{
    static const auto call = real<int (*)(int, mode_t)>("fchmod");
    return call(fd, mode);
}

int realPpoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask)
{
    static const auto call =
        real<int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*)>("ppoll");
    return call(fds, count, timeout, mask);
}

int realFsync(int fd)
{
    static const auto call = real<int (*)(int)>("fsync");
    return call(fd);
}

int realClose(int fd)
{
    static const auto call = real<int (*)(int)>("close");
    return call(fd);
}

int realGetaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    static const auto call =
        real<int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**)>("getaddrinfo");
    return call(node, service, hints, result);
}

std::string pathOf(int fd)
{
    char path[4096];
    // readlink does not end the buffer with a zero, so n gives the length. A failure (-1) or an
    // empty result gives an empty string, and a path longer than 4095 bytes is cut.
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

std::string nameIn(const char* path)
{
    // A null path counts as empty. For example "a/b/c.ini" gives "c.ini", "c.ini" gives itself,
    // and "dir/" gives "".
    const std::string p(path ? path : "");
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

LockNeedsWriting::LockNeedsWriting()
{
    // Captures this, so refused counts on this object. The destructor empties the hook, so the
    // hook never outlives the object.
    onFlock = [this](int fd, int operation) {
        // Only exclusive locks on read-only descriptors are refused. Shared locks, unlocks, and
        // descriptors opened O_WRONLY or O_RDWR go on to the real flock.
        if ((operation & LOCK_EX) && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
            ++refused;
            errno = EBADF;
            return -1;
        }
        return realFlock(fd, operation);
    };
}

LockNeedsWriting::~LockNeedsWriting() { onFlock = nullptr; }

// Also empties a hook that LockNeedsWriting set; that object's destructor will later only set it
// empty again.
Clear::~Clear()
{
    onFlock = nullptr;
    onOpenat = nullptr;
    onRenameat = nullptr;
    onUnlinkat = nullptr;
    onFchown = nullptr;
    onFchmod = nullptr;
    onPpoll = nullptr;
    onStat = nullptr;
    onOpendir = nullptr;
    onFsync = nullptr;
    onClose = nullptr;
    onGetaddrinfo = nullptr;
    noHardLinks = false;
    noRenameNoReplace = false;
}

} // namespace seams

using namespace seams;

extern "C" int flock(int fd, int operation)
{
    // Because of inHook, a hook that calls flock reaches the system, not itself.
    if (!onFlock || inHook)
        return realFlock(fd, operation);
    InHook hook;
    return onFlock(fd, operation);
}

namespace {
mode_t modeOf(int flags, va_list args)
{
    // The third argument is read only when the flags say the caller passed one. O_TMPFILE shares
    // bits with O_DIRECTORY, so the whole mask must match. A mode_t passed through "..." arrives
    // promoted to int, so it is read as int.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

int openAt(int folder, const char* path, int flags, mode_t mode)
{
    if (!onOpenat || inHook)
        return realOpenat(folder, path, flags, mode);
    InHook hook;
    return onOpenat(folder, path, flags, mode);
}

int renameAt(int fromFolder, const char* from, int toFolder, const char* to)
{
    if (!onRenameat || inHook)
        return realRenameat(fromFolder, from, toFolder, to);
    InHook hook;
    return onRenameat(fromFolder, from, toFolder, to);
}

int unlinkAt(int folder, const char* path, int flags)
{
    if (!onUnlinkat || inHook)
        return realUnlinkat(folder, path, flags);
    InHook hook;
    return onUnlinkat(folder, path, flags);
}
} // namespace

// open and openat both end in openAt, so a single onOpenat hook sees both; open passes AT_FDCWD.
extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openAt(AT_FDCWD, path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openAt(folder, path, flags, mode);
}

// rename joins renameat the same way, with AT_FDCWD for both folders.
extern "C" int rename(const char* from, const char* to) { return renameAt(AT_FDCWD, from, AT_FDCWD, to); }

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    return renameAt(fromFolder, from, toFolder, to);
}

// unlink becomes unlinkat with AT_FDCWD and no flags, as the header states for onUnlinkat.
extern "C" int unlink(const char* path) { return unlinkAt(AT_FDCWD, path, 0); }

extern "C" int unlinkat(int folder, const char* path, int flags) { return unlinkAt(folder, path, flags); }

extern "C" int fchown(int fd, uid_t owner, gid_t group)
{
    if (!onFchown || inHook)
        return realFchown(fd, owner, group);
    InHook hook;
    return onFchown(fd, owner, group);
}

extern "C" int fchmod(int fd, mode_t mode)
{
    if (!onFchmod || inHook)
        return realFchmod(fd, mode);
    InHook hook;
    return onFchmod(fd, mode);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static const auto call = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    // The symbol is looked up before the flag is checked, so the lookup happens on the first call
    // whether or not the flag is set.
    if (noHardLinks) {
        errno = EPERM;
        return -1;
    }
    return call(fromFolder, from, toFolder, to, flags);
}

extern "C" int link(const char* from, const char* to)
{
    static const auto call = real<int (*)(const char*, const char*)>("link");
    if (noHardLinks) {
        errno = EPERM;
        return -1;
    }
    return call(from, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static const auto call = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    // Only RENAME_NOREPLACE requests are refused; renames with other flags reach the system even
    // while the flag is set.
    if (noRenameNoReplace && (flags & RENAME_NOREPLACE)) {
        errno = EINVAL;
        return -1;
    }
    return call(fromFolder, from, toFolder, to, flags);
}

extern "C" int fsync(int fd)
{
    if (!onFsync || inHook)
        return realFsync(fd);
    InHook hook;
    return onFsync(fd);
}

extern "C" int close(int fd)
{
    if (!onClose || inHook)
        return realClose(fd);
    InHook hook;
    return onClose(fd);
}

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result)
{
    if (!onGetaddrinfo || inHook)
        return realGetaddrinfo(node, service, hints, result);
    InHook hook;
    return onGetaddrinfo(node, service, hints, result);
}

extern "C" int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask)
{
    if (!onPpoll || inHook)
        return realPpoll(fds, count, timeout, mask);
    InHook hook;
    return onPpoll(fds, count, timeout, mask);
}

extern "C" int stat(const char* path, struct stat* st)
{
    static const auto call = real<int (*)(const char*, struct stat*)>("stat");
    return passed(call(path, st), st);
}

extern "C" int lstat(const char* path, struct stat* st)
{
    static const auto call = real<int (*)(const char*, struct stat*)>("lstat");
    return passed(call(path, st), st);
}

extern "C" int fstat(int fd, struct stat* st)
{
    static const auto call = real<int (*)(int, struct stat*)>("fstat");
    return passed(call(fd, st), st);
}

extern "C" int fstatat(int folder, const char* path, struct stat* st, int flags)
{
    static const auto call = real<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return passed(call(folder, path, st, flags), st);
}

extern "C" DIR* opendir(const char* path)
{
    static const auto call = real<DIR* (*)(const char*)>("opendir");
    // The hook cannot change what opendir returns. Because it runs before the folder is opened, it
    // can still change the folder itself.
    if (onOpendir && !inHook) {
        InHook hook;
        onOpendir(path);
    }
    return call(path);
}
