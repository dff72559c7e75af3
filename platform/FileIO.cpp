#include "platform/FileIO.h"

#include "platform/Cp1250.h"
#include "platform/Drives.h"
#include "platform/Profile.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Settings changes that wait are written before a file is used
// (writeWaitingProfiles); what the caller reads of errno stays its own.
void settingsFirst()
{
    const int saved = errno;
    writeWaitingProfiles();
    errno = saved;
}

// ---- text mode ----------------------------------------------------------

// A text-mode file: a descriptor with its own position (a byte offset on
// disk) and a window of raw bytes read ahead, so that the byte-at-a-time
// reads of an unbuffered stream cost no system call each.
struct TextFile {
    int fd;
    bool append;
    off_t pos = 0;
    std::vector<char> ahead;
    off_t aheadStart = 0;
    size_t aheadLen = 0;
    explicit TextFile(int f, bool a) : fd(f), append(a) {}

    // The raw byte at `at`, or -1 at the end of the file.
    int byteAt(off_t at)
    {
        if (at < aheadStart || at >= aheadStart + off_t(aheadLen)) {
            if (ahead.empty())
                ahead.resize(65536);
            ssize_t n;
            do
                n = pread(fd, ahead.data(), ahead.size(), at);
            while (n < 0 && errno == EINTR);
            aheadStart = at;
            aheadLen = n > 0 ? size_t(n) : 0;
            if (aheadLen == 0)
                return -1;
        }
        return (unsigned char)ahead[size_t(at - aheadStart)];
    }
};

ssize_t textRead(void* cookie, char* out, size_t n)
{
    TextFile* f = static_cast<TextFile*>(cookie);
    size_t done = 0;
    while (done < n) {
        int c = f->byteAt(f->pos);
        if (c < 0 || c == 0x1A)
            break;
        if (c == '\r' && f->byteAt(f->pos + 1) == '\n') {
            out[done++] = '\n';
            f->pos += 2;
            continue;
        }
        out[done++] = char(c);
        f->pos += 1;
    }
    return ssize_t(done);
}

ssize_t textWrite(void* cookie, const char* in, size_t n)
{
    TextFile* f = static_cast<TextFile*>(cookie);
    std::string raw;
    raw.reserve(n + n / 8);
    for (size_t i = 0; i < n; ++i) {
        if (in[i] == '\n')
            raw += '\r';
        raw += in[i];
    }
    f->aheadLen = 0;
    if (f->append) {
        struct stat st;
        if (fstat(f->fd, &st) == 0)
            f->pos = st.st_size;
    }
    size_t written = 0;
    while (written < raw.size()) {
        ssize_t w = pwrite(f->fd, raw.data() + written, raw.size() - written, f->pos + off_t(written));
        if (w < 0 && errno == EINTR)
            continue;
        // A failed write is 0 with errno set, never a negative count: the C
        // library would take one for a huge count and read past the
        // caller's bytes (fopencookie(3)).
        if (w == 0)
            errno = ENOSPC;
        if (w <= 0)
            return 0;
        written += size_t(w);
    }
    f->pos += off_t(written);
    return ssize_t(n);
}

int textSeek(void* cookie, off64_t* offset, int whence)
{
    TextFile* f = static_cast<TextFile*>(cookie);
    off64_t base;
    if (whence == SEEK_SET) {
        base = 0;
    } else if (whence == SEEK_CUR) {
        base = f->pos;
    } else if (whence == SEEK_END) {
        struct stat st;
        if (fstat(f->fd, &st) != 0)
            return -1;
        base = st.st_size;
    } else {
        errno = EINVAL;
        return -1;
    }
    off64_t target = base + *offset;
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    f->pos = off_t(target);
    *offset = target;
    return 0;
}

int textClose(void* cookie)
{
    TextFile* f = static_cast<TextFile*>(cookie);
    int r = close(f->fd);
    delete f;
    return r;
}

struct Mode {
    char kind = 0; // 'r', 'w' or 'a'
    bool update = false;
    bool binary = false;
};

bool parseMode(const char* text, Mode& m)
{
    if (!text || (text[0] != 'r' && text[0] != 'w' && text[0] != 'a'))
        return false;
    m.kind = text[0];
    for (const char* p = text + 1; *p; ++p) {
        if (*p == '+')
            m.update = true;
        else if (*p == 'b')
            m.binary = true;
        else if (*p == 't')
            m.binary = false;
    }
    return true;
}

