#include "platform/ProfileDisk.h"
#include "platform/FileIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace profiledisk {

namespace {

// Symbolic links followed from a settings file's name to the file itself.
const int maxLinks = 5;
// Times a name may change under a look or a read before it is given up.
const int maxChanges = 3;
// Syncs of settings files are at least this far apart within the process:
// a loop of writes pays for about ten syncs a second rather than one each,
// and its renames rely on the file system writing a file that replaces
// another before the rename (ext4 and btrfs do).
const Clock::duration syncSpacing = std::chrono::milliseconds(100);
Clock::time_point lastSync; // the clock's start: none yet

int64_t nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// How long after a file's last change another version may show the same
// times: two seconds where they have no fraction (whole seconds, or two on
// FAT), else a clock tick, with room for the clocks of a shared disk.
int64_t racyWindow(const struct stat& st)
{
    return st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0 ? 2000000000 : 100000000;
}

std::string lockName(const std::string& base) { return base + ".lock"; }

// How long a waiter for the lock sleeps at most between two looks.
const Clock::duration maxLookSpacing = std::chrono::milliseconds(5);
// Between two looks where nothing tells it that the lock was let go.
const Clock::duration blindLookSpacing = std::chrono::microseconds(100);

// Wakes a waiter for the lock as soon as its holder lets go of it: among
// writers that take the lock in turn it is free for moments only, as the
// one letting it go takes it again at its next write, and a waiter that
// looks seldom misses them for seconds. Its holder lets go of it and
// closes the lock file, which inotify tells at once; the waiter looks
// again every 5 ms besides (a holder on another machine of a network file
// system is not told), so that a wait of two seconds for a holder that
// keeps it costs little processor time. Without inotify, it looks every
// tenth of a millisecond, as often as it must to get it in its turn.
class LockWatch {
public:
    LockWatch() = default;
    ~LockWatch()
    {
        if (fd >= 0)
            close(fd);
    }
    LockWatch(const LockWatch&) = delete;
    LockWatch& operator=(const LockWatch&) = delete;

    // Sleeps until the lock file `lock` is closed by someone, at most
    // `most`.
    void wait(int lock, Clock::duration most)
    {
        if (!watching) {
            watching = true;
            fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            const std::string path = "/proc/self/fd/" + std::to_string(lock);
            if (fd >= 0 && inotify_add_watch(fd, path.c_str(), IN_CLOSE) < 0) {
                close(fd);
                fd = -1;
            }
            // The lock may have been let go of before the watch began.
            if (fd >= 0)
                return;
        }
        if (fd < 0) {
            std::this_thread::sleep_for(std::min(most, blindLookSpacing));
            return;
        }
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(most).count();
        const timespec timeout = {time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)};
        pollfd closed = {fd, POLLIN, 0};
        if (ppoll(&closed, 1, &timeout, nullptr) > 0) {
            char events[4096];
            while (::read(fd, events, sizeof events) > 0) {
            }
        }
    }

private:
    bool watching = false;
    int fd = -1;
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Why what is at the lock's name cannot serve as the lock.
std::string brokenLock(const std::string& name, const struct stat& st, int error)
{
    const std::string lock = "its lock \"" + name + "\" ";
    if (S_ISLNK(st.st_mode))
        return lock + "is a symbolic link";
    if (S_ISDIR(st.st_mode))
        return lock + "is a folder";
    if (!S_ISREG(st.st_mode))
        return lock + "is not a plain file";
    return lock + "cannot be opened: " + std::strerror(error);
}

} // namespace

bool Stamp::sameVersion(const Stamp& o) const
{
    return present == o.present && device == o.device && inode == o.inode && size == o.size &&
           modified == o.modified && changed == o.changed && mode == o.mode;
}

Stamp stampOf(const struct ::stat& st)
{
    Stamp s;
    s.present = true;
    s.device = uint64_t(st.st_dev);
    s.inode = uint64_t(st.st_ino);
    s.size = int64_t(st.st_size);
    s.modified = nanoseconds(st.st_mtim);
    s.changed = nanoseconds(st.st_ctim);
    s.mode = uint32_t(st.st_mode);
    s.group = uint32_t(st.st_gid);
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    s.racy = nanoseconds(now) < std::max(s.modified, s.changed) + racyWindow(st);
    return s;
}

