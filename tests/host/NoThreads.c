/* A process refused its threads, preloaded into the program (LD_PRELOAD):
 * with QUARNEL_TEST_NO_THREADS set, a thread is refused with EAGAIN, as at
 * the process limit (`ulimit -u`), where a function that starts it has a
 * name that holds the value (a part of its C++ name, "CSocketLoop"), or
 * lies in a library whose file name does (a plug-in's, whose names are its
 * own: "Phone.so"); set empty, every thread is. Each refusal adds a byte to the file
 * QUARNEL_TEST_REFUSALS_TOLD, when named, so that a test sees the seam was
 * reached. Every other thread starts as it would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void told(void)
{
    const char* file = getenv("QUARNEL_TEST_REFUSALS_TOLD");
    if (!file || !*file)
        return;
    const int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (write(fd, "x", 1) != 1) {
        /* the count is only lower */
    }
    close(fd);
}

/* Whether a function on the calling thread's stack, or its library, has a
 * name that holds `part`. */
static int startedFrom(const char* part)
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    for (int i = 0; i < count; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) && ((info.dli_sname && strstr(info.dli_sname, part)) ||
                                         (info.dli_fname && strstr(info.dli_fname, part))))
            return 1;
    }
    return 0;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    static int (*real)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    if (!real)
        real = (int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*))dlsym(RTLD_NEXT, "pthread_create");
    const char* refused = getenv("QUARNEL_TEST_NO_THREADS");
    if (refused && (!*refused || startedFrom(refused))) {
        told();
        return EAGAIN;
    }
    return real(thread, attributes, start, argument);
}
