/*
 * Gives the helpers the print jobs share: the A4 size, the print server limit read from the
 * environment, and the print folder as a host path. PrintStop keeps duplicated socket descriptors
 * under its mutex, and stop shuts them for reading. PrintDeadline::after pairs a steady-clock
 * deadline with that stop.
 */
#include "platform/print/PdfPrint.h"

#include "platform/Drives.h"
#include "platform/Patience.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

Size a4PageSize(int dotsPerInch)
{
    // 210 x 297 mm, rounded to the nearest pixel.
    return Size{int((2100L * dotsPerInch + 127) / 254), int((2970L * dotsPerInch + 127) / 254)};
}

int printServerLimitMs()
{
    const char* set = std::getenv("QUARNEL_PRINT_TIMEOUT_MS");
    if (!set || !*set)
        return patienceMs(PRINT_SERVER_LIMIT_MS);
    char* end = nullptr;
    errno = 0;
    const long ms = std::strtol(set, &end, 10);
    // Rejects an empty parse, trailing text such as "500ms", and overflow. An accepted value is
    // used as it is, without patienceMs.
    if (end != set && *end == '\0' && errno == 0 && ms >= 100 && ms <= 600000)
        return int(ms);
    // Each print reads the setting; a value is named the first time only.
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> guard(lock);
    // insert reports true only for a value not named before.
    if (told.insert(set).second)
        std::fprintf(stderr,
                     "Quarnel: QUARNEL_PRINT_TIMEOUT_MS=%s is not a number of milliseconds from 100 to 600000; "
                     "the print server is waited for %d s\n",
                     set, int(PRINT_SERVER_LIMIT_MS / 1000));
    return patienceMs(PRINT_SERVER_LIMIT_MS);
}

std::string hostPrintFolder()
{
    const std::string folder = printFolder();
    return folder.empty() ? std::string() : toHostPath(folder);
}

PrintStop::~PrintStop()
{
    // Closes any descriptors that are still watched.
    for (int watched : sockets)
        close(watched);
}

void PrintStop::stop()
{
    // The flag is set before the lock is taken, and watch checks it under the lock. So a socket
    // watched at the same moment is either in the list by the time of this loop or sees the flag
    // and shuts itself.
    flag = true;
    std::lock_guard<std::mutex> guard(lock);
    // For reading only: a socket shut for writing would raise SIGPIPE at
    // libcups' next write.
    for (int watched : sockets)
        shutdown(watched, SHUT_RD);
}

int PrintStop::watch(int socket)
{
    // A duplicate marked close-on-exec. Shutting it down acts on the same socket, while closing it
    // leaves libcups' own descriptor open.
    const int watched = socket < 0 ? -1 : fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (watched < 0)
        return -1;
    std::lock_guard<std::mutex> guard(lock);
    if (flag)
        shutdown(watched, SHUT_RD);
    sockets.push_back(watched);
    return watched;
}

void PrintStop::unwatch(int watched)
{
    std::lock_guard<std::mutex> guard(lock);
    for (size_t i = 0; i < sockets.size(); ++i)
        if (sockets[i] == watched) {
            // Only descriptors this object gave out are closed; an unknown value is ignored.
            close(watched);
            sockets.erase(sockets.begin() + long(i));
            return;
        }
}

PrintDeadline PrintDeadline::after(int limitMs, PrintStop* stop)
{
    PrintDeadline d;
    d.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    d.stop = stop;
    d.limitMs = limitMs;
    return d;
}

} // namespace platform
