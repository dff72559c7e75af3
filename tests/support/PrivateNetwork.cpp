/*
 * Gives tests a network namespace of their own without leaving the test process. A forked holder
 * enters a new network namespace, adding a user namespace when a plain one is refused, and brings
 * its loopback up. The test then asks it over a seqpacket socketpair to make sockets inside that
 * namespace, which come back as file descriptors through SCM_RIGHTS, so the test's threads serve
 * addresses seen only there. The holder's namespace descriptors are stored in `joined`, so
 * joinPrivateNetwork, run in a started program's child, enters the same network. StandInNameServer
 * uses such a socket to answer DNS queries for fixed names on its own thread.
 */
#include "support/PrivateNetwork.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The namespaces that the programs started now join, in order; -1 ends.
int joined[3] = {-1, -1, -1};

// Sent as raw bytes on the line. This works because the holder is a fork of the same program and
// shares its layout; a `backlog` below 0 means the socket is not put into listening.
struct Request {
    int type;
    uint32_t address;
    int port;
    int backlog;
};

// True only when the whole text went out in a single write; a failed open counts as a failure.
bool writeWhole(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const ssize_t n = fd >= 0 ? ::write(fd, text, std::strlen(text)) : -1;
    if (fd >= 0)
        ::close(fd);
    return n == ssize_t(std::strlen(text));
}

// Port 0 lets the kernel choose a port, which boundPort then reads back. On any failed step the
// socket is closed and -1 returned.
int makeSocket(const Request& r)
{
    const int s = ::socket(AF_INET, r.type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(r.address);
    a.sin_port = htons(uint16_t(r.port));
    const int on = 1;
    if (s >= 0 && (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
                   ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
                   (r.backlog >= 0 && ::listen(s, r.backlog) != 0))) {
        ::close(s);
        return -1;
    }
    return s;
}

// The holder: in a network namespace of its own with its loopback up, it
// makes the sockets asked for on `line` and hands them over, until the
// line ends. Its first byte says whether it joined a user namespace too
// ('u'), or only a network one ('n'), or failed ('-').
[[noreturn]] void hold(int line)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    char made = 'n';
    // A plain network namespace first. When that is refused, a user namespace as well, mapping the
    // process's own uid and gid onto themselves. setgroups must be denied before gid_map can be
    // written without privilege.
    if (::unshare(CLONE_NEWNET) != 0) {
        made = 'u';
        char map[64];
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0 || !writeWhole("/proc/self/setgroups", "deny"))
            made = '-';
        std::snprintf(map, sizeof map, "%u %u 1", unsigned(uid), unsigned(uid));
        if (made == 'u' && !writeWhole("/proc/self/uid_map", map))
            made = '-';
        std::snprintf(map, sizeof map, "%u %u 1", unsigned(gid), unsigned(gid));
        if (made == 'u' && !writeWhole("/proc/self/gid_map", map))
            made = '-';
    }
    ifreq loopback{};
    std::strcpy(loopback.ifr_name, "lo");
    const int s = made == '-' ? -1 : ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Loopback starts down in a new namespace, so its flags are read, IFF_UP is added and they are
    // written back.
    if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &loopback) != 0 ||
        (loopback.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &loopback) != 0))
        made = '-';
    if (::write(line, &made, 1) != 1 || made == '-')
        ::_exit(1);
    Request r;
    // One request per packet. On a failed socket a single byte with no control data is still sent,
    // so the waiting socket() call wakes and returns -1.
    while (::recv(line, &r, sizeof r, 0) == ssize_t(sizeof r)) {
        const int fd = makeSocket(r);
        char none = 0;
        iovec part = {&none, 1};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        if (fd >= 0) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
        }
        ::sendmsg(line, &message, MSG_NOSIGNAL);
        // The receiver holds its own duplicate once sendmsg returns, so the holder's copy is
        // closed.
        if (fd >= 0)
            ::close(fd);
    }
    ::_exit(0);
}

} // namespace

PrivateNetwork::PrivateNetwork()
{
    int line[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, line) != 0)
        return;
    // On a failed fork `holder` is negative, no byte is read and `made` stays '-', so the object
    // ends up released.
    holder = ::fork();
    if (holder == 0) {
        defaultSignalsInChild();
        ::close(line[0]);
        hold(line[1]);
    }
    ::close(line[1]);
    requests = line[0];
    char made = '-';
    if (holder > 0 && ::read(requests, &made, 1) == 1 && made != '-') {
        // The user namespace comes before the network one, so a joining process has the rights to
        // enter the network namespace that user namespace owns.
        for (const char* kind : made == 'u' ? std::vector<const char*>{"user", "net"} : std::vector<const char*>{"net"})
            namespaces.push_back(
                ::open(("/proc/" + std::to_string(holder) + "/ns/" + kind).c_str(), O_RDONLY | O_CLOEXEC));
    }
    // One lives at a time.
    bool usable = !namespaces.empty() && joined[0] < 0;
    for (int fd : namespaces)
        usable = usable && fd >= 0;
    if (!usable) {
        release();
        return;
    }
    for (size_t i = 0; i < namespaces.size(); ++i)
        joined[i] = namespaces[i];
}

