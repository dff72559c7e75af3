/*
 * Gives tests throwaway folders, file and directory helpers, a held settings lock, a file size
 * limit, locale switching, loopback ports and fake X displays, each kept for the life of its
 * object. TempDir::write builds on makeDirs and writeFile, and TitleGate speaks to a title's
 * script only through files in the scene's folder: the script leaves "<name>.here", and open()
 * writes "<name>.open". freePort picks candidates and tests each with bindable. AnsweringXDisplay
 * wraps a SilentXDisplay and serves it on a thread of its own, which checks the atomic stop flag
 * every 20 ms so that the destructor can join it.
 */
#include "support/TestSupport.h"
#include "support/ChildProgram.h"

#include "platform/Debug.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <csignal>
#include <arpa/inet.h>
#include <ftw.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <stdexcept>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp rewrites the six X's in place, so it
    // needs a writable NUL-ended buffer, hence the vector.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/quarnel-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    root = buf.data();
}

static int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

TempDir::~TempDir()
{
    // FTW_DEPTH visits a folder after its contents, so it is empty by the time remove reaches it;
    // FTW_PHYS removes links themselves instead of following them.
    nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void TempDir::write(const std::string& relative, const std::string& bytes) const
{
    std::string path = file(relative);
    // file() always puts a slash after root, so rfind finds one: "a/b.txt" makes root/a.
    size_t slash = path.rfind('/');
    makeDirs(path.substr(0, slash));
    writeFile(path, bytes);
}

std::string TempDir::read(const std::string& relative) const { return readFile(file(relative)); }

HeldSettingsLock::HeldSettingsLock(const std::string& settingsFile)
{
    const int file = open((settingsFile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // The kept descriptor is what holds the lock, and LOCK_EX waits until it is free; on any
    // failure fd stays -1 and held() is false.
    if (file >= 0 && flock(file, LOCK_EX) == 0)
        fd = file;
    else if (file >= 0)
        close(file);
}

void HeldSettingsLock::release()
{
    if (fd >= 0)
        close(fd);
    // With fd at -1, a second call, the destructor's included, closes nothing.
    fd = -1;
}

FileSizeLimit::FileSizeLimit(unsigned long bytes)
{
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    savedCurrent = old.rlim_cur;
    savedMaximum = old.rlim_max;
    // A write past the limit then fails with EFBIG instead of ending the process.
    savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops; the hard limit is kept, so the destructor can raise the soft one
    // back.
    struct rlimit limit = {rlim_t(bytes), old.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit old = {rlim_t(savedCurrent), rlim_t(savedMaximum)};
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, savedSignal);
}

void writeTitle(const TempDir& dir, std::initializer_list<std::pair<std::string, std::string>> files)
{
    for (const auto& f : files) {
        std::string text;
        // Each LF becomes CR LF, so text that already has "\r\n" ends up with "\r\r\n".
        for (char c : f.second)
            text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        dir.write(f.first, text);
    }
}

std::string oneScene()
{
    return "OBJECT=GAME\nGAME:TYPE=APPLICATION\nGAME:EPISODES=E\nOBJECT=E\nE:TYPE=EPISODE\nE:SCENES=S\n"
           "OBJECT=S\nS:TYPE=SCENE\nS:PATH=\\S\n";
}

// The script copies "<name>.gate" to say it has come, and "<name>.open"
// once it may go on: COPYFILE answers whether the source is there and says
// nothing when it is not.
TitleGate::TitleGate(const std::string& sceneFolder, const std::string& gateName)
    : folder(sceneFolder), name(gateName), flag("GATE_" + gateName)
{
    // A gate named "wait" gets the flag GATE_WAIT.
    for (char& c : flag)
        c = char(std::toupper((unsigned char)c));
    makeDirs(folder);
    // The ".gate" file is what the script copies to ".here"; without it reached() would wait in
    // vain.
    writeFile(folder + "/" + name + ".gate", "gate");
}

std::string TitleGate::objects() const
{
    return "OBJECT=" + flag + "\n" + flag + ":TYPE=BOOL\n" + flag + ":VALUE=FALSE\n";
}

std::string TitleGate::code() const
{
    // The first COPYFILE leaves "<name>.here"; the loop then waits 2 ms at a time and sets the
    // flag to whether "<name>.open" could be copied, which ends it once open() has written that
    // file.
    return "SYSTEM^COPYFILE(\"" + name + ".gate\",\"" + name + ".here\");@WHILE(" + flag + ",\"_\",FALSE,{SYSTEM^DELAY(2);" +
           flag + "^SET(SYSTEM^COPYFILE(\"" + name + ".open\",\"" + name + ".went\"));});";
}

bool TitleGate::reached() const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(PATIENCE_SECONDS);
    // Checks every 2 ms until the deadline.
    while (access((folder + "/" + name + ".here").c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        usleep(2000);
    }
    return true;
}

void TitleGate::open() const { writeFile(folder + "/" + name + ".open", "open"); }

void makeDirs(const std::string& path)
{
    // Makes each prefix that ends before a slash, then the whole path, ignoring errors such as a
    // folder that exists: "a/b/c" makes "a", "a/b" and "a/b/c". Starting at 1 keeps a leading "/"
    // from giving an empty name.
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
}

std::string readFile(const std::string& path)
{
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A missing file reads as an empty string, the same as an empty file.
    if (!f)
        return out;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.append(chunk, n);
    std::fclose(f);
    return out;
}

std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code failed;
    // The error_code form turns a missing folder into an empty set instead of an exception; an
    // error part way through keeps what was collected.
    for (std::filesystem::directory_iterator entry(folder, failed), end; !failed && entry != end;
         entry.increment(failed))
        names.insert(entry->path().filename().string());
    return names;
}

std::set<std::string> filesBelow(const std::string& folder, const std::set<std::string>& except)
{
    std::set<std::string> names;
    std::error_code failed;
    for (std::filesystem::recursive_directory_iterator entry(folder, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        const std::string name = entry->path().lexically_relative(folder).string();
        // is_symlink comes first because is_directory follows links, so a link to a folder counts
        // as a file.
        if ((entry->is_symlink() || !entry->is_directory()) && !except.count(name))
            names.insert(name);
    }
    return names;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

CwdGuard::CwdGuard()
{
    char* cwd = getcwd(nullptr, 0);
    // getcwd with a null buffer allocates one, freed below; "/" stands in when it fails.
    saved = cwd ? cwd : "/";
    std::free(cwd);
}

CwdGuard::~CwdGuard()
{
    if (chdir(saved.c_str()) != 0)
        std::perror("chdir");
}

static void collect(const char* text, void* context)
{
    static_cast<DebugCapture*>(context)->lines.push_back(text);
}

DebugCapture::DebugCapture() { platform::setDebugSink(collect, this); }
DebugCapture::~DebugCapture() { platform::setDebugSink(nullptr, nullptr); }

std::vector<std::string> DebugCapture::holding(const std::string& part) const
{
    std::vector<std::string> found;
    for (std::string line : lines)
        if (line.find(part) != std::string::npos) {
            // Trailing CR and LF are cut from the copy only; lines keeps them.
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            found.push_back(line);
        }
    return found;
}

bool useCommaDecimalLocale()
{
    // An installed locale is used when there is one; setlocale gives null for any that is absent.
    static const char* names[] = {"pl_PL.UTF-8", "pl_PL.utf8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};
    for (const char* n : names)
        if (std::setlocale(LC_ALL, n))
            return true;
    // The compiled locale is built once for each process. When localedef fails, dir stays set, so
    // later calls skip the build and fail at setlocale.
    static std::string dir;
    if (dir.empty()) {
        char templ[] = "/tmp/quarnel-locale-XXXXXX";
        if (!mkdtemp(templ))
            return false;
        dir = templ;
        // The compiled locale is this test program's own: it goes when the
        // program ends.
        std::atexit([] { std::filesystem::remove_all(dir); });
        std::string cmd = "localedef -i pl_PL -f UTF-8 " + dir + "/pl_PL.UTF-8 >/dev/null 2>&1";
        if (testsupport::shell(cmd) != 0)
            return false;
    }
    // LOCPATH makes setlocale look in dir for the compiled locale.
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr;
}

void useCLocale()
{
    std::setlocale(LC_ALL, "C");
    // Without LOCPATH, later lookups go back to the system's locales.
    unsetenv("LOCPATH");
}

int bindable(int type, int port)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    socklen_t size = sizeof a;
    int found = -1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        found = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return found;
}

int freePort(const std::function<bool(int)>& usable)
{
    int first = 32768; // of the ports the system hands out by itself
    std::FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r");
    if (range) {
        if (std::fscanf(range, "%d", &first) != 1)
            first = 32768;
        std::fclose(range);
    }
    // With first at 32768, low is 16384, the span 16384 and the tries at most 5461; a span under
    // 1000 (first below 11000) skips straight to the system's choices.
    const int low = std::max(10000, first - 16384);
    // Three apart: a port taken with the next (a SIP port and its TLS
    // port) is not given again at the next call.
    static std::atomic<unsigned> next{unsigned(::getpid()) * 2654435761u};
    for (int tries = 0; first - low >= 1000 && tries < (first - low) / 3; ++tries) {
        const int port = low + int(next.fetch_add(3) % unsigned(first - low));
        if (bindable(SOCK_STREAM, port) == port && (!usable || usable(port)))
            return port;
    }
    for (int tries = 0; tries < 100; ++tries) {
        const int port = bindable(SOCK_STREAM, 0);
        if (port > 0 && (!usable || usable(port)))
            return port;
    }
    return 0;
}

SilentXDisplay::SilentXDisplay(int listener, int given) : fd(listener), number(given)
{
    // Tests that run at once start from different numbers.
    const int first = 100 + int(::getpid() % 1000);
    // A listener that was passed in leaves fd at 0 or more, so the loop never runs.
    for (int n = first; n < first + 1000 && fd < 0; ++n) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(6000 + n));
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 64) == 0) {
            number = n;
        } else if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

SilentXDisplay::~SilentXDisplay()
{
    if (fd >= 0)
        ::close(fd);
}

int SilentXDisplay::takeConnection(int ms)
{
    pollfd waiting = {fd, POLLIN, 0};
    // Both a timeout and a poll error give -1.
    if (fd < 0 || ::poll(&waiting, 1, ms) != 1)
        return -1;
    return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
}

AnsweringXDisplay::AnsweringXDisplay(const std::string& answer, Then then, int listener, int number)
    : silent(listener, number)
{
    if (silent.listening())
        server = std::thread([this, answer, then] { serve(answer, then); });
}

AnsweringXDisplay::~AnsweringXDisplay()
{
    // serve sees stop within one 20 ms wait, so join returns.
    stop = true;
    if (server.joinable())
        server.join();
}

void AnsweringXDisplay::serve(const std::string& answer, Then then)
{
    std::vector<int> kept;
    while (!stop) {
        const int c = silent.takeConnection(20);
        if (c < 0)
            continue;
        // The setup: 12 bytes, then the cookie's name and data, each padded
        // to four bytes, their lengths at bytes 6 and 8 (little-endian).
        std::string setup;
        auto whole = [&setup] {
            if (setup.size() < 12)
                return false;
            auto padded = [&setup](size_t at) {
                // The 16-bit little-endian length at `at`, rounded up to a multiple of four: 18
                // gives 20.
                return ((size_t(uint8_t(setup[at])) | size_t(uint8_t(setup[at + 1])) << 8) + 3) & ~size_t(3);
            };
            // With a name of 18 bytes and data of 16, the setup is whole at 12 + 20 + 16 = 48
            // bytes.
            return setup.size() >= 12 + padded(6) + padded(8);
        };
        char bytes[256];
        pollfd p = {c, POLLIN, 0};
        while (!stop && !whole() && ::poll(&p, 1, 20) >= 0) {
            // revents of zero means poll timed out, and n = -1 then appends nothing; when revents
            // is set, an n of 0 or less means the peer closed or recv failed.
            const ssize_t n = p.revents ? ::recv(c, bytes, sizeof bytes, 0) : -1;
            if (p.revents && n <= 0)
                break;
            if (n > 0)
                setup.append(bytes, size_t(n));
        }
        // An empty answer counts as answered without a send; MSG_NOSIGNAL turns a closed peer into
        // an error instead of SIGPIPE.
        if (whole() && (answer.empty() || ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL) > 0))
            ++answers;
        if (then == RESET) {
            // Linger on with a zero timeout makes close send a reset in place of an orderly end.
            const linger now = {1, 0};
            ::setsockopt(c, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
        if (then == HOLD)
            kept.push_back(c);
        else
            ::close(c);
    }
    // Held connections are closed only when serving ends.
    for (int c : kept)
        ::close(c);
}

} // namespace testsupport