Place locate(const std::string& name)
{
    Place place;
    place.file = name;
    if (name.empty()) {
        place.refusal = "its drive is not mapped";
        return place;
    }
    struct stat st, again;
    for (int links = 0, changes = 0;;) {
        place.stamp = Stamp();
        if (lstat(place.file.c_str(), &st) != 0) {
            if (errno != ENOENT)
                place.refusal = std::strerror(errno);
            return place;
        }
        place.stamp = stampOf(st);
        if (!S_ISLNK(st.st_mode))
            return place;
        if (st.st_uid != geteuid() && st.st_uid != 0) {
            place.refusal = "it is a symbolic link that another user owns";
            return place;
        }
        if (links == maxLinks) {
            place.refusal = std::strerror(ELOOP);
            return place;
        }
        char to[PATH_MAX];
        const ssize_t n = readlink(place.file.c_str(), to, sizeof to);
        const int unread = errno;
        // What was read is the text of the link whose owner was checked
        // only while the name still holds that link.
        const bool same = lstat(place.file.c_str(), &again) == 0 && sameFile(again, st);
        if (!same || n < 0) {
            if (same || ++changes == maxChanges) {
                place.refusal = same ? std::strerror(unread) : "it kept changing while it was looked at";
                return place;
            }
            continue;
        }
        if (n == 0 || size_t(n) >= sizeof to) {
            place.refusal = std::strerror(n ? ENAMETOOLONG : ENOENT);
            return place;
        }
        const std::string next(to, size_t(n));
        const size_t slash = place.file.rfind('/');
        place.file = next[0] == '/' || slash == std::string::npos ? next : place.file.substr(0, slash + 1) + next;
        ++links;
    }
}

Read readFile(int folder, const std::string& name, const Place& place, std::string& bytes, Stamp& stamp,
              std::string& why)
{
    if (!place.stamp.present)
        return Read::ABSENT;
    // A pipe would wait for a writer, a device could be anything.
    if (!S_ISREG(place.stamp.mode)) {
        why = S_ISDIR(place.stamp.mode) ? std::strerror(EISDIR) : "it is not a plain file";
        return Read::REFUSED;
    }
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Removed, or a link put at the name, since the look.
        if (errno == ENOENT || errno == ELOOP)
            return Read::MOVED;
        why = std::strerror(errno);
        return Read::REFUSED;
    }
    Read result = Read::BYTES;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        result = Read::REFUSED;
    } else if (!S_ISREG(st.st_mode) || uint64_t(st.st_dev) != place.stamp.device ||
               uint64_t(st.st_ino) != place.stamp.inode) {
        result = Read::MOVED;
    } else if (int64_t(st.st_size) > maxBytes) {
        why = "it is larger than 64 MiB";
        result = Read::REFUSED;
    } else {
        stamp = stampOf(st);
        bytes.clear();
        bytes.reserve(size_t(st.st_size));
        char chunk[65536];
        for (ssize_t n; result == Read::BYTES && (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
            if (n > 0 && int64_t(bytes.size()) + n <= maxBytes) {
                bytes.append(chunk, size_t(n));
            } else if (n > 0 || errno != EINTR) {
                why = n > 0 ? "it is larger than 64 MiB" : std::strerror(errno);
                result = Read::REFUSED;
            }
        }
        // Changed in place while it was read: the bytes may be of neither
        // version, and the next use reads them again.
        struct stat after;
        if (fstat(fd, &after) != 0 || !stampOf(after).sameVersion(stamp))
            stamp.racy = true;
    }
    close(fd);
    return result;
}

FileLock::Taken FileLock::failed(const std::string& why)
{
    failure = why;
    release();
    return Taken::FAILED;
}

// The lock file is open to whoever may write the settings file `settings`
// (and readable by all): its maker sees to it, also for one made before or
// under a private umask, and only for the lock file itself, never for a
// file it is another name of.
void FileLock::openToWriters(const struct stat& st, const Stamp& settings)
{
    if (st.st_uid != geteuid() || st.st_nlink != 1 || !S_ISREG(st.st_mode))
        return;
    mode_t added = 0644 | (settings.present ? mode_t(settings.mode) & 0222 : 0);
    // The settings file's group may write it: so may it the lock, where
    // this user may give the lock that group.
    if ((added & 020) && settings.group != uint32_t(st.st_gid) && fchown(lock, uid_t(-1), gid_t(settings.group)) != 0)
        added &= ~mode_t(020);
    if ((st.st_mode & added) != added)
        fchmod(lock, (st.st_mode & 07777) | added);
}

