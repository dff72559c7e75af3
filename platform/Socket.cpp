/*
 * Wraps POSIX TCP sockets, an eventfd wakeup and IPv4 name handling behind SocketHandle functions,
 * retrying calls that a signal interrupts. Every descriptor made here is close-on-exec, and
 * accepted and connected sockets get TCP_NODELAY. Waits that could hold up the program's end
 * (connect, host lookup) also watch endRequestHandle(), so a signal asking the program to end cuts
 * them short. Addresses and ports pass in host order and are converted only at each system call.
 */
#include "platform/Socket.h"

#include "platform/NameLookup.h"
#include "platform/Signals.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Zeroed first so the padding of sockaddr_in is zero; the port's range is checked by the callers,
// not here.
sockaddr_in makeAddress(uint32_t address, int port)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(address);
    return a;
}

// Small frames go out at once: a command and its answer must not wait for
// the peer's delayed acknowledgement.
void setNoDelay(SocketHandle socket)
{
    int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

SocketHandle openTcpSocket()
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return s < 0 ? INVALID_SOCKET_HANDLE : s;
}

void closeSocket(SocketHandle socket)
{
    if (socket != INVALID_SOCKET_HANDLE)
        ::close(socket);
}

void shutdownSocket(SocketHandle socket)
{
    if (socket != INVALID_SOCKET_HANDLE)
        ::shutdown(socket, SHUT_RDWR);
}

