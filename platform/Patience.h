#pragma once
#include <cerrno>
#include <cstdlib>

namespace platform {

// How long the program waits for another process to answer (a baresip, an
// X server) or to let go of what it holds (another copy's lock on a shared
// file), where its own bound is `ownMs`: that bound.
//
// For tests: QUARNEL_TEST_PATIENCE_MS (milliseconds) lengthens each such
// bound to at least that, so that a test whose other process is slow on a
// loaded machine still sees it answer rather than the program give up; a
// test of a bound running out leaves it unset or empty. It never shortens a
// bound. Read at each wait.
inline int patienceMs(int ownMs)
{
    const char* given = std::getenv("QUARNEL_TEST_PATIENCE_MS");
    if (!given || !*given)
        return ownMs;
    char* end = nullptr;
    errno = 0;
    const long ms = std::strtol(given, &end, 10);
    if (*end != '\0' || errno != 0 || ms <= ownMs || ms > 3600000)
        return ownMs;
    return int(ms);
}

} // namespace platform