// ---- directory search ---------------------------------------------------

// Windows name matching, on names and patterns in upper case: "*.*" takes
// every name, and a pattern ending in ".*" also takes the name without it.
bool wildcardMatch(const std::string& upperPattern, const std::string& upperName)
{
    if (upperPattern == "*.*" || wildcardFits(upperPattern.c_str(), upperName.c_str()))
        return true;
    size_t n = upperPattern.size();
    return n >= 2 && upperPattern.compare(n - 2, 2, ".*") == 0 && upperName.find('.') == std::string::npos &&
           wildcardFits(upperPattern.substr(0, n - 2).c_str(), upperName.c_str());
}

struct Entry {
    std::string name; // CP1250
    uint32_t attrib;
    uint32_t size;
};

struct Search {
    std::vector<Entry> entries;
    size_t next = 0;
};

struct Searches {
    std::mutex lock;
    std::map<int, std::unique_ptr<Search>> open;
    int nextHandle = 1;
};

Searches& searches()
{
    static Searches s;
    return s;
}

void fill(const Entry& e, FindData* data)
{
    if (!data)
        return;
    data->attrib = e.attrib;
    data->size = e.size;
    std::snprintf(data->name, sizeof data->name, "%s", e.name.c_str());
}

int notPlainError(mode_t mode)
{
    return S_ISDIR(mode)    ? EISDIR
           : S_ISFIFO(mode) ? ERROR_FIFO
           : S_ISSOCK(mode) ? ERROR_SOCKET
                            : ERROR_DEVICE;
}

// Opens a host path that must name a plain file. The open itself never
// waits: with O_NONBLOCK a FIFO opens at once for reading (for writing it
// fails with ENXIO while nobody reads it), and what opened is refused
// unless it is a plain file. A reader of a FIFO would wait for a writer, a
// device may never end. The flag stays: it does nothing to the reads and
// writes of a plain file, and clearing it would cost each open a fifth more.
int openPlain(const std::string& host, int flags, mode_t permissions)
{
    struct stat st;
    const int fd = open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, permissions);
    if (fd < 0) {
        if (errno == ENXIO && stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            errno = notPlainError(st.st_mode);
        return -1;
    }
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = notPlainError(st.st_mode);
    if (error) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool isDriveRoot(const std::string& host)
{
    if (host == "/")
        return true;
    for (char l = 'A'; l <= 'Z'; ++l)
        if (driveFolder(l) == host)
            return true;
    return false;
}


} // namespace

const char* fileErrorText(int error)
{
    switch (error) {
    case ERROR_FIFO:
        return "Is a FIFO";
    case ERROR_SOCKET:
        return "Is a socket";
    case ERROR_DEVICE:
        return "Is a device";
    default:
        return std::strerror(error);
    }
}

bool wildcardFits(const char* p, const char* s)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '?' || (*p && *p != '*' && *p == *s)) {
            ++p;
            ++s;
        } else if (*p == '*') {
            star = p++;
            resume = s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == 0;
}

