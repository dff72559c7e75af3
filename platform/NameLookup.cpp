/*
 * Resolves host names with getaddrinfo. A name is first tried as a numeric address on the caller's
 * thread; otherwise the lookup runs on a detached thread that shares a reference-counted Lookup
 * with the caller. That thread stores the result, sets finished with release order and writes the
 * eventfd. The caller polls that eventfd and the stop descriptor until its deadline, and reads the
 * result only after an acquire load of finished sees it set. Whichever side lets go last frees the
 * Lookup and closes the eventfd.
 */
#include "platform/NameLookup.h"
#include "platform/Thread.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <resolv.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {

// A lookup shared by its thread and its caller; it goes with the last of
// the two to let go.
struct Lookup {
    // The destructor runs only when both holders are gone, so the thread's write never reaches a
    // closed descriptor.
    ~Lookup()
    {
        if (done >= 0)
            ::close(done);
    }

    std::string host, service;
    addrinfo hints{};
    sockaddr_in nameServer{}; // sin_family 0: the system's own
    int done = -1;            // an eventfd, readable once the lookup is over
    std::atomic<bool> finished{false};
    NameLookup result;
};

// Only an IPv4 "address:port" form sets sin_family. Anything else, or no variable at all, leaves
// family 0, and the system's servers are used.
sockaddr_in testNameServer()
{
    sockaddr_in server{};
    const char* given = std::getenv("QUARNEL_TEST_NAMESERVER");
    const char* colon = given ? std::strchr(given, ':') : nullptr;
    if (colon && ::inet_pton(AF_INET, std::string(given, colon).c_str(), &server.sin_addr) == 1) {
        server.sin_family = AF_INET;
        server.sin_port = htons(uint16_t(std::atoi(colon + 1)));
    }
    return server;
}

void resolve(Lookup* lookup, const addrinfo& hints)
{
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(lookup->host.c_str(), lookup->service.empty() ? nullptr : lookup->service.c_str(),
                                    &hints, &found);
    NameLookup& result = lookup->result;
    if (error != 0) {
        result.outcome = NameLookup::FAILED;
        // For EAI_SYSTEM the reason comes from errno, since gai_strerror gives only a generic
        // text.
        result.why = error == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(error);
        return;
    }
    for (const addrinfo* a = found; a; a = a->ai_next) {
        NameLookup::Address address{};
        // An address longer than sockaddr_storage is skipped rather than truncated.
        if (a->ai_addrlen > sizeof address.address)
            continue;
        std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        result.addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    result.outcome = NameLookup::FOUND;
}

void resolveOnItsThread(const std::shared_ptr<Lookup>& held)
{
    Lookup* lookup = held.get();
    // The resolver's settings are the thread's own.
    if (lookup->nameServer.sin_family == AF_INET && ::res_init() == 0) {
        _res.nscount = 1;
        _res.nsaddr_list[0] = lookup->nameServer;
    }
    resolve(lookup, lookup->hints);
    lookup->finished.store(true, std::memory_order_release);
    const uint64_t one = 1;
    // The eventfd counter becomes readable with one write of 1, and the write is retried only when
    // a signal interrupted it.
    while (::write(lookup->done, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool readable(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    // A poll with a zero timeout only samples the descriptor, and a negative descriptor counts as
    // never readable.
    return fd >= 0 && ::poll(&p, 1, 0) > 0;
}

} // namespace

NameLookup lookUpName(const std::string& host, const std::string& service, const addrinfo& hints, int timeoutMs,
                      int stop)
{
    auto lookup = std::make_shared<Lookup>();
    lookup->host = host;
    lookup->service = service;
    // An address needs no name service.
    addrinfo numeric = hints;
    numeric.ai_flags |= AI_NUMERICHOST;
    resolve(lookup.get(), numeric);
    // When the hints themselves ask for numeric hosts only, the numeric try's outcome is final,
    // whether it found addresses or failed.
    if (lookup->result.outcome == NameLookup::FOUND || (hints.ai_flags & AI_NUMERICHOST))
        return lookup->result;
    // The result is cleared because the thread fills the same result and appends to its addresses.
    lookup->result = NameLookup();

    NameLookup result;
    if (readable(stop)) {
        result.outcome = NameLookup::STOPPED;
        return result;
    }
    lookup->hints = hints;
    lookup->nameServer = testNameServer();
    lookup->done = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::thread thread;
    if (lookup->done < 0 ||
        !startThread(&thread, "the lookup of a host's name", [lookup] { resolveOnItsThread(lookup); })) {
        result.why = std::string("no lookup could start (") + std::strerror(errno) + ")";
        return result;
    }
    thread.detach();

    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    pollfd fds[2] = {{lookup->done, POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        // A negative timeoutMs waits without bound, and the stop slot is polled only when a stop
        // descriptor was given.
        const int ready = ::poll(fds, stop >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : int(std::max(0LL, left)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            result.why = std::strerror(errno);
            return result;
        }
        // Stop is checked before finished, so a stop that arrives together with the answer wins.
        if (stop >= 0 && fds[1].revents) {
            result.outcome = NameLookup::STOPPED;
            return result;
        }
        // finished is checked even when poll timed out, so a lookup that ended right at the
        // deadline still returns its result.
        if (lookup->finished.load(std::memory_order_acquire))
            return lookup->result;
        if (ready == 0) {
            result.outcome = NameLookup::TIMED_OUT;
            return result;
        }
    }
}

} // namespace platform
