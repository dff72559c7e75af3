#include "platform/sdl/NamedDisplays.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// How long a display across the network may take to take a connection.
const int TCP_ANSWER_MS = 2000;

std::string connectUnix(const std::string& path, bool abstract)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path)
        return path + ": " + std::strerror(ENAMETOOLONG);
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return path + ": " + std::strerror(errno);
    const int connected = ::connect(s, reinterpret_cast<sockaddr*>(&address), length);
    const int error = errno;
    ::close(s);
    return connected == 0 ? std::string() : path + ": " + std::strerror(error);
}

// A connection to the host's port, each of its addresses in turn, each
// given TCP_ANSWER_MS.
std::string connectTcp(const std::string& host, int port)
{
    const std::string where = host + ", port " + std::to_string(port);
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int looked = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (looked != 0)
        return where + ": " + ::gai_strerror(looked);
    std::string why = where + ": " + std::strerror(ECONNREFUSED);
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0)
            continue;
        int error = ::connect(s, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            pollfd wait = {s, POLLOUT, 0};
            socklen_t size = sizeof error;
            if (::poll(&wait, 1, TCP_ANSWER_MS) != 1)
                error = ETIMEDOUT;
            else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        }
        ::close(s);
        if (error == 0) {
            why.clear();
            break;
        }
        why = where + ": " + std::strerror(error);
    }
    ::freeaddrinfo(found);
    return why;
}

// An X display: [protocol/][host]:number[.screen], as the X libraries
// read it; a local one ("", "unix") at its socket, which Linux offers in
// the abstract namespace as well.
std::string whyX(const std::string& name)
{
    const size_t colon = name.rfind(':');
    const char* digits = colon == std::string::npos ? nullptr : name.c_str() + colon + 1;
    char* end = nullptr;
    const unsigned long number = digits ? std::strtoul(digits, &end, 10) : 0;
    if (!digits || end == digits || (*end && *end != '.') || number > 65535 - 6000)
        return "it is not an X display's name ([host]:number[.screen])";
    std::string host = name.substr(0, colon);
    std::string protocol;
    const size_t slash = host.rfind('/');
    if (slash != std::string::npos) {
        protocol = host.substr(0, slash);
        host.erase(0, slash + 1);
    }
    if (host.empty() || host == "unix" || protocol == "unix") {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string why = connectUnix(socket, false);
        return why.empty() || connectUnix(socket, true).empty() ? std::string() : why;
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return connectTcp(host, int(6000 + number));
}

// A Wayland display: a socket, named by its path or below XDG_RUNTIME_DIR.
std::string whyWayland(const std::string& name)
{
    if (name[0] == '/')
        return connectUnix(name, false);
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (!folder || folder[0] != '/')
        return "XDG_RUNTIME_DIR, the folder of its socket, is not set";
    return connectUnix(std::string(folder) + "/" + name, false);
}

} // namespace

std::vector<NamedDisplay> namedDisplays()
{
    std::vector<NamedDisplay> named;
    for (const NamedDisplay& d : {NamedDisplay{"DISPLAY", std::string(), "x11"},
                                  NamedDisplay{"WAYLAND_DISPLAY", std::string(), "wayland"}}) {
        const char* value = std::getenv(d.variable);
        if (value && *value)
            named.push_back(NamedDisplay{d.variable, value, d.driver});
    }
    return named;
}

std::string whyUnreachable(const NamedDisplay& display)
{
    return std::strcmp(display.driver, "x11") == 0 ? whyX(display.name) : whyWayland(display.name);
}

} // namespace platform
