/* A print server slow to send the body of its answers, preloaded into
 * cupsd (LD_PRELOAD): each send on a socket of bytes that do not begin an
 * answer's head ("HTTP/") waits QUARNEL_TEST_SLOW_MS milliseconds first, as
 * a server on a loaded machine may be kept from sending them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>

ssize_t send(int fd, const void* bytes, size_t count, int flags)
{
    static ssize_t (*real)(int, const void*, size_t, int);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t, int))dlsym(RTLD_NEXT, "send");
    const char* slow = getenv("QUARNEL_TEST_SLOW_MS");
    struct stat st;
    if (slow && count > 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) &&
        !(count >= 5 && memcmp(bytes, "HTTP/", 5) == 0)) {
        const long ms = atol(slow);
        struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
        nanosleep(&pause, NULL);
    }
    return real(fd, bytes, count, flags);
}
