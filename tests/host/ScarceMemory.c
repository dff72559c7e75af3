/* A process short of memory, preloaded into the program (LD_PRELOAD):
 * malloc refuses a request of more bytes than QUARNEL_TEST_MALLOC_BOUND
 * with ENOMEM, while everything else the process maps is not bounded as
 * under an address-space limit. Not for the checked build, whose runtime
 * has its own malloc. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t size);

void* malloc(size_t size)
{
    static size_t bound = 0;
    static int known = 0;
    if (!known) {
        const char* given = getenv("QUARNEL_TEST_MALLOC_BOUND");
        bound = given ? strtoull(given, NULL, 10) : 0;
        known = 1;
    }
    if (bound && size > bound) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}
