#pragma once
#include <atomic>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// A fresh folder under the system temp dir, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return root; }
    std::string file(const std::string& relative) const { return root + "/" + relative; }
    // Writes bytes to a file below the folder, making parent folders.
    void write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;

private:
    std::string root;
};

// Restores the process's working directory when it goes.
class CwdGuard {
public:
    CwdGuard();
    ~CwdGuard();

private:
    std::string saved;
};

// Whether a loopback port of that kind (SOCK_STREAM, SOCK_DGRAM) can be
// bound now; its number when port is 0 and it could; -1 when not.
int bindable(int type, int port);
// A loopback TCP port that nothing listens on now, for another program to
// listen on; 0 when none was given. It comes from below the ports the
// system hands out by itself (to a bind to port 0, to an outgoing
// connection), so that no other program's socket takes it by chance before
// the program it is meant for binds it; each test program starts looking
// at a place of its own. `usable`, when given, must hold for it as well.
int freePort(const std::function<bool(int)>& usable = nullptr);

// An X display that takes connections and never answers (a hung X server,
// a dead ssh tunnel): a loopback listener, open while the object lives, at
// the port of display number N (6000 + N), for an N whose port was free;
// or `listener`, taken over, a socket listening at display `number`'s port
// of an address of the test's choice. A connection made to it is taken by
// the kernel and waits, unread.
class SilentXDisplay {
public:
    explicit SilentXDisplay(int listener = -1, int number = 0);
    ~SilentXDisplay();
    SilentXDisplay(const SilentXDisplay&) = delete;
    SilentXDisplay& operator=(const SilentXDisplay&) = delete;

    bool listening() const { return fd >= 0; }
    // "127.0.0.1:N", for DISPLAY.
    std::string name() const { return "127.0.0.1:" + std::to_string(number); }
    int port() const { return 6000 + number; }
    // The first connection made to it, once one is made, within `ms`; -1
    // when none was. The caller closes it.
    int takeConnection(int ms);

private:
    int fd = -1;
    int number = 0;
};

// An X display that takes each connection and its setup and answers with
// `answer`, then says nothing more and keeps the connection (a part of an
// answer: a server that hung, or a tunnel that broke, halfway), or closes
// it, or resets it (an ssh tunnel that finds no X server at its far end
// hangs up so). Served on a thread of its own while the object lives; at
// `listener` and `number` as SilentXDisplay has them.
class AnsweringXDisplay {
public:
    enum Then { HOLD, CLOSE, RESET };
    AnsweringXDisplay(const std::string& answer, Then then, int listener = -1, int number = 0);
    ~AnsweringXDisplay();
    AnsweringXDisplay(const AnsweringXDisplay&) = delete;
    AnsweringXDisplay& operator=(const AnsweringXDisplay&) = delete;

    bool listening() const { return silent.listening(); }
    std::string name() const { return silent.name(); }
    int port() const { return silent.port(); }
    // How many setups it has answered.
    int answered() const { return answers.load(); }

private:
    void serve(const std::string& answer, Then then);

    SilentXDisplay silent;
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::thread server;
};

// Collects what the engine writes to the debugger output.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    // The lines that hold `part`, without their line ends.
    std::vector<std::string> holding(const std::string& part) const;
    std::vector<std::string> lines;
};

// Makes every write of this process past `bytes` into a file fail, as a
// full disk or a crash in the middle of a save would cut it; the earlier
// limit comes back when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long savedCurrent, savedMaximum;
    void (*savedSignal)(int);
};

// Holds the lock of a settings file (the flock of "name.lock" beside it)
// as another program holds it in the middle of its write. A lock is one
// open file's, so the engine's own opens in this process meet it too.
class HeldSettingsLock {
public:
    explicit HeldSettingsLock(const std::string& settingsFile);
    ~HeldSettingsLock() { release(); }
    HeldSettingsLock(const HeldSettingsLock&) = delete;
    HeldSettingsLock& operator=(const HeldSettingsLock&) = delete;
    bool held() const { return fd >= 0; }
    void release();

private:
    int fd = -1;
};

// Writes a title's files below dir with CR LF line ends, as titles made on
// Windows have them.
void writeTitle(const TempDir& dir, std::initializer_list<std::pair<std::string, std::string>> files);
// The records of an application with the one episode E of the one scene S
// (a snapshot is written of episodes only).
std::string oneScene();

// A place in a title's script that holds the frame coming to it until the
// test opens it (the engine reads no pipe, so a pipe the test holds cannot
// hold it): the scene's definition takes objects() and stops at code(),
// which leaves "<name>.here" in the scene's folder as it comes there, then
// looks every 2 ms for "<name>.open". A gate opens once.
class TitleGate {
public:
    // Sets the gate up in the scene's folder (made when missing).
    TitleGate(const std::string& sceneFolder, const std::string& name);
    std::string objects() const;
    std::string code() const;
    // Whether the title has come to the gate, waiting for it up to
    // PATIENCE_SECONDS.
    bool reached() const;
    void open() const;

private:
    std::string folder, name, flag;
};

void makeDirs(const std::string& path);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// The names of everything in a folder (files, folders, links), not below
// it; none when the folder is not there.
std::set<std::string> namesIn(const std::string& folder);
// Everything below a folder but folders (a link counts as itself, wherever
// it leads), by its path from there, leaving out the paths in `except`;
// none when the folder is not there.
std::set<std::string> filesBelow(const std::string& folder, const std::set<std::string>& except = {});

// Switches the C library to a locale with a comma as decimal separator
// (built on the fly when the system has none); false when impossible.
bool useCommaDecimalLocale();
void useCLocale();

} // namespace testsupport
