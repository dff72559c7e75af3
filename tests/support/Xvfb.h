#pragma once
// An X server of a test's own (Xvfb) and what the tests of programs in a
// window ask of it. Include it after GoogleTest: Xlib's macros (None, Bool,
// Status) clash with names there. The test program links X11.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

inline bool haveXvfb() { return testsupport::shell("command -v Xvfb >/dev/null 2>&1") == 0; }
inline bool haveXdotool() { return testsupport::shell("command -v xdotool >/dev/null 2>&1") == 0; }

// The abstract socket where an X server at display `number` listens on
// Linux (beside its socket file); its address's length.
inline socklen_t displaySocket(int number, sockaddr_un* a)
{
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    *a = {};
    a->sun_family = AF_UNIX;
    std::memcpy(a->sun_path + 1, path.data(), path.size());
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
}

// An X server of the test's own, ended with the test. Its display number
// is taken with an exclusive lock on a file of that number, held for the
// server's life (by the server too, should the test program end first), so
// that two test servers never share one. The server's own choice
// (-displayfd) is kept apart only by its abstract socket, which servers in
// other network namespaces do not see, and a server that takes a number in
// use removes the other's socket file. Numbers start at 100, away from
// people's own displays; one where a server answers is passed over. When
// none starts, `failure` says why.
//
// The test connects to it (`display`), unless `connect` is false: a server
// with no client resets when its last client leaves, and one started with
// -terminate ends. `arguments` are added to the server's own; what it
// writes to its standard error is kept (log()).
class Xvfb {
public:
    explicit Xvfb(std::vector<std::string> arguments = {}, bool connect = true)
        : more(std::move(arguments)), connecting(connect)
    {
        // A window that is gone (a program that ended) fails the request,
        // not the test program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        // A server that ends while we are connected fails the write, where
        // SIGPIPE would end the whole test program. (libcups ignores
        // SIGPIPE in the same way once it connects; the children that tests
        // start get default dispositions back.)
        signal(SIGPIPE, SIG_IGN);
        int failed = 0;
        for (int number = 100; number < 1100 && name.empty() && failed < 10; ++number) {
            if (!lock(number) || answers(number)) {
                release();
                continue;
            }
            start(number);
            if (name.empty()) {
                release();
                ++failed;
            }
        }
        if (name.empty() && failure.empty())
            failure = "no display number was free";
    }
    ~Xvfb()
    {
        if (display)
            XCloseDisplay(display);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        release();
        if (!logPath.empty())
            unlink(logPath.c_str());
    }

    // What the server has written to its standard error.
    std::string log() const { return logPath.empty() ? std::string() : readFile(logPath); }
    // Whether the server runs (one started with -terminate ends with its
    // last client).
    bool runs()
    {
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid)
            pid = -1;
        return pid > 0;
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // The window shown with that caption (the index-th of them), or 0 when
    // none shows within PATIENCE_SECONDS: a top-level one, or one that a
    // window manager put in a frame of its own.
    Window findWindow(const std::string& caption, int index = 0)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(PATIENCE_SECONDS);
        while (std::chrono::steady_clock::now() < end) {
            std::vector<Window> found;
            collect(DefaultRootWindow(display), caption, 2, &found);
            if (int(found.size()) > index)
                return found[size_t(index)];
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    // The window's title: WM_NAME, or the UTF-8 _NET_WM_NAME that some
    // windows (SDL's message boxes) set alone.
    std::string nameOf(Window w)
    {
        std::string title;
        char* text = nullptr;
        if (XFetchName(display, w, &text) && text)
            title = text;
        if (text)
            XFree(text);
        if (!title.empty())
            return title;
        Atom type;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
                               XInternAtom(display, "UTF8_STRING", False), &type, &format, &items, &left,
                               &data) == Success &&
            data && format == 8)
            title.assign(reinterpret_cast<char*>(data), items);
        if (data)
            XFree(data);
        return title;
    }

    // The shown windows with that caption below `under`, down to depth levels.
    void collect(Window under, const std::string& caption, int depth, std::vector<Window>* found)
    {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, under, &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (nameOf(children[i]) == caption && XGetWindowAttributes(display, children[i], &a) &&
                a.map_state == IsViewable)
                found->push_back(children[i]);
            else if (depth > 1)
                collect(children[i], caption, depth - 1, found);
        }
        if (children)
            XFree(children);
    }

    // What a window's close button does: the window manager asks the window
    // to close with WM_DELETE_WINDOW.
    void clickClose(Window w)
    {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, w, False, NoEventMask, &e);
        XFlush(display);
    }

    // The display's name (":N") once the server takes connections; empty
    // when it did not start.
    std::string name;
    Display* display = nullptr;
    // Why the last start failed: what happened and the end of the server's
    // standard error.
    std::string failure;