bool bindSocket(SocketHandle socket, uint32_t address, int port)
{
    // Port 0 is accepted, so the kernel picks a free port that localPort then reports;
    // connectSocket rejects 0.
    if (socket == INVALID_SOCKET_HANDLE || port < 0 || port > 65535)
        return false;
    int on = 1;
    // Lets a listener bind again to a port whose earlier connections still linger; a failure here
    // is ignored and bind decides.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = makeAddress(address, port);
    return ::bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool listenSocket(SocketHandle socket, int backlog)
{
    return socket != INVALID_SOCKET_HANDLE && ::listen(socket, backlog) == 0;
}

std::string lastSocketError() { return std::strerror(errno); }

int maxBacklog() { return SOMAXCONN; }

int localPort(SocketHandle socket)
{
    sockaddr_in a;
    socklen_t size = sizeof a;
    if (socket == INVALID_SOCKET_HANDLE || getsockname(socket, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return -1;
    return ntohs(a.sin_port);
}

SocketHandle acceptConnection(SocketHandle listener, uint32_t* peerAddress, AcceptResult* result)
{
    for (;;) {
        sockaddr_in a;
        socklen_t size = sizeof a;
        int s = ::accept4(listener, reinterpret_cast<sockaddr*>(&a), &size, SOCK_CLOEXEC);
        if (s >= 0) {
            setNoDelay(s);
            // A peer address shorter than sockaddr_in is reported as 0.
            if (peerAddress)
                *peerAddress = size >= sizeof a ? ntohl(a.sin_addr.s_addr) : 0;
            *result = AcceptResult::ACCEPTED;
            return s;
        }
        // Errors that a later accept may not meet again (an aborted handshake, descriptor or
        // memory limits) are TRANSIENT; any other errno counts as CLOSED.
        switch (errno) {
        case EINTR: continue;
        case ECONNABORTED:
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
        case EPROTO:
        case EPERM:
        case ETIMEDOUT: *result = AcceptResult::TRANSIENT; return INVALID_SOCKET_HANDLE;
        default: *result = AcceptResult::CLOSED; return INVALID_SOCKET_HANDLE;
        }
    }
}

bool connectSocket(SocketHandle socket, uint32_t address, int port, int timeoutMs)
{
    if (socket == INVALID_SOCKET_HANDLE || port <= 0 || port > 65535)
        return false;
    // Non-blocking so that connect returns EINPROGRESS at once and the timeout can be applied; the
    // flags from before are put back after every outcome.
    int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    sockaddr_in a = makeAddress(address, port);
    int rc = ::connect(socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
    bool made = rc == 0;
    if (!made && errno == EINPROGRESS) {
        // One deadline however often a signal interrupts the wait; a request
        // to end the program ends it.
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // With no EndSignals alive endRequestHandle() is -1, and poll skips a negative descriptor,
        // so only the socket is watched.
        pollfd p[2] = {{socket, POLLOUT, 0}, {endRequestHandle(), POLLIN, 0}};
        for (;;) {
            // Rounded up so that 0.4 ms left waits 1 ms rather than 0; once the deadline has
            // passed, poll with 0 makes one last check.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
            const int ready = ::poll(p, 2, left.count() > 0 ? int(left.count()) : 0);
            if (ready < 0 && errno == EINTR)
                continue;
            // A timeout, a poll error or an end request alone leaves made false; a writable or
            // failed socket is judged by SO_ERROR.
            if (ready > 0 && p[0].revents) {
                int error = 0;
                socklen_t size = sizeof error;
                made = getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
            }
            break;
        }
    }
    fcntl(socket, F_SETFL, flags);
    if (made)
        setNoDelay(socket);
    return made;
}

bool sendAll(SocketHandle socket, const void* data, size_t length)
{
    // A partial send moves on by the bytes sent; MSG_NOSIGNAL turns a peer's close into a false
    // return rather than SIGPIPE. A length of 0 returns true without a call.
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = ::send(socket, p, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        length -= size_t(n);
    }
    return true;
}

long receiveSome(SocketHandle socket, void* buffer, size_t capacity)
{
    for (;;) {
        // Blocks; 0 means the peer closed its side, -1 an error other than EINTR.
        ssize_t n = ::recv(socket, buffer, capacity, 0);
        if (n >= 0)
            return long(n);
        if (errno != EINTR)
            return -1;
    }
}

bool waitReadable(SocketHandle socket, int timeoutMs)
{
    // Each retry after a signal starts the full timeoutMs again. A hang-up or error also makes it
    // return true, so the recv that follows tells which.
    pollfd p = {socket, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready == 1;
}

long receiveAvailable(SocketHandle socket, void* buffer, size_t capacity)
{
    for (;;) {
        // NOTHING_YET keeps "no data yet" apart from 0, the peer closed, and -1, an error.
        ssize_t n = ::recv(socket, buffer, capacity, MSG_DONTWAIT);
        if (n >= 0)
            return long(n);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? NOTHING_YET : -1;
    }
}

long sendAvailable(SocketHandle socket, const SendPart* parts, int count)
{
    // At most 64 parts go in one call; with 100 parts only the first 64 are offered, and the byte
    // count returned tells the caller where to resume.
    enum { MOST_PARTS = 64 };
    iovec vectors[MOST_PARTS];
    int n = count < MOST_PARTS ? count : MOST_PARTS;
    for (int i = 0; i < n; ++i) {
        vectors[i].iov_base = const_cast<void*>(parts[i].data);
        vectors[i].iov_len = parts[i].length;
    }
    msghdr message;
    std::memset(&message, 0, sizeof message);
    message.msg_iov = vectors;
    message.msg_iovlen = size_t(n);
    for (;;) {
        ssize_t sent = ::sendmsg(socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0)
            return long(sent);
        if (errno == EINTR)
            continue;
        // ENOBUFS is treated like a full send buffer: 0 bytes, try later.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS ? 0 : -1;
    }
}

int pollSockets(PollItem* items, int count, int timeoutMs)
{
    // Up to 128 items are polled from the stack; more are allocated.
    enum { ON_STACK = 128 };
    pollfd small[ON_STACK];
    std::unique_ptr<pollfd[]> large(count > ON_STACK ? new pollfd[size_t(count)] : nullptr);
    pollfd* fds = large ? large.get() : small;
    for (int i = 0; i < count; ++i) {
        fds[i].fd = items[i].handle;
        fds[i].events = short((items[i].read ? POLLIN : 0) | (items[i].write ? POLLOUT : 0));
        fds[i].revents = 0;
    }
    int ready;
    do
        ready = ::poll(fds, nfds_t(count), timeoutMs);
    while (ready < 0 && errno == EINTR);
    // On a timeout (0) or an error (-1) every flag is false; failed also covers POLLNVAL, a handle
    // that is not open.
    for (int i = 0; i < count; ++i) {
        items[i].readable = ready > 0 && (fds[i].revents & POLLIN);
        items[i].writable = ready > 0 && (fds[i].revents & POLLOUT);
        items[i].failed = ready > 0 && (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL));
    }
    return ready;
}

SocketHandle openWakeup()
{
    // Non-blocking, so clearWakeup on a counter at zero returns at once rather than blocking;
    // signalWakeup adds 1 and clearWakeup reads the counter back to zero.
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd < 0 ? INVALID_SOCKET_HANDLE : fd;
}

void signalWakeup(SocketHandle wakeup)
{
    uint64_t one = 1;
    ssize_t n;
    do
        n = ::write(wakeup, &one, sizeof one);
    while (n < 0 && errno == EINTR);
}

void clearWakeup(SocketHandle wakeup)
{
    uint64_t count;
    ssize_t n;
    do
        n = ::read(wakeup, &count, sizeof count);
    while (n < 0 && errno == EINTR);
}

std::string localHostName()
{
    char name[256];
    if (gethostname(name, sizeof name) != 0)
        return std::string();
    // gethostname need not terminate a truncated name, so the last byte is forced to end it.
    name[sizeof name - 1] = 0;
    return name;
}

bool lookupHost(const char* name, uint32_t* address)
{
    if (!name || !*name)
        return false;
    // A dotted address skips the lookup; otherwise only the first IPv4 result is used, and a
    // request to end the program abandons the lookup.
    if (parseIPv4(name, address))
        return true;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    const NameLookup found = lookUpName(name, std::string(), hints, -1, endRequestHandle());
    if (found.outcome != NameLookup::FOUND || found.addresses.empty())
        return false;
    *address = ntohl(reinterpret_cast<const sockaddr_in*>(&found.addresses[0].address)->sin_addr.s_addr);
    return true;
}

bool parseIPv4(const char* text, uint32_t* address)
{
    in_addr a;
    if (!text || inet_pton(AF_INET, text, &a) != 1)
        return false;
    *address = ntohl(a.s_addr);
    return true;
}

std::string formatIPv4(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 255, (address >> 8) & 255,
                  address & 255);
    return text;
}

} // namespace platform
