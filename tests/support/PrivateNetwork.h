#pragma once
#include "support/ChildProgram.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// A network of the test's own: a network namespace with its loopback alone
// (127.0.0.0/8), where one can be made (as root, or in a user namespace of
// the test's own). While it lives, the programs that ChildProgram starts
// run in it, and socket() makes sockets in it: what they look up or reach
// never leaves it, the machine's name server included. Where none can be
// made, made() is false, and the sockets and programs are the machine's.
class PrivateNetwork {
public:
    PrivateNetwork();
    ~PrivateNetwork() { release(); }
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    bool made() const { return holder > 0; }
    // A socket of `type` (SOCK_STREAM, SOCK_DGRAM) bound to `address`
    // (host order) and `port` (0: one of the system's choice), listening
    // when `backlog` is 0 or more; -1 when it cannot be made.
    int socket(int type, uint32_t address, int port, int backlog) const;

private:
    void release();

    pid_t holder = -1; // a process in the namespace, which makes its sockets
    int requests = -1; // the holder's end of the line to it
    std::vector<int> namespaces;
};

// In a child between fork and exec: joins the PrivateNetwork that lives, if
// any; false when it cannot (the child must then not run). Only calls that
// are safe after fork.
bool joinPrivateNetwork();

// A name server of the test's own on 127.0.0.1 (in `network`), asked by
// the programs started while it lives (QUARNEL_TEST_NAMESERVER): a query
// for an address (A) of one of `names` is answered with its addresses, in
// their order; one for another kind of address of such a name with none,
// and one for any other name as a name that does not exist.
class StandInNameServer {
public:
    using Names = std::vector<std::pair<std::string, std::vector<uint32_t>>>;
    StandInNameServer(const PrivateNetwork& network, const Names& names);
    ~StandInNameServer();
    StandInNameServer(const StandInNameServer&) = delete;
    StandInNameServer& operator=(const StandInNameServer&) = delete;

    bool listening() const { return fd >= 0; }
    // How many queries for the names it was given have come.
    int asked() const { return queries.load(); }

private:
    void serve(const Names& names);

    int fd;
    ChildEnvironment environment;
    std::atomic<bool> stop{false};
    std::atomic<int> queries{0};
    std::thread server;
};

} // namespace testsupport
