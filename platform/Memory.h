#pragma once
#include <cstddef>
#include <memory>

namespace platform {

// Memory for a large buffer that is filled once, as a file received whole
// is. Filling fresh memory costs a page fault for each page first written,
// which for a file of tens of megabytes takes longer than copying its bytes:
// a block of 2 MiB or more asks the system for huge pages (one fault every
// 2 MiB), and is plain memory where the system gives none.
struct LargeBlockFree {
    void operator()(char* block) const;
};
using LargeBlock = std::unique_ptr<char[], LargeBlockFree>;

// n bytes, not cleared; null when there is no memory for them.
LargeBlock allocateLarge(size_t n);

// Ends the program where memory it cannot go on without is not to be had:
// one line on standard error, "Quarnel: out of memory: <what> could not be
// had", and the exit code 1, without allocating or running exit handlers
// (the heap may be what failed).
[[noreturn]] void outOfMemory(const char* what);

// n bytes from malloc, not cleared; the program ends, naming "<what> of n
// bytes", when they are not to be had.
void* allocateOrEnd(size_t n, const char* what);

// block (from allocateOrEnd or malloc, or null) resized to n bytes as
// realloc does, its contents kept; the program ends as allocateOrEnd's does
// when they are not to be had.
void* reallocateOrEnd(void* block, size_t n, const char* what);

// From now on an object that `new` cannot make ends the program as
// outOfMemory does, naming "memory for an object", rather than through the
// C++ runtime's abort. The runtime's `new (std::nothrow)` calls the handler
// too: a program that sets it gives those forms of its own that answer
// null without it (the host's NothrowNew.cpp).
void endWhenNewFails();

} // namespace platform
