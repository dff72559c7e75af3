/* A stand-in for a FAT file system reached through FUSE, preloaded into
 * the program (LD_PRELOAD) where the test cannot mount one: below the
 * folder QUARNEL_TEST_FAT_FOLDER (named by its full path) there are no
 * unnamed files (open with O_TMPFILE fails with EOPNOTSUPP), no hard links
 * (link and linkat fail with EPERM) and no rename that keeps a taken name
 * (renameat2 with RENAME_NOREPLACE fails with EINVAL). Elsewhere every
 * call is the system's. Each call refused adds a byte to the file
 * QUARNEL_TEST_FAT_REFUSED, where it is named, so that a test sees the
 * stand-in was reached. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int below(const char* path)
{
    const char* folder = getenv("QUARNEL_TEST_FAT_FOLDER");
    if (!folder || !*folder || !path)
        return 0;
    const size_t n = strlen(folder);
    return strncmp(path, folder, n) == 0 && (path[n] == '/' || path[n] == 0);
}

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

/* Refuses a call with an error, and counts it. */
static int refused(int error)
{
    static int (*realOpen)(const char*, int, ...);
    if (!realOpen)
        realOpen = (int (*)(const char*, int, ...))next("open");
    const char* counter = getenv("QUARNEL_TEST_FAT_REFUSED");
    if (counter && *counter) {
        const int fd = realOpen(counter, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (write(fd, "r", 1) != 1) {
                /* the count is only lower */
            }
            close(fd);
        }
    }
    errno = error;
    return -1;
}

static mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...)
{
    static int (*real)(const char*, int, ...);
    if (!real)
        real = (int (*)(const char*, int, ...))next("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if ((flags & O_TMPFILE) == O_TMPFILE && below(path)) {
        return refused(EOPNOTSUPP);
    }
    return real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    static int (*real)(int, const char*, int, ...);
    if (!real)
        real = (int (*)(int, const char*, int, ...))next("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if ((flags & O_TMPFILE) == O_TMPFILE && below(path)) {
        return refused(EOPNOTSUPP);
    }
    return real(folder, path, flags, mode);
}

int link(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))next("link");
    if (below(to)) {
        return refused(EPERM);
    }
    return real(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static int (*real)(int, const char*, int, const char*, int);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, int))next("linkat");
    if (below(to)) {
        return refused(EPERM);
    }
    return real(fromFolder, from, toFolder, to, flags);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static int (*real)(int, const char*, int, const char*, unsigned int);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, unsigned int))next("renameat2");
    if ((flags & RENAME_NOREPLACE) && below(to)) {
        return refused(EINVAL);
    }
    return real(fromFolder, from, toFolder, to, flags);
}
