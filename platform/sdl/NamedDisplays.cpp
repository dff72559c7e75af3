#include "platform/sdl/NamedDisplays.h"

#include "platform/NameLookup.h"
#include "platform/Patience.h"

#include <SDL.h>
#include <X11/Xauth.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// The display's bound, and its words in the messages.
int answerMs() { return patienceMs(DISPLAY_ANSWER_MS); }
std::string within() { return " within " + std::to_string(answerMs() / 1000) + " s"; }

// How a probe went: `why` is empty when the display answered, and
// `connection` is then the probe's connection, which the caller holds
// until SDL has its own: an X server resets when its last client leaves,
// and one started with -terminate ends.
struct Probe {
    bool stopped = false;
    std::string why;
    int connection = -1;
};

enum Waited { READY, TIMED_OUT, STOPPED };

// Waits until `fd` has one of `events` (or an error, or its end), until
// `until`, or until `stop` turns readable; with `fd` -1, for the time alone.
Waited waitFor(int fd, short events, int stop, Clock::time_point until)
{
    pollfd fds[2] = {{stop, POLLIN, 0}, {fd, events, 0}};
    for (;;) {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        const int ready = ::poll(fds, fd >= 0 ? 2 : 1, int(std::max(0LL, left)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (stop >= 0 && fds[0].revents)
            return STOPPED;
        return ready > 0 ? READY : TIMED_OUT;
    }
}

int milliseconds(Clock::time_point until)
{
    return int(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count()));
}

// A socket connected to the address by `until`, or -1 with the system's
// reason in probe->why, or probe->stopped. A local server whose queue of
// connections is full is waited for, as the X library's own connection
// would wait for it.
int connectTo(const sockaddr* address, socklen_t length, Clock::time_point until, int stop, Probe* probe)
{
    const int s = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        probe->why = std::strerror(errno);
        return -1;
    }
    int error = 0;
    Waited waited = READY;
    for (;;) {
        error = ::connect(s, address, length) == 0 ? 0 : errno;
        if (error != EAGAIN || address->sa_family != AF_UNIX)
            break;
        waited = waitFor(-1, 0, stop, std::min(until, Clock::now() + std::chrono::milliseconds(10)));
        if (waited == STOPPED || Clock::now() >= until) {
            error = waited == STOPPED ? EINTR : ETIMEDOUT;
            break;
        }
    }
    if (error == EINPROGRESS) {
        socklen_t size = sizeof error;
        waited = waitFor(s, POLLOUT, stop, until);
        if (waited != READY)
            error = ETIMEDOUT;
        else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
    }
    probe->stopped = waited == STOPPED;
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

// The size of a whole answer from its first bytes: 0 while they do not
// tell it yet.
using AnswerSize = size_t (*)(const std::string& first);

// Sends the protocol's first request on the connection (`where` names it)
// and waits for the display's whole answer. A part of an answer is no
// answer: the library would wait for the rest for ever. Nor is the
// connection's end (or its reset) before any byte: a server that refuses
// the program says why in an answer, and what closes without a word is
// something in between that found no display behind it (an ssh tunnel
// whose client's X server has ended). The connection is kept in the probe
// when the display answered, else closed. `answer` holds what came (at
// most its first 64 bytes).
Probe answered(int s, const std::string& request, AnswerSize size, const std::string& where,
               Clock::time_point until, int stop, std::string* answer)
{
    Probe probe;
    // A server that closed the connection at once shows in the wait.
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    size_t got = 0;
    answer->clear();
    for (;;) {
        const size_t whole = size(*answer);
        if (whole > 0 && got >= whole) {
            probe.connection = s;
            return probe;
        }
        const Waited waited = waitFor(s, POLLIN, stop, until);
        if (waited == STOPPED) {
            probe.stopped = true;
            break;
        }
        char bytes[4096];
        const ssize_t n = waited == READY ? ::recv(s, bytes, sizeof bytes, MSG_DONTWAIT) : -1;
        const int error = n < 0 && waited == READY ? errno : 0;
        if (n < 0 && waited == READY && (error == EAGAIN || error == EINTR))
            continue;
        if (n > 0) {
            got += size_t(n);
            answer->append(bytes, std::min(size_t(n), size_t(64) - std::min(size_t(64), answer->size())));
            continue;
        }
        if (waited == TIMED_OUT)
            probe.why = where + (got == 0 ? ": it took the connection but gave no answer" + within()
                                          : ": it took the connection but gave only part of an answer" + within());
        else
            probe.why = where + (got == 0 ? ": it closed the connection before answering"
                                          : ": it closed the connection before its answer was whole") +
                        (error ? std::string(" (") + std::strerror(error) + ")" : std::string());
        break;
    }
    ::close(s);
    return probe;
}

// A display name as the X library reads it: [protocol/][host]:number[.screen].
struct XName {
    bool hasProtocol = false;
    std::string protocol, host;
    unsigned long number = 0, screen = 0;
};

bool readXName(const std::string& text, XName* x)
{
    std::string name = text;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        x->hasProtocol = true;
        x->protocol = name.substr(0, slash);
        name.erase(0, slash + 1);
    }
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos)
        return false;
    x->host = name.substr(0, colon);
    const char* digits = name.c_str() + colon + 1;
    char* end = nullptr;
    x->number = std::strtoul(digits, &end, 10);
    if (end == digits || x->number > 65535 - 6000)
        return false;
    if (*end == '.') {
        const char* screen = end + 1;
        x->screen = std::strtoul(screen, &end, 10);
        if (end == screen)
            return false;
    }
    return *end == '\0';
}