namespace {

// A stream over a descriptor open in a parsed mode, which it takes; null
// with the descriptor closed when none can be made.
FILE* streamOver(int fd, const Mode& m)
{
    std::string cmode(1, m.kind);
    if (m.update)
        cmode += '+';
    if (m.binary) {
        FILE* f = fdopen(fd, cmode.c_str());
        if (!f)
            close(fd);
        return f;
    }
    TextFile* tf = new TextFile(fd, m.kind == 'a');
    cookie_io_functions_t io = {textRead, textWrite, textSeek, textClose};
    FILE* f = fopencookie(tf, cmode.c_str(), io);
    if (!f) {
        textClose(tf);
        return nullptr;
    }
    // Unbuffered, so that the stream's position is always the text file's
    // own; the text file buffers its raw reads itself.
    setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

// Opens a host path with a parsed mode, as openFile describes.
FILE* openHost(const std::string& host, const Mode& m)
{
    int flags = m.kind == 'r' ? (m.update ? O_RDWR : O_RDONLY)
                              : (m.update ? O_RDWR : O_WRONLY) | O_CREAT | (m.kind == 'w' ? O_TRUNC : O_APPEND);
    int fd = openPlain(host, flags, 0644);
    return fd < 0 ? nullptr : streamOver(fd, m);
}

// The mode and the host path of a file to open; false, with errno set,
// for a mode that is none or a name that names no place on this machine.
// *entry, when asked for: what stands at the path, as toHostPath gives it.
bool toOpen(const std::string& enginePath, const char* modeText, Mode& m, std::string& host,
            struct stat* entry = nullptr)
{
    settingsFirst();
    if (!parseMode(modeText, m)) {
        errno = EINVAL;
        return false;
    }
    host = enginePath.empty() ? std::string() : toHostPath(enginePath, entry);
    if (host.empty())
        errno = ENOENT;
    return !host.empty();
}

} // namespace

FILE* openFile(const std::string& enginePath, const char* modeText)
{
    Mode m;
    std::string host;
    return toOpen(enginePath, modeText, m, host) ? openHost(host, m) : nullptr;
}

FILE* openReplacement(const std::string& targetEnginePath, const char* modeText, std::string* targetHost,
                      Temporary* temporary)
{
    Mode m;
    std::string host;
    struct stat there;
    there.st_mode = 0;
    if (!toOpen(targetEnginePath, modeText, m, host, &there))
        return nullptr;
    if (m.kind == 'r') {
        errno = EINVAL;
        return nullptr;
    }
    const int made = makeReplacement(host, 0644, temporary, S_ISREG(there.st_mode) ? &there : nullptr);
    if (made) {
        errno = made;
        return nullptr;
    }
    // The stream has a descriptor of its own: closing it leaves the
    // temporary, which an unnamed one would not outlive.
    const int own = fcntl(temporary->fd, F_DUPFD_CLOEXEC, 0);
    FILE* f = own < 0 ? nullptr : streamOver(own, m);
    if (!f) {
        const int error = errno;
        dropTemporary(*temporary);
        errno = error;
        return nullptr;
    }
    if (targetHost)
        *targetHost = host;
    return f;
}

namespace {

std::string folderOf(const std::string& hostPath)
{
    const size_t cut = hostPath.find_last_of('/');
    return cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : hostPath.substr(0, cut);
}

// An unnamed file can be given a name only through /proc (a link of
// /proc/self/fd/N); without it every temporary is named from the start.
bool unnamedFilesCanBeNamed()
{
    static const bool can = access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Twelve hex digits that no other call, thread, process or copy of the
// program is given: a random start for the process, drawn again in a
// forked copy, and a count.
std::string uniqueDigits()
{
    static std::mutex lock;
    static uint64_t start = 0, count = 0;
    static pid_t owner = 0;
    uint64_t n;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (owner != getpid()) {
            owner = getpid();
            if (getrandom(&start, sizeof start, GRND_NONBLOCK) != ssize_t(sizeof start))
                start = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        uint64_t(owner) << 32;
        }
        n = start + ++count;
    }
    // splitmix64: neighbouring counts give unrelated digits.
    n = (n ^ (n >> 30)) * 0xbf58476d1ce4e5b9ULL;
    n = (n ^ (n >> 27)) * 0x94d049bb133111ebULL;
    n ^= n >> 31;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%012llx", (unsigned long long)(n & 0xffffffffffffULL));
    return digits;
}

// How many names of its own a temporary tries before it gives up: another
// file at each of them would be a file made to stand in its way.
const int NAMES_TRIED = 64;

} // namespace

std::string temporaryName(const std::string& hostPath, const char* suffix)
{
    const std::string tail = "." + uniqueDigits() + suffix;
    const size_t start = hostPath.find_last_of('/') + 1;
    if (hostPath.size() - start + tail.size() <= NAME_MAX)
        return hostPath + tail;
    // Cut before a whole character: never inside a UTF-8 sequence.
    size_t keep = start + (NAME_MAX - tail.size());
    while (keep > start && (static_cast<unsigned char>(hostPath[keep]) & 0xC0) == 0x80)
        --keep;
    return hostPath.substr(0, keep) + tail;
}

int makeTemporary(const std::string& targetHost, unsigned permissions, Temporary* temporary)
{
    *temporary = Temporary();
    if (unnamedFilesCanBeNamed()) {
        const int fd = open(folderOf(targetHost).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode_t(permissions));
        if (fd >= 0) {
            temporary->fd = fd;
            return 0;
        }
        // A file system without unnamed files (or a kernel that does not
        // know them) says so in one of these; the others are the folder's.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
    for (int tries = 0; tries < NAMES_TRIED; ++tries) {
        const std::string name = temporaryName(targetHost, ".tmp");
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(permissions));
        if (fd >= 0) {
            temporary->fd = fd;
            temporary->name = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int makeReplacement(const std::string& targetHost, unsigned permissions, Temporary* temporary,
                    const struct stat* target)
{
    struct stat replaced;
    if (target)
        replaced = *target;
    const bool over = (target || stat(targetHost.c_str(), &replaced) == 0) && S_ISREG(replaced.st_mode);
    if (const int error = makeTemporary(targetHost, over ? privateMode(replaced.st_mode) : permissions, temporary))
        return error;
    const int error = over ? takePermissionsOf(temporary->fd, replaced.st_mode, replaced.st_gid) : 0;
    if (error)
        dropTemporary(*temporary);
    return error;
}

int takePermissionsOf(int fd, unsigned replacedMode, unsigned replacedGroup)
{
    mode_t mode = mode_t(replacedMode & 07777);
    struct stat st;
    if (fstat(fd, &st) != 0)
        return errno;
    // Without the file's group the new one is in the group it was made in.
    // That group's members, as everyone else, may each have been of the
    // old group or not: the new group and the others each get no more
    // than both the old group and the others had (0604 and 0640 become
    // 0600, 0664 0644), so that nobody reads or writes what they could not.
    if (st.st_gid != gid_t(replacedGroup) && fchown(fd, uid_t(-1), gid_t(replacedGroup)) != 0) {
        const mode_t both = mode & (mode >> 3) & 07;
        mode = (mode & ~mode_t(077)) | both << 3 | both;
    }
    // Where the bits cannot be set (FAT, a refused fchmod) the file keeps
    // the private mode it was made with: the save goes on, read by no more
    // people than before.
    fchmod(fd, mode);
    return 0;
}

unsigned privateMode(unsigned replacedMode) { return replacedMode & 0600; }

namespace {

// Moves a named temporary to a name where no rename keeps a taken name:
// the name is claimed first with a file made anew, which no other write
// can then take, and the temporary goes over that claim. 0, EEXIST when
// the name is taken, or the system's error.
int moveOverClaim(const std::string& from, const std::string& to)
{
    const int claim = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno;
    struct stat mine;
    const bool known = fstat(claim, &mine) == 0;
    close(claim);
    if (rename(from.c_str(), to.c_str()) == 0)
        return 0;
    const int error = errno;
    // The claim goes again, while it is still this write's own.
    struct stat there;
    if (known && lstat(to.c_str(), &there) == 0 && there.st_dev == mine.st_dev && there.st_ino == mine.st_ino)
        unlink(to.c_str());
    return error;
}

} // namespace

int linkTemporary(Temporary& temporary, const std::string& name)
{
    if (temporary.fd < 0)
        return EBADF;
    int error = ENOENT;
    if (unnamedFilesCanBeNamed()) {
        // The name goes to this very file, whatever stands at the
        // temporary's own name now.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", temporary.fd);
        if (linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        error = errno;
    } else if (!temporary.name.empty()) {
        if (link(temporary.name.c_str(), name.c_str()) == 0)
            return 0;
        error = errno;
    }
    // Where there are no hard links, a named temporary moves to the name,
    // still never over one taken.
    if ((error != EPERM && error != EOPNOTSUPP && error != EMLINK) || temporary.name.empty())
        return error;
    if (renameat2(AT_FDCWD, temporary.name.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0) {
        error = errno;
        if (error != EINVAL && error != ENOSYS)
            return error;
        if ((error = moveOverClaim(temporary.name, name)) != 0)
            return error;
    }
    temporary.name.clear();
    return 0;
}

int settleTemporary(Temporary& temporary, const std::string& targetHost)
{
    if (temporary.fd < 0)
        return temporary.name.empty() ? EBADF : 0;
    // On the disk before it has any name: a program killed before the
    // name is given leaves nothing of an unnamed temporary.
    if (fsync(temporary.fd) != 0)
        return errno;
    int error = 0;
    for (int tries = 0; temporary.name.empty(); ++tries) {
        if (tries == NAMES_TRIED)
            return EEXIST;
        const std::string name = temporaryName(targetHost, ".tmp");
        error = linkTemporary(temporary, name);
        if (!error)
            temporary.name = name;
        else if (error != EEXIST)
            return error;
    }
    error = close(temporary.fd) == 0 ? 0 : errno;
    temporary.fd = -1;
    return error;
}

int placeTemporary(Temporary& temporary, const std::string& targetHost)
{
    settingsFirst();
    if (const int error = settleTemporary(temporary, targetHost))
        return error;
    if (rename(temporary.name.c_str(), targetHost.c_str()) != 0)
        return errno;
    temporary.name.clear();
    syncFolderOf(targetHost);
    return 0;
}

int dropTemporary(Temporary& temporary)
{
    int error = 0;
    if (temporary.fd >= 0 && close(temporary.fd) != 0)
        error = errno;
    temporary.fd = -1;
    if (!temporary.name.empty())
        unlink(temporary.name.c_str());
    temporary.name.clear();
    return error;
}

int writeWhole(int fd, const char* bytes, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, bytes + done, size - done);
        if (wrote > 0)
            done += size_t(wrote);
        else if (wrote == 0)
            return ENOSPC;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

namespace {

// Copies what is left to read at `in` into `out`: 0, or the system's error
// of the write that failed; *readError: that of a read that failed, else 0.
int copyBytes(int in, int out, int* readError)
{
    char buffer[65536];
    *readError = 0;
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            *readError = errno ? errno : EIO;
        if (n <= 0)
            return 0;
        if (const int failure = writeWhole(out, buffer, size_t(n)))
            return failure;
    }
}

// copyFile between host paths.
bool copyHostFile(const std::string& from, const std::string& to, int* writeError, int* readError)
{
    int in = openPlain(from, O_RDONLY, 0);
    if (in < 0)
        return false;
    struct stat src, dst;
    const bool there = stat(to.c_str(), &dst) == 0;
    // Copying a file onto itself would truncate it first.
    if (there && fstat(in, &src) == 0 && src.st_dev == dst.st_dev && src.st_ino == dst.st_ino) {
        close(in);
        return false;
    }
    // A target that is there is replaced only where it could be written
    // into: a plain file this user may write.
    if (there) {
        const int check = openPlain(to, O_WRONLY, 0);
        if (check < 0) {
            *writeError = errno;
            close(in);
            return false;
        }
        close(check);
    }
    Temporary out;
    int failure = makeReplacement(to, 0644, &out);
    if (failure) {
        close(in);
        // A folder that is not there is no write that failed.
        if (failure != ENOENT && failure != ENOTDIR)
            *writeError = failure;
        return false;
    }
    failure = copyBytes(in, out.fd, readError);
    close(in);
    if (!failure && !*readError)
        failure = placeTemporary(out, to);
    dropTemporary(out);
    *writeError = failure;
    return !failure && !*readError;
}

} // namespace

// Written into a temporary beside the target, put in its place once whole,
// so that a copy that fails (a full disk) leaves the target as it was.
bool copyFile(const std::string& source, const std::string& target, int* writeError, int* readError)
{
    settingsFirst();
    int written = 0, read = 0;
    const std::string from = toHostPath(source);
    const std::string to = toHostPath(target);
    const bool copied = !from.empty() && !to.empty() && copyHostFile(from, to, &written, &read);
    if (writeError)
        *writeError = written;
    if (readError)
        *readError = read;
    return copied;
}

bool replaceHostFile(const std::string& from, const std::string& to)
{
    settingsFirst();
    int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    const int syncError = errno;
    close(fd);
    if (!synced) {
        errno = syncError;
        return false;
    }
    if (rename(from.c_str(), to.c_str()) != 0)
        return false;
    syncFolderOf(to);
    return true;
}

bool keepUnderSecondName(const std::string& from, std::string* second)
{
    settingsFirst();
    struct stat st;
    if (lstat(from.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    for (int tries = 0; tries < NAMES_TRIED; ++tries) {
        *second = temporaryName(from, ".old");
        if (link(from.c_str(), second->c_str()) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    const int linkError = errno;
    second->clear();
    if (linkError == EEXIST || !S_ISREG(st.st_mode)) {
        errno = linkError;
        return false;
    }
    // No hard links here: a copy of the bytes, settled under a name of its
    // own.
    const int in = openPlain(from, O_RDONLY, 0);
    Temporary copy;
    int failure = in < 0 ? errno : makeReplacement(from, 0600, &copy);
    int readError = 0;
    if (!failure)
        failure = copyBytes(in, copy.fd, &readError);
    if (!failure)
        failure = readError ? readError : settleTemporary(copy, from);
    if (in >= 0)
        close(in);
    if (!failure) {
        *second = copy.name;
        return true;
    }
    dropTemporary(copy);
    errno = linkError;
    return false;
}

// A new name itself survives a crash only once its folder is synced.
void syncFolderOf(const std::string& hostPath)
{
    int dir = open(folderOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

bool removeHostFile(const std::string& hostPath)
{
    settingsFirst();
    return !hostPath.empty() && unlink(hostPath.c_str()) == 0;
}

std::string temporaryFolder()
{
    const char* named = std::getenv("TMPDIR");
    struct stat st;
    if (named && *named && stat(named, &st) == 0 && S_ISDIR(st.st_mode) && access(named, W_OK | X_OK) == 0)
        return named;
    return "/tmp";
}

int findFirst(const std::string& enginePattern, FindData* data)
{
    size_t cut = enginePattern.find_last_of("\\/");
    std::string dirPart = cut == std::string::npos ? std::string(".") : enginePattern.substr(0, cut + 1);
    std::string pattern = cut == std::string::npos ? enginePattern : enginePattern.substr(cut + 1);
    if (pattern.empty())
        return -1;
    std::string dir = toHostPath(dirPart);
    if (dir.empty())
        return -1;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return -1;

    std::unique_ptr<Search> search(new Search);
    const std::string upperPattern = upperCp1250(pattern);
    struct Name {
        std::string upper, engine, host;
    };
    std::vector<Name> names;
    while (dirent* e = readdir(d)) {
        std::string host = e->d_name;
        if (host == "." || host == "..")
            continue;
        std::string name = utf8ToCp1250(host);
        std::string upper = upperCp1250(name);
        if (wildcardMatch(upperPattern, upper))
            names.push_back(Name{upper, name, host});
    }
    closedir(d);
    std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) {
        return a.upper != b.upper ? a.upper < b.upper : a.engine < b.engine;
    });
    // A folder behind a drive of its own is that drive's root, yet lists
    // what it lists from its host path.
    if (!isDriveRoot(dir) || standsForHostFolder(dir))
        for (const char* dot : {".", ".."})
            if (wildcardMatch(upperPattern, dot))
                search->entries.push_back(Entry{dot, FILE_ATTRIB_SUBDIR, 0});
    for (const Name& n : names) {
        struct stat st;
        if (stat((dir + "/" + n.host).c_str(), &st) != 0)
            continue; // a dangling link
        bool folder = S_ISDIR(st.st_mode);
        search->entries.push_back(Entry{n.engine, folder ? uint32_t(FILE_ATTRIB_SUBDIR) : uint32_t(FILE_ATTRIB_ARCHIVE),
                                        folder ? 0u : uint32_t(st.st_size)});
    }
    if (search->entries.empty())
        return -1;

    fill(search->entries[0], data);
    search->next = 1;
    Searches& s = searches();
    std::lock_guard<std::mutex> guard(s.lock);
    int handle = s.nextHandle;
    s.nextHandle = handle == INT_MAX ? 1 : handle + 1;
    s.open[handle] = std::move(search);
    return handle;
}

int findNext(int handle, FindData* data)
{
    Searches& s = searches();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.open.find(handle);
    if (it == s.open.end())
        return -1;
    Search& search = *it->second;
    if (search.next >= search.entries.size()) {
        // Keep the handle until it is closed, but not the names.
        std::vector<Entry>().swap(search.entries);
        search.next = 0;
        return -1;
    }
    fill(search.entries[search.next++], data);
    return 0;
}

void findClose(int handle)
{
    Searches& s = searches();
    std::lock_guard<std::mutex> guard(s.lock);
    s.open.erase(handle);
}

bool makeDirectory(const std::string& enginePath)
{
    std::string path = toHostPath(enginePath);
    if (path.empty())
        return false;
    struct stat st;
    return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

} // namespace platform