void PrivateNetwork::release()
{
    // Clears `joined` only when it holds this instance's descriptors, never another's.
    if (!namespaces.empty() && joined[0] == namespaces[0])
        joined[0] = joined[1] = -1;
    for (int fd : namespaces) {
        if (fd >= 0)
            ::close(fd);
    }
    namespaces.clear();
    if (requests >= 0)
        ::close(requests);
    requests = -1;
    // SIGKILL and then waitpid, so the holder leaves no zombie.
    if (holder > 0) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
    holder = -1;
}

int PrivateNetwork::socket(int type, uint32_t address, int port, int backlog) const
{
    const Request r = {type, address, port, backlog};
    // Without a holder the socket is made in the caller's own namespace.
    if (!made())
        return makeSocket(r);
    if (::send(requests, &r, sizeof r, MSG_NOSIGNAL) != ssize_t(sizeof r))
        return -1;
    char none;
    iovec part = {&none, 1};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(requests, &message, MSG_CMSG_CLOEXEC) != 1)
        return -1;
    const cmsghdr* c = CMSG_FIRSTHDR(&message);
    int fd = -1;
    if (c && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
        std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    return fd;
}

bool joinPrivateNetwork()
{
    for (int fd : joined)
        if (fd >= 0 && ::setns(fd, 0) != 0)
            return false;
    return true;
}

namespace {

// Returns 0 when the descriptor is invalid or unnamed, which then shows up in the exported
// address.
int boundPort(int fd)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    return fd >= 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0 ? ntohs(a.sin_port) : 0;
}

// The name a query asks about, in small letters, and where its question
// ends; false when the query is not one to answer.
bool question(const std::string& query, std::string* name, size_t* end)
{
    // Skips the fixed 12-byte header that serve() already requires. Example: labels "Ab" and "c"
    // give "ab.c" with `at` at 17 on the root's 0, so `end` is 22 and the query needs 22 bytes.
    size_t at = 12;
    name->clear();
    while (at < query.size() && query[at] != 0) {
        const size_t length = uint8_t(query[at]);
        // Requiring a byte past each label guarantees the loop stops on a terminating 0 that lies
        // inside the query.
        if (length > 63 || at + 1 + length >= query.size())
            return false;
        if (!name->empty())
            *name += '.';
        for (size_t i = 0; i < length; ++i)
            *name += char(std::tolower(uint8_t(query[at + 1 + i])));
        at += 1 + length;
    }
    *end = at + 5; // the root's 0, then the type and class
    return query.size() >= *end;
}

} // namespace

// If the socket could not be made, the exported port is 0 and no thread is started.
StandInNameServer::StandInNameServer(const PrivateNetwork& network, const Names& names)
    : fd(network.socket(SOCK_DGRAM, INADDR_LOOPBACK, 0, -1)),
      environment({{"QUARNEL_TEST_NAMESERVER", "127.0.0.1:" + std::to_string(boundPort(fd))}})
{
    if (fd >= 0)
        server = std::thread([this, names] { serve(names); });
}

// The thread sees `stop` within one 20 ms poll. It is joined before the descriptor is closed,
// since it still reads from it.
StandInNameServer::~StandInNameServer()
{
    stop = true;
    if (server.joinable())
        server.join();
    if (fd >= 0)
        ::close(fd);
}

void StandInNameServer::serve(const Names& names)
{
    while (!stop) {
        pollfd p = {fd, POLLIN, 0};
        // The short timeout exists only to recheck `stop`.
        if (::poll(&p, 1, 20) != 1)
            continue;
        char bytes[512];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n = ::recvfrom(fd, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &size);
        std::string name;
        size_t end = 0;
        const std::string query(bytes, n > 0 ? size_t(n) : 0);
        if (n < 12 || !question(query, &name, &end))
            continue;
        const std::vector<uint32_t>* found = nullptr;
        // No break, so when a name is listed twice its last entry answers.
        for (const auto& known : names)
            if (known.first == name)
                found = &known.second;
        // The question's type is the two bytes just after the name; only type 1 questions get
        // addresses.
        const bool wantsA = query[end - 4] == 0 && query[end - 3] == 1;
        const size_t answers = found && wantsA ? found->size() : 0;
        // The query's id and question, with the flags of an answer (and of
        // a name that does not exist), one question and the answers.
        std::string reply = query.substr(0, 2) + std::string{char(0x81), char(found ? 0x80 : 0x83), 0, 1, 0,
                                                             char(answers), 0, 0, 0, 0} +
                            query.substr(12, end - 12);
        // A name that exists but is asked for another type gets the found flags with no answers.
        for (size_t i = 0; i < answers; ++i) {
            const uint32_t a = (*found)[i];
            reply += std::string{char(0xC0), 12, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4} +
                     std::string{char(a >> 24), char(a >> 16), char(a >> 8), char(a)};
        }
        // Only queries for known names are counted.
        if (found)
            ++queries;
        ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
}

} // namespace testsupport
