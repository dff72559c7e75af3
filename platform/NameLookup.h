#pragma once
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace platform {

// What a lookup of a host name found.
struct NameLookup {
    enum Outcome {
        FOUND,     // addresses holds the host's addresses, in the resolver's order
        FAILED,    // why says why: the resolver's reason, or that no lookup could start
        TIMED_OUT, // the name service had not answered when the wait's bound came
        STOPPED    // `stop` turned readable first, or was readable before the lookup began
    };
    struct Address {
        sockaddr_storage address;
        socklen_t length;
    };
    Outcome outcome = FAILED;
    std::vector<Address> addresses;
    std::string why;
};

// The addresses of `host` for `service` (a port number), as getaddrinfo
// gives them for `hints`. A name that is an address is read at once;
// another is looked up on a thread of its own, so that the wait has a
// bound (timeoutMs, -1 for none) and ends at once when `stop`, a
// descriptor (-1 for none), turns readable: the resolver waits for a name
// server that does not answer for 10 s and more, and cannot be
// interrupted. A lookup given up finishes alone on its thread, which then
// frees it. No lookup starts once `stop` is readable.
//
// For tests: QUARNEL_TEST_NAMESERVER ("127.0.0.1:5353") names the one name
// server that lookups ask, in place of those of /etc/resolv.conf, so that a
// test can hold a lookup with a server of its own that never answers.
NameLookup lookUpName(const std::string& host, const std::string& service, const addrinfo& hints, int timeoutMs,
                      int stop);

} // namespace platform
