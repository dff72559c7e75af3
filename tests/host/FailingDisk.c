/* A disk that fails one kind of call, preloaded into the program
 * (LD_PRELOAD), for the places named in QUARNEL_TEST_FAIL_AT (host paths
 * joined by ':'): QUARNEL_TEST_FAIL_CALL says which call fails, with the
 * error number QUARNEL_TEST_FAIL_ERROR.
 *   create  a file made in one of the folders (O_CREAT, O_TMPFILE)
 *   fsync   the sync of a plain file in one of the folders
 *   rename  a rename onto a name in one of the folders
 *   read    a read of one of the files past its first bytes: a read that
 *           fails midway
 *   fchown  the change of a group of a plain file in one of the folders,
 *           as for a player who is not of that group (EPERM)
 *   fchmod  the change of a plain file's permission bits there
 * With QUARNEL_TEST_NO_UNNAMED set, the disk has no unnamed files: every
 * O_TMPFILE fails with EOPNOTSUPP. With QUARNEL_TEST_NO_LINKS set, it has
 * neither hard links (link and linkat fail with EPERM) nor a rename that
 * keeps a taken name (renameat2 with RENAME_NOREPLACE fails with EINVAL),
 * as FAT reached through FUSE. Each call refused for what the disk lacks
 * adds a byte to the file QUARNEL_TEST_LACKS_TOLD, where it is named, so
 * that a test sees the disk was reached. Every other call goes to the
 * system as it is. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static int failing(const char* call)
{
    const char* named = getenv("QUARNEL_TEST_FAIL_CALL");
    return named && strcmp(named, call) == 0;
}

static int errorNamed(void)
{
    const char* error = getenv("QUARNEL_TEST_FAIL_ERROR");
    return error ? atoi(error) : EIO;
}

static int failWith(void)
{
    errno = errorNamed();
    return -1;
}

/* Refuses a call for what the disk lacks, with an error, and counts it. */
static int lacking(int error)
{
    static int (*realOpen)(const char*, int, ...);
    if (!realOpen)
        realOpen = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    const char* told = getenv("QUARNEL_TEST_LACKS_TOLD");
    if (told && *told) {
        const int fd = realOpen(told, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (write(fd, "x", 1) != 1) {
                /* the count is only lower */
            }
            close(fd);
        }
    }
    errno = error;
    return -1;
}

/* Whether a host path is one of the places named. */
static int named(const char* path, size_t length)
{
    const char* at = getenv("QUARNEL_TEST_FAIL_AT");
    while (at && *at) {
        const char* end = strchr(at, ':');
        const size_t size = end ? (size_t)(end - at) : strlen(at);
        if (size == length && strncmp(at, path, length) == 0)
            return 1;
        at = end ? end + 1 : NULL;
    }
    return 0;
}

/* Whether the folder of a path (made whole against the current folder) is
 * one of the places named. */
static int inNamedFolder(int folder, const char* path)
{
    char whole[PATH_MAX];
    if (path[0] == '/' || folder != AT_FDCWD)
        snprintf(whole, sizeof whole, "%s", path);
    else if (getcwd(whole, sizeof whole))
        snprintf(whole + strlen(whole), sizeof whole - strlen(whole), "/%s", path);
    else
        return 0;
    const char* slash = strrchr(whole, '/');
    return slash && named(whole, slash > whole ? (size_t)(slash - whole) : 1);
}

/* The path of an open plain file, without the mark of an unnamed one. */
static int pathOf(int fd, char* path, size_t size)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(self, path, size - 1);
    if (length <= 0)
        return 0;
    path[length] = 0;
    char* deleted = strstr(path, " (deleted)");
    if (deleted)
        *deleted = 0;
    return 1;
}

/* The error a file made at a path fails with; 0 when it is made. */
static int refusal(int folder, const char* path, int flags)
{
    const int unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if (unnamed && getenv("QUARNEL_TEST_NO_UNNAMED")) {
        lacking(EOPNOTSUPP);
        return EOPNOTSUPP;
    }
    if (!failing("create") || !path || !(unnamed || (flags & O_CREAT)))
        return 0;
    char inside[PATH_MAX];
    /* An unnamed file is made in the folder named. */
    if (unnamed)
        snprintf(inside, sizeof inside, "%s/x", path);
    if (!inNamedFolder(folder, unnamed ? inside : path))
        return 0;
    return errorNamed();
}

static mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int openat(int folder, const char* path, int flags, ...)
{
    static int (*real)(int, const char*, int, ...);
    if (!real)
        real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    const int refused = refusal(folder, path, flags);
    if (refused) {
        errno = refused;
        return -1;
    }
    return real(folder, path, flags, mode);
}

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openat(AT_FDCWD, path, flags, mode);
}

/* Whether a call named fails for the plain file open at fd. */
static int failsForFile(const char* call, int fd)
{
    char path[PATH_MAX];
    return failing(call) && pathOf(fd, path, sizeof path) && inNamedFolder(AT_FDCWD, path);
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    if (failsForFile("fsync", fd))
        return failWith();
    return real(fd);
}

int fchown(int fd, uid_t owner, gid_t group)
{
    static int (*real)(int, uid_t, gid_t);
    if (!real)
        real = (int (*)(int, uid_t, gid_t))dlsym(RTLD_NEXT, "fchown");
    if (failsForFile("fchown", fd))
        return failWith();
    return real(fd, owner, group);
}

int fchmod(int fd, mode_t mode)
{
    static int (*real)(int, mode_t);
    if (!real)
        real = (int (*)(int, mode_t))dlsym(RTLD_NEXT, "fchmod");
    if (failsForFile("fchmod", fd))
        return failWith();
    return real(fd, mode);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    static int (*real)(int, const char*, int, const char*, unsigned);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
    if ((flags & RENAME_NOREPLACE) && getenv("QUARNEL_TEST_NO_LINKS"))
        return lacking(EINVAL);
    if (failing("rename") && inNamedFolder(toFolder, to))
        return failWith();
    return real(fromFolder, from, toFolder, to, flags);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static int (*real)(int, const char*, int, const char*, int);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
    if (getenv("QUARNEL_TEST_NO_LINKS"))
        return lacking(EPERM);
    return real(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static int (*real)(int, const char*, int, const char*);
    if (!real)
        real = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    if (failing("rename") && inNamedFolder(toFolder, to))
        return failWith();
    return real(fromFolder, from, toFolder, to);
}

int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    if (failing("rename") && inNamedFolder(AT_FDCWD, to))
        return failWith();
    return real(from, to);
}

static int readFails(int fd)
{
    char path[PATH_MAX];
    return failing("read") && pathOf(fd, path, sizeof path) && named(path, strlen(path)) &&
           lseek(fd, 0, SEEK_CUR) > 0;
}

ssize_t read(int fd, void* bytes, size_t count)
{
    static ssize_t (*real)(int, void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    if (readFails(fd))
        return failWith();
    return real(fd, bytes, count);
}

ssize_t __read_chk(int fd, void* bytes, size_t count, size_t room)
{
    static ssize_t (*real)(int, void*, size_t, size_t);
    if (!real)
        real = (ssize_t(*)(int, void*, size_t, size_t))dlsym(RTLD_NEXT, "__read_chk");
    if (readFails(fd))
        return failWith();
    return real(fd, bytes, count, room);
}
