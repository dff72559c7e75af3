// The forms of `new` that answer null where there is no memory, for the
// host program. The C++ runtime's own try the plain `new`, which calls the
// new handler first; the host's handler (platform::endWhenNewFails) ends
// the program, and a reader written to go on without memory (a definition
// file larger than the memory left) would end it too. These ask malloc,
// as the runtime's `new` does, so the runtime's `delete` frees what they
// give. The checked build's runtime has its own, which call no handler.
#ifndef __SANITIZE_ADDRESS__
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size > 0 ? size : 1); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size > 0 ? size : 1); }

namespace {
void* aligned(std::size_t size, std::align_val_t alignment)
{
    void* block = nullptr;
    return posix_memalign(&block, std::size_t(alignment), size > 0 ? size : 1) == 0 ? block : nullptr;
}
} // namespace

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return aligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return aligned(size, alignment);
}
#endif
