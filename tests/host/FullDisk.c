/* A stand-in for a full disk where the test cannot mount a small file
 * system of its own, preloaded into the program (LD_PRELOAD): a plain
 * file below the folder QUARNEL_TEST_FULL_FOLDER takes no more than its
 * first QUARNEL_TEST_FULL_FREE bytes; a write past them writes what fits
 * and then fails with ENOSPC, as a file system with that much room left
 * does. Other files are written as they are. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

ssize_t write(int fd, const void* bytes, size_t count)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    const char* folder = getenv("QUARNEL_TEST_FULL_FOLDER");
    const char* room_left = getenv("QUARNEL_TEST_FULL_FREE");
    struct stat st;
    if (!folder || !room_left || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return real(fd, bytes, count);
    char self[64], path[PATH_MAX];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(self, path, sizeof path - 1);
    const size_t prefix = strlen(folder);
    if (length <= 0 || (size_t)length <= prefix || strncmp(path, folder, prefix) != 0 || path[prefix] != '/')
        return real(fd, bytes, count);
    const off_t at = lseek(fd, 0, SEEK_CUR);
    const off_t room = atoll(room_left) - (at < 0 ? st.st_size : at);
    if (room <= 0) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, bytes, (size_t)room < count ? (size_t)room : count);
}