// The families of the X authority file's entries.
enum { FAMILY_INTERNET = 0, FAMILY_INTERNET6 = 6 };

// The user's authority file, as the X library finds it (XAUTHORITY, else
// ~/.Xauthority): empty when it can be read (or is not there: the
// connection then carries no cookie), else why the X library would wait
// on it: a FIFO that nothing writes, a device that never ends.
std::string authorityFileProblem()
{
    const char* file = XauFileName();
    if (!file)
        return std::string();
    const int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st = {};
    const bool opened = fd >= 0 && ::fstat(fd, &st) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!opened || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return std::string();
    const char* what = S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISCHR(st.st_mode) ? "a device" : "not a regular file";
    return std::string("its authority file \"") + file + "\" (" +
           (std::getenv("XAUTHORITY") && *std::getenv("XAUTHORITY") ? "XAUTHORITY" : "HOME") + ") is " + what +
           ", on which the X library would wait";
}

// The user's MIT-MAGIC-COOKIE-1 for display `number` on the server at the
// other end of `s`, as the X library looks it up: a server on this machine
// (its socket, or the loopback address) by the machine's name, another by
// its address. Empty when there is none. Sent with the probe's setup, so
// that what checks it (the server, an ssh tunnel) takes the probe as the
// X library's own connection and neither refuses nor reports it.
std::string xCookie(int s, const std::string& number)
{
    int family = FamilyLocal;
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
            family = address == std::string("\x7F\x00\x00\x01", 4) ? FamilyLocal : FAMILY_INTERNET;
    }
    if (family == FamilyLocal) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0)
            return std::string();
        address = host;
    }
    char type[] = "MIT-MAGIC-COOKIE-1";
    char* types[] = {type};
    int typeLengths[] = {int(sizeof type - 1)};
    Xauth* entry = XauGetBestAuthByAddr(unsigned(family), unsigned(address.size()), address.data(),
                                        unsigned(number.size()), number.data(), 1, types, typeLengths);
    const std::string cookie = entry ? std::string(entry->data, entry->data_length) : std::string();
    if (entry)
        XauDisposeAuth(entry);
    return cookie;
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

// The server's answer to the setup: 8 bytes, the last two the length of
// the rest in 4-byte units (little-endian, as asked).
size_t xAnswerSize(const std::string& first)
{
    return first.size() < 8 ? 0 : 8 + 4 * (size_t(uint8_t(first[6])) | size_t(uint8_t(first[7])) << 8);
}

