/*
 * Hands out memory and ends the program with a line on standard error when none can be had. Blocks
 * of 2 MiB or more are aligned to that size and advised toward huge pages, smaller ones come from
 * malloc, and all are freed with free. Zero-size requests ask for one byte, so a null result
 * always means failure.
 */
#include "platform/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {
const size_t HUGE_PAGE = size_t(2) << 20;
} // namespace

void LargeBlockFree::operator()(char* block) const { std::free(block); }

LargeBlock allocateLarge(size_t n)
{
    // Below one huge page plain malloc is used, as alignment would only waste space.
    if (n < HUGE_PAGE)
        return LargeBlock(static_cast<char*>(std::malloc(n > 0 ? n : 1)));
    void* block = nullptr;
    if (posix_memalign(&block, HUGE_PAGE, n) != 0)
        return LargeBlock();
    // Only advice: without huge pages the block is filled page by page.
    madvise(block, n, MADV_HUGEPAGE);
    return LargeBlock(static_cast<char*>(block));
}

void outOfMemory(const char* what)
{
    char line[256];
    int n = std::snprintf(line, sizeof line, "Quarnel: out of memory: %s could not be had\n", what);
    // A cut line keeps 255 bytes and ends with the newline in place of its last character.
    if (n < 0 || n >= int(sizeof line)) {
        n = int(sizeof line) - 1;
        line[n - 1] = '\n';
    }
    if (::write(2, line, size_t(n)) < 0) {
        // Nowhere to say it.
    }
    ::_exit(1);
}

void endWhenNewFails()
{
    // The handler never returns, so a failing new ends the program rather than throwing bad_alloc.
    std::set_new_handler([] { outOfMemory("memory for an object"); });
}

namespace {
[[noreturn]] void outOfMemoryFor(const char* what, size_t n)
{
    char named[160];
    std::snprintf(named, sizeof named, "%s of %zu bytes", what, n);
    outOfMemory(named);
}
} // namespace

void* allocateOrEnd(size_t n, const char* what)
{
    void* block = std::malloc(n > 0 ? n : 1);
    if (!block)
        outOfMemoryFor(what, n);
    return block;
}

void* reallocateOrEnd(void* block, size_t n, const char* what)
{
    void* grown = std::realloc(block, n > 0 ? n : 1);
    if (!grown)
        outOfMemoryFor(what, n);
    return grown;
}

} // namespace platform
