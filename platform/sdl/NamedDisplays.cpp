#include "platform/sdl/NamedDisplays.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// A display that the environment names.
struct NamedDisplay {
    const char* variable; // "DISPLAY" or "WAYLAND_DISPLAY"
    std::string name;     // its value
    const char* driver;   // SDL's video driver that opens it: "x11" or "wayland"
};

// The displays named, X first (SDL's own order); none when neither
// variable is set or both are empty.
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

// How long one address of a display across the network may take to take
// the connection, within the display's DISPLAY_ANSWER_MS.
const int CONNECT_MS = 2000;

// How a probe went: `why` is empty when the display answered.
struct Probe {
    bool stopped = false;
    std::string why;
};

enum Waited { READY, TIMED_OUT, STOPPED };

// Waits until `fd` has one of `events` (or an error, or its end), until
// `until`, or until `stop` turns readable.
Waited waitFor(int fd, short events, int stop, Clock::time_point until)
{
    pollfd fds[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
    for (;;) {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        const int ready = ::poll(fds, stop >= 0 ? 2 : 1, int(std::max(0LL, left)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (stop >= 0 && fds[1].revents)
            return STOPPED;
        return ready > 0 ? READY : TIMED_OUT;
    }
}

// A socket connected to the address by `until`, or -1 with the system's
// reason in probe->why, or probe->stopped.
int connectTo(const sockaddr* address, socklen_t length, Clock::time_point until, int stop, Probe* probe)
{
    const int s = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        probe->why = std::strerror(errno);
        return -1;
    }
    int error = ::connect(s, address, length) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        socklen_t size = sizeof error;
        const Waited waited = waitFor(s, POLLOUT, stop, until);
        if (waited != READY)
            error = ETIMEDOUT;
        else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        probe->stopped = waited == STOPPED;
    }
    if (error == 0)
        return s;
    ::close(s);
    if (!probe->stopped)
        probe->why = std::strerror(error);
    return -1;
}

int connectUnix(const std::string& path, bool abstract, Clock::time_point until, int stop, Probe* probe)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) {
        probe->why = std::strerror(ENAMETOOLONG);
        return -1;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return connectTo(reinterpret_cast<const sockaddr*>(&address), length, until, stop, probe);
}

// Sends the protocol's first request on the connection (`where` names it)
// and waits for the display's answer: any bytes, or the connection's end
// (a server that refuses the program answers too). Closes the socket.
Probe answered(int s, const std::string& request, const std::string& where, Clock::time_point until, int stop)
{
    // A server that closed the connection at once shows in the wait.
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    const Waited waited = waitFor(s, POLLIN, stop, until);
    ::close(s);
    Probe probe;
    probe.stopped = waited == STOPPED;
    if (waited == TIMED_OUT)
        probe.why = where + ": it took the connection but gave no answer within " +
                    std::to_string(DISPLAY_ANSWER_MS / 1000) + " s";
    return probe;
}

// The families of the X authority file's entries.
enum { FAMILY_INTERNET = 0, FAMILY_INTERNET6 = 6, FAMILY_LOCAL = 256, FAMILY_WILD = 65535 };