const std::string NOT_AN_X_NAME = "it is not an X display's name ([protocol/][host]:number[.screen])";

// Connects to an X display as the X library does: a local one (no host,
// or "unix") at its socket, first in Linux's abstract namespace, then at
// its file, and, with neither protocol nor host, at the TCP port of this
// machine; another at TCP port 6000 + number of each of the host's
// addresses in turn. The library takes no other protocol for either.
int connectX(const XName& x, Clock::time_point until, int stop, std::string* where, Probe* probe)
{
    const bool remote = (!x.hasProtocol || x.protocol != "unix") && !x.host.empty() && x.host != "unix";
    const bool known = !x.hasProtocol || (remote ? x.protocol == "tcp" || x.protocol == "inet" || x.protocol == "inet6"
                                                 : x.protocol == "unix");
    if (!known) {
        probe->why = NOT_AN_X_NAME + ": the X library knows no protocol \"" + x.protocol + "\" for " +
                     (remote ? "a host" : "a display of this machine");
        return -1;
    }
    int s = -1;
    if (!remote) {
        *where = "/tmp/.X11-unix/X" + std::to_string(x.number);
        Probe abstract;
        s = connectUnix(*where, true, until, stop, &abstract);
        probe->stopped = abstract.stopped;
        if (s < 0 && !probe->stopped)
            s = connectUnix(*where, false, until, stop, probe);
        if (s >= 0 || probe->stopped || x.hasProtocol || !x.host.empty())
            return s;
    }
    std::string host = remote ? x.host : "localhost";
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        hints.ai_family = AF_INET6;
        hints.ai_flags |= AI_NUMERICHOST;
    }
    const std::string port = std::to_string(6000 + x.number);
    const NameLookup found = lookUpName(host, port, hints, milliseconds(until), stop);
    Probe overTcp;
    if (found.outcome == NameLookup::STOPPED)
        overTcp.stopped = true;
    else if (found.outcome == NameLookup::TIMED_OUT)
        overTcp.why = "the name service gave no address" + within();
    else if (found.outcome == NameLookup::FAILED)
        overTcp.why = found.why;
    else
        overTcp.why = std::strerror(ECONNREFUSED);
    for (size_t i = 0; i < found.addresses.size() && s < 0 && !overTcp.stopped; ++i)
        s = connectTo(reinterpret_cast<const sockaddr*>(&found.addresses[i].address), found.addresses[i].length,
                      std::min(until, Clock::now() + std::chrono::milliseconds(CONNECT_MS)), stop, &overTcp);
    probe->stopped = overTcp.stopped;
    // Where the socket was not there either, it is said.
    if (remote || s >= 0) {
        *where = host + ", port " + port;
        probe->why = overTcp.why;
    }
    return s;
}

Probe probeX(const std::string& name, Clock::time_point until, int stop)
{
    Probe probe;
    XName x;
    if (!readXName(name, &x)) {
        probe.why = NOT_AN_X_NAME;
        return probe;
    }
    const std::string authority = authorityFileProblem();
    if (!authority.empty()) {
        probe.why = authority;
        return probe;
    }
    std::string where;
    const int s = connectX(x, until, stop, &where, &probe);
    if (s < 0) {
        if (!probe.stopped && !where.empty())
            probe.why = where + ": " + probe.why;
        return probe;
    }
    std::string answer;
    probe = answered(s, xSetup(xCookie(s, std::to_string(x.number))), xAnswerSize, where, until, stop, &answer);
    // A server that took the program has its screens counted at byte 28;
    // the X library opens none that it lacks.
    if (probe.connection >= 0 && answer.size() > 28 && answer[0] == 1 && x.screen >= uint8_t(answer[28])) {
        ::close(probe.connection);
        probe.connection = -1;
        probe.why = "it has no screen " + std::to_string(x.screen) + " (its screens are 0 to " +
                    std::to_string(int(uint8_t(answer[28])) - 1) + ")";
    }
    return probe;
}

