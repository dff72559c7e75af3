#include "platform/Profile.h"

#include "platform/Cp1250.h"
#include "platform/Drives.h"
#include "platform/FileIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

using SyncClock = std::chrono::steady_clock;

// Syncs of settings files are at least this far apart within the process.
const SyncClock::duration syncSpacing = std::chrono::milliseconds(100);
SyncClock::time_point lastSync; // the clock's start: none yet
// A copy's put() writes the file at once when its last write is this old.
const SyncClock::duration writeSpacing = std::chrono::seconds(1);
// How long a write made now (write(), the program's end) waits for another
// program's write of the same file: a writer holds the lock for a read, a
// write and a sync, milliseconds. The end after a signal has 5 s in all.
const SyncClock::duration lockPatience = std::chrono::seconds(2);
// A use that found the lock held tries again no sooner than this, so that
// a frame that opens many files does not try at each.
const SyncClock::duration retrySpacing = std::chrono::milliseconds(10);
// Symbolic links followed from a settings file's name to the file itself.
const int maxLinks = 5;
// Rounds of taking the lock made without a pause (a crash's temporary
// removed, a link met at its name); later ones wait a little between.
const int quickRounds = 3;

// Held by every use of a copy. Neither it nor the list is ever destroyed,
// so that a copy may end as the program does.
std::recursive_timed_mutex& copiesLock()
{
    static std::recursive_timed_mutex* lock = new std::recursive_timed_mutex;
    return *lock;
}
using CopiesLock = std::lock_guard<std::recursive_timed_mutex>;
// The copies whose changes wait, and how many they are, read without the lock.
std::vector<ProfileFile*>& waitingCopies()
{
    static std::vector<ProfileFile*>* copies = new std::vector<ProfileFile*>;
    return *copies;
}
std::atomic<size_t> waitingCount{0};

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return std::string();
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool sectionOf(const std::string& line, std::string& name)
{
    std::string t = trim(line);
    if (t.empty() || t[0] != '[')
        return false;
    size_t close = t.find(']');
    name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

bool keyOf(const std::string& line, std::string& key, std::string& value)
{
    std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[')
        return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

int64_t nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// What became of taking a settings file's lock.
enum class Lock {
    TAKEN,     // the descriptor of the temporary, locked and empty
    NO_LOCKS,  // the file system has none: the write goes on without
    ELSEWHERE, // another program held it until the deadline
    FAILED,    // the temporary cannot be had, for the reason given
};

// Takes the lock that the writers of a settings file take in turn, in
// every program: the temporary beside it ("name.tmp"), opened for writing,
// locked with flock and empty. The holder writes the new file into it,
// renames it over the file and only then closes it, which lets go.
//
// A name made with O_EXCL alone, as git's lock files are, would stay taken
// when its holder is killed, until someone removed it by hand; a flock
// ends with the process that holds it, so a temporary left by a crash is
// found free and made anew. A waiter that gets the lock of a temporary that
// its holder has since renamed over the file finds another file or none at
// the name, and tries again. A free temporary that was there before this
// call came is a crash's and is removed, so that the one written is always
// one made here now, never one with another's mode. What is not a plain
// file of one name (a link, a pipe, a hard link) is never a writer's
// temporary: it is removed, never opened, so nothing is written through it.
// What cannot be removed or opened fails at once, with its reason.
Lock lockTemporary(const std::string& temporary, SyncClock::time_point deadline, int& fd, int& error)
{
    fd = -1;
    error = 0;
    std::chrono::microseconds pause(100);
    auto waitALittle = [&pause] {
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    };
    for (int round = 0;; ++round) {
        if (round >= quickRounds) {
            if (SyncClock::now() >= deadline)
                return Lock::ELSEWHERE;
            waitALittle();
        }
        struct stat before, held, named;
        const bool existed = lstat(temporary.c_str(), &before) == 0;
        if (existed && (!S_ISREG(before.st_mode) || before.st_nlink != 1)) {
            if (S_ISDIR(before.st_mode)) {
                error = EISDIR;
                return Lock::FAILED;
            }
            if (unlink(temporary.c_str()) != 0 && errno != ENOENT) {
                error = errno;
                return Lock::FAILED;
            }
            continue;
        }
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int file = open(temporary.c_str(), O_RDWR | O_CREAT | flags, 0666);
        // A crash's temporary that may not be written is locked all the
        // same (for reading), to be removed.
        if (file < 0 && errno == EACCES && existed) {
            file = open(temporary.c_str(), O_RDONLY | flags);
            if (file < 0)
                errno = EACCES;
        }
        if (file < 0) {
            if (errno == ELOOP) // a link came meanwhile: removed next round
                continue;
            error = errno;
            return Lock::FAILED;
        }
        int refused = 0;
        while (flock(file, LOCK_EX | LOCK_NB) != 0) {
            refused = errno;
            if ((refused != EWOULDBLOCK && refused != EINTR) || SyncClock::now() >= deadline)
                break;
            waitALittle();
            refused = 0;
        }
        const auto sameAtName = [&] {
            return fstat(file, &held) == 0 && lstat(temporary.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                   held.st_ino == named.st_ino;
        };
        if (refused) {
            // A file system without locks: the lock's temporary is no
            // writer's there (each writes a temporary of its own), and the
            // empty one opened here goes again, whoever made it.
            const bool noLocks = refused == ENOLCK || refused == EOPNOTSUPP || refused == ENOSYS || refused == EINVAL;
            if (noLocks && sameAtName() && held.st_size == 0)
                unlink(temporary.c_str());
            close(file);
            if (noLocks)
                return Lock::NO_LOCKS;
            if (refused == EWOULDBLOCK || refused == EINTR)
                return Lock::ELSEWHERE;
            error = refused;
            return Lock::FAILED;
        }
        const bool same = sameAtName();
        const bool fresh = !existed || before.st_dev != held.st_dev || before.st_ino != held.st_ino;
        if (same && fresh && S_ISREG(held.st_mode) && held.st_nlink == 1) {
            if (ftruncate(file, 0) == 0) {
                fd = file;
                return Lock::TAKEN;
            }
            error = errno;
            close(file);
            return Lock::FAILED;
        }
        if (same && unlink(temporary.c_str()) != 0 && errno != ENOENT) {
            error = errno;
            close(file);
            return Lock::FAILED;
        }
        close(file);
    }
}

// A temporary of this write's own beside `target`, for a file system
// without locks: made with O_EXCL under a name no other writer uses, so
// that two writers never write into one file. The descriptor, or -1 with
// `error` set.
int createOwnTemporary(const std::string& target, std::string& name, int& error)
{
    static std::atomic<unsigned> serial{0};
    static const unsigned salt = std::random_device()();
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = target + ".tmp." + std::to_string(long(getpid())) + "." + std::to_string(salt ^ ++serial);
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

// A name or value ends at its first line break: what follows a CR or LF
// would otherwise become lines of the file of its own (another section, a
// key the title never set).
std::string oneLine(const std::string& s) { return s.substr(0, s.find_first_of("\r\n")); }

} // namespace

const ProfileFile::Wait ProfileFile::NO_WAIT{Duration::zero(), true, false};
const ProfileFile::Wait ProfileFile::NO_WAIT_SPACED{Duration::zero(), true, true};
const ProfileFile::Wait ProfileFile::NOW{lockPatience, false, false};

bool ProfileFile::Stamp::operator==(const Stamp& o) const
{
    return present == o.present && device == o.device && inode == o.inode && size == o.size &&
           modified == o.modified && changed == o.changed && mode == o.mode;
}

ProfileFile::ProfileFile(const std::string& path) : enginePath(path) {}

ProfileFile::Stamp ProfileFile::stampOf(const struct ::stat& st)
{
    Stamp s;
    s.present = true;
    s.device = uint64_t(st.st_dev);
    s.inode = uint64_t(st.st_ino);
    s.size = int64_t(st.st_size);
    s.modified = nanoseconds(st.st_mtim);
    s.changed = nanoseconds(st.st_ctim);
    s.mode = uint32_t(st.st_mode);
    return s;
}

ProfileFile::~ProfileFile()
{
    CopiesLock lock(copiesLock());
    finish();
    stopWaiting();
}

void ProfileFile::startWaiting()
{
    if (waiting)
        return;
    waiting = true;
    waitingCopies().push_back(this);
    ++waitingCount;
}

void ProfileFile::stopWaiting()
{
    if (!waiting)
        return;
    waiting = false;
    std::vector<ProfileFile*>& copies = waitingCopies();
    copies.erase(std::find(copies.begin(), copies.end(), this));
    --waitingCount;
}

ProfileFile::Stamp ProfileFile::look(const std::string& host, std::string& file, std::string& refusal)
{
    file = host;
    refusal.clear();
    struct stat st;
    for (int links = 0;; ++links) {
        if (file.empty() || lstat(file.c_str(), &st) != 0)
            return Stamp();
        if (!S_ISLNK(st.st_mode))
            return stampOf(st);
        char next[PATH_MAX];
        ssize_t n = -1;
        if (st.st_uid != geteuid() && st.st_uid != 0)
            refusal = "it is a symbolic link that another user owns";
        else if (links == maxLinks)
            refusal = std::strerror(ELOOP);
        else if ((n = readlink(file.c_str(), next, sizeof next)) <= 0 || size_t(n) >= sizeof next)
            refusal = n < 0 ? std::strerror(errno) : std::strerror(ENAMETOOLONG);
        if (!refusal.empty())
            return stampOf(st);
        // A relative link leads from the folder the link is in.
        const std::string to(next, size_t(n));
        const size_t slash = file.rfind('/');
        file = to[0] == '/' || slash == std::string::npos ? to : file.substr(0, slash + 1) + to;
    }
}

std::vector<ProfileFile::Line> ProfileFile::split(const std::string& bytes)
{
    std::vector<Line> out;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t nl = bytes.find('\n', i);
        Line line;
        if (nl == std::string::npos) {
            line.text = bytes.substr(i);
            i = bytes.size();
        } else {
            line.text = bytes.substr(i, nl - i);
            line.end = "\n";
            i = nl + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end = "\r" + line.end;
        }
        out.push_back(std::move(line));
    }
    return out;
}

std::string ProfileFile::render() const
{
    size_t size = 0;
    for (const Line& l : lines)
        size += l.text.size() + l.end.size();
    std::string bytes;
    bytes.reserve(size);
    for (const Line& l : lines)
        bytes.append(l.text).append(l.end);
    return bytes;
}

// What waits in another copy of the same file came first. Each is tried
// once: one whose lock another program holds goes back on the list.
void ProfileFile::writeOthers(const std::string& host, const Wait& wait)
{
    if (waitingCount.load(std::memory_order_relaxed) <= (waiting ? 1u : 0u))
        return;
    std::vector<ProfileFile*> others;
    for (ProfileFile* c : waitingCopies())
        if (c != this && c->hostPath == host)
            others.push_back(c);
    for (ProfileFile* c : others)
        c->writeWaiting(wait);
}

void ProfileFile::refresh(const Wait& wait)
{
    std::string host = toHostPath(enginePath);
    writeOthers(host, wait);
    follow(std::move(host));
}

void ProfileFile::follow(std::string host)
{
    std::string file, refusal;
    const Stamp looked = look(host, file, refusal);
    if (loaded && host == hostPath && file == target && looked == stamp)
        return;
    hostPath = std::move(host);
    target = std::move(file);
    load(looked, refusal);
    // What waits is made again in what was read.
    for (const Change& c : changes)
        pending = set(c.section, c.key, c.text) || pending;
}

// The stamp is taken from the open file, so that it belongs to the bytes
// read even when the file is replaced meanwhile. A file removed since the
// look is no file: the next write makes it anew.
void ProfileFile::load(const Stamp& looked, const std::string& why)
{
    loaded = true;
    pending = false;
    lines.clear();
    stamp = looked;
    whyUnreadable = why;
    // Only a plain file is opened: a pipe there would wait for a writer.
    if (whyUnreadable.empty() && stamp.present && !S_ISREG(stamp.mode))
        whyUnreadable = "it is not a plain file";
    if (whyUnreadable.empty() && stamp.present) {
        const int fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st;
        if (fd < 0) {
            if (errno == ENOENT)
                stamp = Stamp();
            else
                whyUnreadable = std::strerror(errno);
        } else if (fstat(fd, &st) != 0) {
            whyUnreadable = std::strerror(errno);
        } else if (!S_ISREG(st.st_mode)) {
            stamp = stampOf(st);
            whyUnreadable = "it is not a plain file";
        } else {
            stamp = stampOf(st);
            std::string bytes;
            bytes.reserve(size_t(st.st_size));
            char chunk[65536];
            ssize_t n;
            while (whyUnreadable.empty() && (n = ::read(fd, chunk, sizeof chunk)) != 0) {
                if (n > 0)
                    bytes.append(chunk, size_t(n));
                else if (errno != EINTR)
                    whyUnreadable = std::strerror(errno);
            }
            if (whyUnreadable.empty())
                lines = split(bytes);
        }
        if (fd >= 0)
            close(fd);
    }
    index();
}

void ProfileFile::index()
{
    sections.clear();
    Section* current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name, key, value;
        if (sectionOf(lines[i].text, name)) {
            auto added = sections.emplace(upperCp1250(name), Section{i, {}});
            current = added.second ? &added.first->second : nullptr;
            continue;
        }
        if (!current)
            continue;
        if (!trim(lines[i].text).empty())
            current->last = i;
        if (keyOf(lines[i].text, key, value))
            current->keys.emplace(upperCp1250(key), i);
    }
}

bool ProfileFile::find(const std::string& section, const std::string& key, std::string& value) const
{
    auto s = sections.find(upperCp1250(section));
    if (s == sections.end())
        return false;
    auto k = s->second.keys.find(upperCp1250(key));
    std::string name;
    if (k == s->second.keys.end() || !keyOf(lines[k->second].text, name, value))
        return false;
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return true;
}

std::string ProfileFile::readString(const std::string& section, const std::string& key, const std::string& fallback)
{
    CopiesLock lock(copiesLock());
    refresh();
    std::string value;
    return find(section, key, value) ? value : fallback;
}

int ProfileFile::readInt(const std::string& section, const std::string& key, int fallback)
{
    CopiesLock lock(copiesLock());
    refresh();
    std::string value;
    if (!find(section, key, value))
        return fallback;
    long n = std::strtol(value.c_str(), nullptr, 10);
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return int(n);
}

bool ProfileFile::set(const std::string& section, const std::string& key, const std::string& text)
{
    auto s = sections.find(upperCp1250(section));
    if (s != sections.end()) {
        auto k = s->second.keys.find(upperCp1250(key));
        if (k != s->second.keys.end()) {
            // The key is the same name in other letters: the line still
            // parses to it, and the index holds.
            Line& line = lines[k->second];
            if (line.text == text)
                return false;
            line.text = text;
            return true;
        }
    }
    size_t last;
    if (s == sections.end()) {
        last = lines.size();
        lines.push_back(Line{"[" + section + "]", "\r\n"});
    } else {
        last = s->second.last;
    }
    // Only a line feed ends a line for the reader: a last line that ends in
    // a lone CR (or in nothing) gets a whole line end before the new line.
    if (lines[last].end.find('\n') == std::string::npos)
        lines[last].end = "\r\n";
    lines.insert(lines.begin() + std::ptrdiff_t(last) + 1, Line{text, "\r\n"});
    // The line before a new section ends, whatever the file had.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].end.find('\n') == std::string::npos)
            lines[i].end = "\r\n";
    index();
    return true;
}

bool ProfileFile::write(const std::string& section, const std::string& key, const std::string& value)
{
    CopiesLock lock(copiesLock());
    return change(section, key, value, true);
}

bool ProfileFile::put(const std::string& section, const std::string& key, const std::string& value)
{
    CopiesLock lock(copiesLock());
    return change(section, key, value, false);
}

bool ProfileFile::flush()
{
    CopiesLock lock(copiesLock());
    return writeWaiting(NO_WAIT);
}

bool ProfileFile::finish()
{
    CopiesLock lock(copiesLock());
    // What a failed write left is tried once more.
    if (!changes.empty())
        startWaiting();
    // A lock just waited for in vain is not waited for again at once.
    Wait wait = NOW;
    if (lockGivenUp)
        wait.patience = Duration::zero();
    return writeWaiting(wait);
}

bool ProfileFile::change(const std::string& section, const std::string& key, const std::string& value, bool now)
{
    // While changes wait, no other copy has used the file (it would have
    // written them), and what another program did to it is seen when they
    // are written: a change then costs no look at the disk.
    const bool looked = !waiting || now;
    if (looked)
        refresh(now ? NOW : NO_WAIT_SPACED);
    // A file that is there but cannot be read is never written over.
    if (!whyUnreadable.empty()) {
        failure = whyUnreadable;
        ++failures;
        return false;
    }
    const std::string name = oneLine(key), sectionName = oneLine(section), text = name + "=" + oneLine(value);
    // A change the copy holds already is kept all the same while others
    // wait: the file may hold another value by the time they are written.
    const bool differs = set(sectionName, name, text);
    if (differs || !looked)
        keepChange(sectionName, name, text);
    if (differs)
        pending = true;
    if (!pending)
        return true;
    startWaiting();
    if (now)
        return writeWaiting(NOW);
    if (lastWrite == SyncClock::time_point() || SyncClock::now() - lastWrite >= writeSpacing)
        return writeWaiting(NO_WAIT_SPACED);
    return true;
}

// The later change of a key replaces the earlier one where it stood: made
// again, the changes give what they gave one by one (the key's last name
// and value, and a new key's place by its first change).
void ProfileFile::keepChange(const std::string& section, const std::string& key, const std::string& text)
{
    auto kept = changeOf.emplace(upperCp1250(section) + '\n' + upperCp1250(key), changes.size());
    if (kept.second) {
        changes.push_back(Change{section, key, text});
    } else {
        changes[kept.first->second].key = key;
        changes[kept.first->second].text = text;
    }
}

// A write that fails leaves the changes in the copy, to be made again in
// the file as it is when the next write is tried. One that may not wait
// and finds another program's lock leaves them waiting, for a later try.
bool ProfileFile::writeWaiting(const Wait& wait)
{
    if (!waiting)
        return true;
    const SyncClock::time_point start = SyncClock::now();
    if (wait.spaced && start < retryAt)
        return true;
    stopWaiting();
    refresh(wait);
    Outcome outcome = Outcome::WRITTEN;
    if (!whyUnreadable.empty()) {
        failure = whyUnreadable;
        outcome = Outcome::FAILED;
    } else if (pending) {
        outcome = replace(start + wait.patience);
        lockGivenUp = outcome == Outcome::LOCK_HELD && !wait.mayDefer;
        if (outcome == Outcome::LOCK_HELD && wait.mayDefer) {
            retryAt = SyncClock::now() + retrySpacing;
            startWaiting();
            return true;
        }
        if (outcome == Outcome::LOCK_HELD) {
            failure = "another program kept it locked";
            outcome = Outcome::FAILED;
        }
        lastWrite = SyncClock::now();
    }
    if (outcome == Outcome::FAILED) {
        ++failures;
        pending = !changes.empty();
        return false;
    }
    changes.clear();
    changeOf.clear();
    pending = false;
    return true;
}

// Under the file's lock (or at once, where the file system has none) only
// this copy's changes are made in the file as the last program that wrote
// it left it, so that two programs that share the file lose none of each
// other's keys and the later of two changes of one key stays. The file is
// read again only when its stamp says that another program wrote it since
// this copy read or wrote it: a program alone pays for no read. The
// temporary is named after the file as it is on disk, so that neither
// needs a search of the folder.
ProfileFile::Outcome ProfileFile::replace(SyncClock::time_point deadline)
{
    if (hostPath.empty()) {
        failure = "its drive is not mapped";
        return Outcome::FAILED;
    }
    auto failed = [this](int error) {
        failure = error ? std::strerror(error) : "the file system refused it";
        return Outcome::FAILED;
    };
    const std::string temporary = target + ".tmp";
    int lock, error;
    const Lock state = lockTemporary(temporary, deadline, lock, error);
    if (state == Lock::ELSEWHERE)
        return Outcome::LOCK_HELD;
    if (state == Lock::FAILED)
        return failed(error);
    follow(hostPath);
    error = 0;
    bool moved = false;
    Outcome outcome = Outcome::FAILED;
    if (!whyUnreadable.empty()) {
        failure = whyUnreadable;
    } else if (!pending) {
        // Another program wrote the same: nothing to write.
        outcome = Outcome::WRITTEN;
    } else if (stamp.present && access(target.c_str(), W_OK) != 0 && errno != ENOENT) {
        // A read-only file stays as it is, as writing into it would.
        failed(errno);
    } else {
        std::string written = temporary;
        const int out = state == Lock::TAKEN ? lock : createOwnTemporary(target, written, error);
        const std::string bytes = render();
        for (size_t done = 0; out >= 0 && !error && done < bytes.size();) {
            ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += size_t(n);
            else if (n == 0)
                error = ENOSPC;
            else if (errno != EINTR)
                error = errno;
        }
        if (out >= 0) {
            if (stamp.present)
                fchmod(out, mode_t(stamp.mode & 07777));
            SyncClock::time_point at = SyncClock::now();
            const bool sync = lastSync == SyncClock::time_point() || at - lastSync >= syncSpacing;
            if (!error && sync && fsync(out) != 0)
                error = errno;
            if (!error && std::rename(written.c_str(), target.c_str()) != 0)
                error = errno;
            moved = !error;
            if (moved && sync) {
                syncFolderOf(target);
                lastSync = at;
            }
            struct stat st;
            if (moved && fstat(out, &st) == 0)
                stamp = stampOf(st);
            if (!moved)
                unlink(written.c_str());
            if (out != lock)
                close(out);
        }
        if (moved)
            outcome = Outcome::WRITTEN;
        else
            failed(error);
    }
    if (lock >= 0) {
        if (!moved)
            unlink(temporary.c_str());
        // Lets go of the lock, after the rename: a waiter reads the new file.
        close(lock);
    }
    return outcome;
}

std::string readProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& fallback)
{
    return ProfileFile(file).readString(section, key, fallback);
}

int readProfileInt(const std::string& file, const std::string& section, const std::string& key, int fallback)
{
    return ProfileFile(file).readInt(section, key, fallback);
}

bool writeProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value)
{
    return ProfileFile(file).write(section, key, value);
}

void writeWaitingProfiles()
{
    if (waitingCount.load(std::memory_order_relaxed) == 0)
        return;
    CopiesLock lock(copiesLock());
    // Each copy is tried once: a write takes its copy off the list, and one
    // whose lock another program holds puts it back.
    const std::vector<ProfileFile*> copies = waitingCopies();
    for (ProfileFile* c : copies)
        c->writeWaiting(ProfileFile::NO_WAIT_SPACED);
}

bool writeWaitingProfiles(std::chrono::milliseconds patience)
{
    const SyncClock::time_point deadline = SyncClock::now() + patience;
    std::unique_lock<std::recursive_timed_mutex> lock(copiesLock(), std::defer_lock);
    if (!lock.try_lock_until(deadline))
        return false;
    const std::vector<ProfileFile*> copies = waitingCopies();
    for (ProfileFile* c : copies)
        c->writeWaiting(ProfileFile::Wait{std::max(SyncClock::duration::zero(), deadline - SyncClock::now()), false,
                                          false});
    return true;
}

} // namespace platform