// The user's MIT-MAGIC-COOKIE-1 for display `number` on the server at the
// other end of `s`, looked up in the authority file (XAUTHORITY, else
// ~/.Xauthority) as the X library looks it up: a server on this machine
// (its socket, or a loopback address) by the machine's name, another by
// its address. Empty when there is none. Sent with the probe's setup, so
// that what checks it (the server, an ssh tunnel) takes the probe as the
// X library's own connection and neither refuses nor reports it.
std::string xCookie(int s, const std::string& number)
{
    int family = FAMILY_LOCAL;
    std::string address;
    sockaddr_storage peer = {};
    socklen_t size = sizeof peer;
    if (::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
        if (peer.ss_family == AF_INET6) {
            const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
            if (IN6_IS_ADDR_V4MAPPED(&a))
                address.assign(reinterpret_cast<const char*>(a.s6_addr) + 12, 4);
            else if (!IN6_IS_ADDR_LOOPBACK(&a))
                family = FAMILY_INTERNET6, address.assign(reinterpret_cast<const char*>(a.s6_addr), 16);
        } else if (peer.ss_family == AF_INET) {
            address.assign(reinterpret_cast<const char*>(&reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr), 4);
        }
        if (address.size() == 4)
            family = address == std::string("\x7F\x00\x00\x01", 4) ? FAMILY_LOCAL : FAMILY_INTERNET;
    }
    if (family == FAMILY_LOCAL) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0)
            return std::string();
        address = host;
    }

    const char* named = std::getenv("XAUTHORITY");
    const char* home = std::getenv("HOME");
    const std::string file = named && *named ? named : home && *home ? std::string(home) + "/.Xauthority" : "";
    // An authority file holds entries of some 50 bytes each; what lies past
    // a megabyte is not read.
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    char chunk[4096];
    while (in && bytes.size() < (1u << 20)) {
        in.read(chunk, sizeof chunk);
        bytes.append(chunk, size_t(in.gcount()));
    }
    // Each entry: its family, then address, number, name and data, each a
    // length and that many bytes; all numbers big-endian.
    size_t at = 0;
    auto number16 = [&bytes, &at](size_t* value) {
        if (bytes.size() - at < 2)
            return false;
        *value = size_t(uint8_t(bytes[at])) << 8 | uint8_t(bytes[at + 1]);
        at += 2;
        return true;
    };
    auto field = [&](std::string* out) {
        size_t length = 0;
        if (!number16(&length) || bytes.size() - at < length)
            return false;
        out->assign(bytes, at, length);
        at += length;
        return true;
    };
    size_t entryFamily = 0;
    std::string entryAddress, entryNumber, name, data;
    while (number16(&entryFamily) && field(&entryAddress) && field(&entryNumber) && field(&name) && field(&data))
        if ((entryFamily == FAMILY_WILD || (int(entryFamily) == family && entryAddress == address)) &&
            (entryNumber.empty() || entryNumber == number) && name == "MIT-MAGIC-COOKIE-1")
            return data;
    return std::string();
}

// The X connection setup, little-endian, protocol 11.0, with the cookie.
std::string xSetup(const std::string& cookie)
{
    const std::string name = cookie.empty() ? "" : "MIT-MAGIC-COOKIE-1";
    auto padded = [](std::string s) {
        s.resize((s.size() + 3) / 4 * 4, '\0');
        return s;
    };
    const std::string head = {'l', 0, 11, 0, 0, 0, char(name.size()), char(name.size() >> 8),
                              char(cookie.size()), char(cookie.size() >> 8), 0, 0};
    return head + padded(name) + padded(cookie);
}

// An X display: [protocol/][host]:number[.screen], as the X libraries
// read it; a local one ("", "unix") at its socket, which Linux offers in
// the abstract namespace as well; a remote one at TCP port 6000 + number,
// each of the host's addresses in turn.
Probe probeX(const std::string& name, Clock::time_point until, int stop)
{
    Probe probe;
    const size_t colon = name.rfind(':');
    const char* digits = colon == std::string::npos ? nullptr : name.c_str() + colon + 1;
    char* end = nullptr;
    const unsigned long number = digits ? std::strtoul(digits, &end, 10) : 0;
    if (!digits || end == digits || (*end && *end != '.') || number > 65535 - 6000) {
        probe.why = "it is not an X display's name ([host]:number[.screen])";
        return probe;
    }
    std::string host = name.substr(0, colon);
    std::string protocol;
    const size_t slash = host.rfind('/');
    if (slash != std::string::npos) {
        protocol = host.substr(0, slash);
        host.erase(0, slash + 1);
    }
    int s = -1;
    std::string where;
    if (host.empty() || host == "unix" || protocol == "unix") {
        where = "/tmp/.X11-unix/X" + std::to_string(number);
        s = connectUnix(where, false, until, stop, &probe);
        if (s < 0 && !probe.stopped) {
            Probe abstract;
            s = connectUnix(where, true, until, stop, &abstract);
            probe.stopped = abstract.stopped;
        }
    } else {
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        where = host + ", port " + std::to_string(6000 + number);
        addrinfo hints = {};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int looked = ::getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found);
        if (looked != 0)
            probe.why = ::gai_strerror(looked);
        else
            probe.why = std::strerror(ECONNREFUSED);
        for (addrinfo* a = found; a && s < 0 && !probe.stopped; a = a->ai_next)
            s = connectTo(a->ai_addr, a->ai_addrlen, std::min(until, Clock::now() + std::chrono::milliseconds(CONNECT_MS)),
                          stop, &probe);
        if (found)
            ::freeaddrinfo(found);
    }
    if (s >= 0)
        return answered(s, xSetup(xCookie(s, std::to_string(number))), where, until, stop);
    probe.why = where + ": " + probe.why;
    return probe;
}