private:
    // Whether a server listens at display `number`.
    static bool answers(int number)
    {
        sockaddr_un a;
        const socklen_t size = displaySocket(number, &a);
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool answered = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), size) == 0;
        if (s >= 0)
            close(s);
        return answered;
    }

    // Takes display `number` for this server, false when another has it.
    // The lock files stay (removing one would let two hold its number);
    // every user may read them, which is all flock asks.
    bool lock(int number)
    {
        const std::string file = "/tmp/.quarnel-xvfb-" + std::to_string(number) + ".lock";
        lockFd = open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        return lockFd >= 0 && flock(lockFd, LOCK_EX | LOCK_NB) == 0;
    }
    void release()
    {
        if (lockFd >= 0)
            close(lockFd);
        lockFd = -1;
    }

    void start(int number)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            failure = "no pipe";
            return;
        }
        char log[] = "/tmp/quarnel-xvfb-XXXXXX";
        int logFd = mkstemp(log);
        const std::string told = ":" + std::to_string(number), fd = std::to_string(fds[1]);
        std::vector<std::string> words = {"Xvfb", told, "-displayfd", fd, "-screen", "0", "1280x1024x24",
                                          "-nolisten", "tcp"};
        words.insert(words.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(&w[0]);
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            testsupport::defaultSignalsInChild();
            close(fds[0]);
            fcntl(lockFd, F_SETFD, 0);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(logFd >= 0 ? logFd : null, 2);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number once it takes connections,
        // and then a line end, in a write of its own: it ends when that
        // write fails, so the pipe is read to the line's end.
        std::string text;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (pid > 0 && c != '\n' && text.size() < 16 && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1)
            text += c;
        if (c == '\n')
            name = ":" + std::to_string(std::atoi(text.c_str()));
        close(fds[0]);
        display = name.empty() || !connecting ? nullptr : XOpenDisplay(name.c_str());
        if (!display && (connecting || name.empty())) {
            failure = name.empty() ? "Xvfb told no display" : "display " + name + " could not be opened";
            if (pid > 0) {
                kill(pid, SIGTERM);
                int status = 0;
                waitpid(pid, &status, 0);
                if (WIFEXITED(status))
                    failure += ", Xvfb exited with " + std::to_string(WEXITSTATUS(status));
            }
            pid = -1;
            name.clear();
            if (logFd >= 0) {
                char tail[400] = {};
                off_t end = lseek(logFd, 0, SEEK_END);
                ssize_t got = pread(logFd, tail, sizeof tail - 1, end > off_t(sizeof tail - 1) ? end - off_t(sizeof tail - 1) : 0);
                if (got > 0)
                    failure += ": " + std::string(tail, size_t(got));
            }
        }
        if (logFd >= 0)
            close(logFd);
        if (name.empty())
            unlink(log);
        else
            logPath = log;
    }

    std::vector<std::string> more;
    bool connecting;
    std::string logPath;
    pid_t pid = -1;
    int lockFd = -1;
};

} // namespace testsupport