FileLock::Taken FileLock::take(const std::string& file, const Stamp& settings, Clock::time_point deadline)
{
    release();
    const size_t slash = file.rfind('/');
    folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    base = slash == std::string::npos ? file : file.substr(slash + 1);
    dir = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be passed but not listed is still written in.
    if (dir < 0 && errno == EACCES)
        dir = open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return failed(std::strerror(errno));
    // Where flock is a lock of the whole file's bytes (NFS), an exclusive
    // one needs the file open for writing; one this user may only read
    // serves on file systems whose flock is its own.
    const std::string name = lockName(base);
    const int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    lock = openat(dir, name.c_str(), O_RDWR | flags, 0666);
    const bool writable = lock >= 0;
    if (lock < 0 && errno == EACCES)
        lock = openat(dir, name.c_str(), O_RDONLY | flags, 0666);
    struct stat st;
    const bool opened = lock >= 0 && fstat(lock, &st) == 0;
    if (!opened || !S_ISREG(st.st_mode)) {
        const int error = errno;
        // Nothing there: the folder's own reason (read-only, say).
        if (!opened && fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return failed(std::strerror(error));
        return failed(brokenLock(name, st, error));
    }
    openToWriters(st, settings);
    LockWatch watch;
    for (;;) {
        if (flock(lock, LOCK_EX | LOCK_NB) == 0)
            return Taken::YES;
        const int refused = errno;
        // A lock file this user may only read, where the lock needs it
        // open for writing, is as no lock at all: the write goes through a
        // temporary of its own, as where the file system has none.
        if (refused == ENOLCK || refused == EOPNOTSUPP || refused == ENOSYS || refused == EINVAL ||
            (refused == EBADF && !writable)) {
            close(lock);
            lock = -1;
            return Taken::NO_LOCKS;
        }
        if (refused == EINTR)
            continue;
        if (refused != EWOULDBLOCK)
            return failed(std::strerror(refused));
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            release();
            return Taken::HELD_ELSEWHERE;
        }
        watch.wait(lock, std::min<Clock::duration>(deadline - now, maxLookSpacing));
    }
}

bool FileLock::covers(const std::string& file) const
{
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    struct stat named, held;
    return dir >= 0 && folder == folderPath && file.substr(slash + 1) == base && stat(folder.c_str(), &named) == 0 &&
           fstat(dir, &held) == 0 && sameFile(named, held);
}

void FileLock::release()
{
    // Let go of before the close, so that a waiter woken by the close
    // finds it free.
    if (lock >= 0) {
        flock(lock, LOCK_UN);
        close(lock);
    }
    if (dir >= 0)
        close(dir);
    lock = dir = -1;
}

bool NewVersion::fail(int error)
{
    failure = std::strerror(error);
    return false;
}

bool NewVersion::make(const Stamp& replaced)
{
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // Over a file, the new version is its owner's alone until it has the
    // file's group, and then the file's permissions, before its first byte:
    // nobody who may not read the file reads it here at any moment.
    const mode_t made = replaced.present ? mode_t(privateMode(replaced.mode)) : 0666;
    if (ownName) {
        static std::atomic<unsigned> serial{0};
        static const unsigned salt = std::random_device()();
        for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
            name = lock.name() + ".tmp." + std::to_string(long(getpid())) + "." + std::to_string(salt ^ ++serial);
            fd = openat(lock.folder(), name.c_str(), flags, made);
            if (fd < 0 && errno != EEXIST)
                return fail(errno);
        }
        if (fd < 0)
            return fail(EEXIST);
    } else {
        name = lock.name() + ".tmp";
        if (unlinkat(lock.folder(), name.c_str(), 0) != 0 && errno != ENOENT)
            return fail(errno);
        fd = openat(lock.folder(), name.c_str(), flags, made);
        if (fd < 0)
            return fail(errno);
    }
    if (!replaced.present)
        return true;
    const int error = takePermissionsOf(fd, replaced.mode, replaced.group);
    return error ? fail(error) : true;
}

bool NewVersion::write(const std::string& bytes)
{
    // A file-size limit would end the program with SIGXFSZ at the first
    // byte past it: a new version it cannot hold fails as on a full disk.
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes.size() > limit.rlim_cur)
        return fail(EFBIG);
    const int failure = writeWhole(fd, bytes.data(), bytes.size());
    return failure ? fail(failure) : true;
}

bool NewVersion::commit(Stamp& stamp)
{
    const Clock::time_point at = Clock::now();
    const bool sync = lastSync == Clock::time_point() || at - lastSync >= syncSpacing;
    if (sync && fsync(fd) != 0)
        return fail(errno);
    if (renameat(lock.folder(), name.c_str(), lock.folder(), lock.name().c_str()) != 0)
        return fail(errno);
    done = true;
    struct stat mine, there;
    if (fstat(fd, &mine) != 0)
        return fail(errno);
    // Under the lock only a program that takes none can have put another
    // file there: at the temporary's name before the rename, which then
    // put that file in place and left this one unlinked.
    if (fstatat(lock.folder(), lock.name().c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(there, mine)) {
        replaced = true;
        failure = ownName ? "another program's write replaced it at the same moment"
                          : "another program replaced its temporary \"" + name + "\" before it was renamed";
        return false;
    }
    if (sync) {
        // The new name itself survives a crash only once the folder is synced.
        // (A folder open only to be passed through cannot be synced.)
        fsync(lock.folder());
        lastSync = at;
    }
    stamp = stampOf(mine);
    return true;
}

void NewVersion::rollBack()
{
    if (fd < 0)
        return;
    struct stat mine, there;
    if (!done && fstat(fd, &mine) == 0 &&
        fstatat(lock.folder(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(there, mine))
        unlinkat(lock.folder(), name.c_str(), 0);
    done = true;
    close(fd);
    fd = -1;
}

} // namespace profiledisk
} // namespace platform