// A Wayland display: a socket, named by its path or below XDG_RUNTIME_DIR.
// The request is wl_display's sync, whose callback the compositor calls.
Probe probeWayland(const std::string& name, Clock::time_point until, int stop)
{
    Probe probe;
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (name[0] != '/' && (!folder || folder[0] != '/')) {
        probe.why = "XDG_RUNTIME_DIR, the folder of its socket, is not set";
        return probe;
    }
    const std::string path = name[0] == '/' ? name : std::string(folder) + "/" + name;
    const int s = connectUnix(path, false, until, stop, &probe);
    if (s >= 0)
        return answered(s, std::string("\1\0\0\0\0\0\x0C\0\2\0\0\0", 12), path, until, stop);
    if (!probe.stopped)
        probe.why = path + ": " + probe.why;
    return probe;
}

} // namespace

bool startVideoOnNamedDisplays(std::string* why, int stop)
{
    const char* value = std::getenv("SDL_VIDEODRIVER");
    const std::string chosen = value ? value : "";
    const std::vector<NamedDisplay> named = namedDisplays();
    if (chosen.empty() && named.empty()) {
        *why = "no window can be made: neither DISPLAY nor WAYLAND_DISPLAY names a display";
        return false;
    }
    // SDL's list of drivers, which it tries in order: the user's own, else
    // those of the named displays.
    std::vector<std::string> drivers;
    for (size_t at = 0; !chosen.empty() && at <= chosen.size();) {
        const size_t comma = std::min(chosen.find(',', at), chosen.size());
        drivers.push_back(chosen.substr(at, comma - at));
        at = comma + 1;
    }
    auto isDriver = [](const char* driver) {
        return [driver](const std::string& d) { return SDL_strcasecmp(d.c_str(), driver) == 0; };
    };
    // Each named display that SDL would connect to is asked first, and the
    // driver of one that does not answer is taken off the list: SDL's own
    // connection has no bound.
    std::vector<const NamedDisplay*> asked;
    std::vector<std::string> reasons;
    for (const NamedDisplay& d : named) {
        if (!chosen.empty() && std::none_of(drivers.begin(), drivers.end(), isDriver(d.driver)))
            continue;
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(DISPLAY_ANSWER_MS);
        const Probe probe = std::strcmp(d.driver, "x11") == 0 ? probeX(d.name, until, stop)
                                                              : probeWayland(d.name, until, stop);
        if (probe.stopped) {
            why->clear();
            return false;
        }
        asked.push_back(&d);
        reasons.push_back(probe.why);
        if (chosen.empty() && probe.why.empty())
            drivers.push_back(d.driver);
        if (!chosen.empty() && !probe.why.empty())
            drivers.erase(std::remove_if(drivers.begin(), drivers.end(), isDriver(d.driver)), drivers.end());
    }
    std::string list;
    for (const std::string& d : drivers)
        list += (list.empty() ? "" : ",") + d;
    // Above an SDL_VIDEODRIVER that is set but empty, which SDL would
    // take as "any driver".
    if (!list.empty() && SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, list.c_str(), SDL_HINT_OVERRIDE) &&
        SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    if (!list.empty() && !chosen.empty()) {
        *why = "no window can be made with SDL_VIDEODRIVER=" + chosen + ": " + SDL_GetError();
        return false;
    }
    why->clear();
    for (size_t i = 0; i < asked.size(); ++i) {
        const std::string reason =
            reasons[i].empty() ? std::string("it refused the program; SDL says: ") + SDL_GetError() : reasons[i];
        *why += (i == 0 ? "the display \"" : ", nor the display \"") + asked[i]->name + "\" named by " +
                asked[i]->variable + (i == 0 ? " cannot be opened (" : " (") + reason + ")";
    }
    return false;
}

} // namespace platform