// The compositor's answer to the sync: a message whose second word holds
// its size in the high half (in the machine's byte order).
size_t waylandAnswerSize(const std::string& first)
{
    if (first.size() < 8)
        return 0;
    uint32_t word;
    std::memcpy(&word, first.data() + 4, 4);
    return std::max<size_t>(8, word >> 16);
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
    std::string answer;
    if (s >= 0)
        return answered(s, std::string("\1\0\0\0\0\0\x0C\0\2\0\0\0", 12), waylandAnswerSize, path, until, stop,
                        &answer);
    if (!probe.stopped)
        probe.why = path + ": " + probe.why;
    return probe;
}

// The probes' connections, closed once SDL has its own.
class HeldConnections {
public:
    ~HeldConnections()
    {
        for (int s : held)
            ::close(s);
    }
    void hold(int s) { held.push_back(s); }

private:
    std::vector<int> held;
};

bool isDriver(const std::string& name, const char* driver) { return SDL_strcasecmp(name.c_str(), driver) == 0; }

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
    // The drivers SDL is to try, in its order: the user's own (SDL passes
    // over empty names), else those of the named displays.
    std::vector<std::string> drivers;
    for (size_t at = 0; !chosen.empty() && at <= chosen.size();) {
        const size_t comma = std::min(chosen.find(',', at), chosen.size());
        if (comma > at)
            drivers.push_back(chosen.substr(at, comma - at));
        at = comma + 1;
    }
    if (!chosen.empty() && drivers.empty()) {
        *why = "no window can be made with SDL_VIDEODRIVER=\"" + chosen + "\": it names no video driver";
        return false;
    }
    if (chosen.empty())
        for (const NamedDisplay& d : named)
            drivers.push_back(d.driver);

    // SDL is given one driver at a time, above an SDL_VIDEODRIVER that is
    // set but empty, which it would take as "any driver". A named display
    // is asked first, within DISPLAY_ANSWER_MS: SDL's own connection has no
    // bound. One that does not answer is passed over; once one answers and
    // SDL opens it, those after it are not asked.
    HeldConnections held;
    std::vector<std::pair<const NamedDisplay*, std::string>> reasons;
    std::vector<std::string> tried;
    std::string otherFailure;
    for (const std::string& driver : drivers) {
        if (std::any_of(tried.begin(), tried.end(), [&driver](const std::string& t) { return isDriver(t, driver.c_str()); }))
            continue;
        tried.push_back(driver);
        const NamedDisplay* display = nullptr;
        for (const NamedDisplay& d : named)
            if (isDriver(driver, d.driver))
                display = &d;
        if (display) {
            const Clock::time_point until = Clock::now() + std::chrono::milliseconds(answerMs());
            const Probe probe = std::strcmp(display->driver, "x11") == 0 ? probeX(display->name, until, stop)
                                                                          : probeWayland(display->name, until, stop);
            if (probe.stopped) {
                why->clear();
                return false;
            }
            if (!probe.why.empty()) {
                reasons.emplace_back(display, probe.why);
                continue;
            }
            held.hold(probe.connection);
        }
        if (SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, display ? display->driver : driver.c_str(),
                                    SDL_HINT_OVERRIDE) &&
            SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
        if (display)
            reasons.emplace_back(display, std::string("it refused the program; SDL says: ") + SDL_GetError());
        else
            otherFailure = SDL_GetError();
    }
    why->clear();
    for (size_t i = 0; i < reasons.size(); ++i)
        *why += (i == 0 ? "the display \"" : ", nor the display \"") + reasons[i].first->name + "\" named by " +
                reasons[i].first->variable + (i == 0 ? " cannot be opened (" : " (") + reasons[i].second + ")";
    if (!otherFailure.empty())
        *why += (why->empty() ? "" : "; ") + std::string("no window can be made with SDL_VIDEODRIVER=") + chosen +
                ": " + otherFailure;
    return false;
}

} // namespace platform
