// Settings files that other programs share: their lock, the writes of
// several programs, and the races between them, each forced at its moment.
#include "ProfileSupport.h"
#include "SystemCallSeams.h"
#include "support/ChildProgram.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using profiletest::namesIn;
using ProfileSharingTest = profiletest::ProfileTest;
using testsupport::HeldSettingsLock;

// Puts `bytes` in place of the file as another program's write does.
void replaceWith(const std::string& file, const std::string& bytes)
{
    testsupport::writeFile(file + ".other", bytes);
    ASSERT_EQ(std::rename((file + ".other").c_str(), file.c_str()), 0);
}

// Writes `bytes` over the file's own, in place, as an editor may.
void editInPlace(const std::string& file, const std::string& bytes, bool cut)
{
    const int fd = open(file.c_str(), O_WRONLY | (cut ? O_TRUNC : 0));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    close(fd);
}

// Two programs write the file at once, each its own key and both a shared
// one: each one's last value of its own key is there, the shared key holds
// one of their last values, the rest of the file is kept, and no write
// failed.
TEST_F(ProfileSharingTest, TwoProgramsWritingAtOnceKeepEachOthersKeys)
{
    const int writes = 300;
    profiletest::allAtOnce(2, [&](int w) {
        platform::ProfileFile file(ini);
        const std::string own = w ? "B" : "A";
        bool failed = false;
        for (int i = 1; i <= writes; ++i) {
            failed |= !file.write("Main", own, std::to_string(i));
            failed |= !file.write("Other", "Shared", own + std::to_string(i));
        }
        return !failed;
    });
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "A", 0), writes);
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "B", 0), writes);
    const std::string shared = platform::readProfileString(ini, "Other", "Shared", "-");
    EXPECT_TRUE(shared == "A" + std::to_string(writes) || shared == "B" + std::to_string(writes)) << shared;
    EXPECT_EQ(platform::readProfileString(ini, "Main", "Title", "-"), "My Game");
    EXPECT_EQ(platform::readProfileString(ini, "Other", "last", "-"), "end");
    EXPECT_EQ(access(tmp.file("game.ini.tmp").c_str(), F_OK), -1);
}

// A program killed in the middle of a write (here as it was to rename
// its temporary) leaves the file as it was, or none when it was the first
// write, and its temporary; it holds no lock then, and the next write
// makes the temporary anew. (A file not there yet is named as the engine
// names it.)
TEST_F(ProfileSharingTest, AWriterKilledMidWriteLeavesTheFileAndTheNextWriteGoesOn)
{
    const std::string start = tmp.read("game.ini");
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "over a file" : "the first write");
        const std::string name = present ? "game.ini" : "GAME.INI";
        if (!present) {
            ASSERT_EQ(std::remove(tmp.file("game.ini").c_str()), 0);
        }
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            const struct rlimit noCore = {0, 0};
            if (setrlimit(RLIMIT_CORE, &noCore) != 0)
                _exit(2);
            seams::onRenameat = [](int, const char*, int, const char*) { return raise(SIGKILL); };
            platform::writeProfileString(ini, "Main", "Volume", "99");
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_NE(tmp.read(name + ".tmp").find("Volume=99\r\n"), std::string::npos);
        EXPECT_EQ(access(tmp.file(name).c_str(), F_OK), present ? 0 : -1);
        EXPECT_EQ(tmp.read(name), present ? start : "");

        platform::ProfileFile file(ini);
        ASSERT_TRUE(file.write("Third", "k", "v"));
        EXPECT_EQ(tmp.read(name), (present ? start + "\r\n" : std::string()) + "[Third]\r\nk=v\r\n");
        EXPECT_EQ(access(tmp.file(name + ".tmp").c_str(), F_OK), -1);
    }
}

// Another program holds the file's lock (stopped in the middle of its
// write): put(), flush() and the file layer's use of a file each try the
// lock once at most, never waiting (a flush at once, the others no sooner
// than a moment after the last try), and every read sees the changes. A
// write made now, and the end, wait a moment and then fail, naming the
// lock. Once it is free, the next try writes them all.
TEST_F(ProfileSharingTest, AnotherProgramsLockHoldsNoUseBackAndTheChangesLandOnceItIsFree)
{
    const std::string before = tmp.read("game.ini");
    platform::ProfileFile file(ini);
    auto held = std::make_unique<HeldSettingsLock>(tmp.file("game.ini"));
    ASSERT_TRUE(held->held());
    seams::Clear clear;
    int tries = 0;
    seams::onFlock = [&](int fd, int operation) {
        tries += (operation & LOCK_EX) != 0;
        return seams::realFlock(fd, operation);
    };
    auto triesOf = [&](const std::function<void()>& use) {
        const int start = tries;
        use();
        return tries - start;
    };
    for (int i = 1; i <= 50; ++i) {
        EXPECT_LE(triesOf([&] { ASSERT_TRUE(file.put("Main", "Volume", std::to_string(i))); }), 1);
        EXPECT_EQ(triesOf([&] { ASSERT_TRUE(file.flush()); }), 1);
        EXPECT_LE(triesOf([&] {
                      std::FILE* other = platform::openFile("T:\\other.txt", "wb");
                      ASSERT_NE(other, nullptr);
                      std::fclose(other);
                  }),
                  1);
    }
    EXPECT_EQ(tmp.read("game.ini"), before);
    EXPECT_EQ(file.readInt("Main", "Volume", 0), 50);
    EXPECT_EQ(file.failedWrites(), 0u);

    // A write made now waits two seconds, looking at the lock now and then
    // while nobody lets go of it (not every tenth of a millisecond): it
    // costs little.
    EXPECT_LT(triesOf([&] { EXPECT_FALSE(file.write("Main", "Now", "1")); }), 4000);
    EXPECT_EQ(file.writeFailure(), "another program kept it locked");
    EXPECT_FALSE(file.finish());
    EXPECT_EQ(file.writeFailure(), "another program kept it locked");
    EXPECT_EQ(tmp.read("game.ini"), before);

    // Free again: a spaced try goes through (here, the opening of a file).
    ASSERT_TRUE(file.put("Main", "Volume", "51"));
    held.reset();
    const auto deadline = Clock::now() + std::chrono::seconds(testsupport::PATIENCE_SECONDS);
    while (tmp.read("game.ini") == before) {
        ASSERT_LT(Clock::now(), deadline) << "no later try went through";
        std::fclose(platform::openFile("T:\\other.txt", "wb"));
    }
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "Volume", 0), 51);
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "Now", 0), 1);
}

// The end waits for another program's lock: let go while it waits, the
// lock is taken and the changes written, whether the end is finish() or
// the copy's end.
TEST_F(ProfileSharingTest, TheEndWaitsForAnotherProgramsLock)
{
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "the copy's end" : "finish()");
        auto file = std::make_unique<platform::ProfileFile>(ini);
        auto held = std::make_unique<HeldSettingsLock>(tmp.file("game.ini"));
        ASSERT_TRUE(held->held());
        ASSERT_TRUE(file->put("Main", "Volume", destroyed ? "2" : "1"));
        seams::Clear clear;
        int refused = 0;
        seams::onFlock = [&](int fd, int operation) {
            const int result = seams::realFlock(fd, operation);
            const int error = errno;
            if (result != 0 && ++refused == 1)
                held.reset();
            errno = error;
            return result;
        };
        if (destroyed)
            file.reset();
        else
            EXPECT_TRUE(file->finish()) << file->writeFailure();
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(platform::readProfileInt(ini, "Main", "Volume", 0), destroyed ? 2 : 1);
    }
}

// Writers that take the lock in turn leave it free for moments only, each
// taking it again at its next write: a write made now, and the end, are
// woken as the holder lets go of it, not at their next look. Here another
// program lets go while one waits: its wait ends because the lock file was
// closed, and the next look takes it.
TEST_F(ProfileSharingTest, AWaitingWriteIsWokenAsTheLockIsLetGo)
{
    for (bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd ? "finish()" : "write()");
        platform::ProfileFile file(ini);
        auto held = std::make_unique<HeldSettingsLock>(tmp.file("game.ini"));
        ASSERT_TRUE(held->held());
        seams::Clear clear;
        int refused = 0;
        std::vector<int> waits; // what each wait answered: 0 when it ran out
        seams::onFlock = [&](int fd, int operation) {
            const int result = seams::realFlock(fd, operation);
            const int error = errno;
            if (result != 0 && (operation & LOCK_EX) && ++refused == 3)
                held.reset();
            errno = error;
            return result;
        };
        seams::onPpoll = [&](pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
            const int result = seams::realPpoll(fds, count, timeout, mask);
            waits.push_back(result);
            return result;
        };
        const std::string volume = atTheEnd ? "2" : "1";
        if (atTheEnd) {
            ASSERT_TRUE(file.put("Main", "Volume", volume));
            EXPECT_TRUE(file.finish()) << file.writeFailure();
        } else {
            EXPECT_TRUE(file.write("Main", "Volume", volume)) << file.writeFailure();
        }
        EXPECT_EQ(refused, 3);
        ASSERT_FALSE(waits.empty());
        EXPECT_GT(waits.back(), 0) << "the last wait ran out rather than being woken";
        EXPECT_NE(tmp.read("game.ini").find("Volume=" + volume + "\r\n"), std::string::npos);
    }
}

// A holder whose letting go inotify does not tell (a program on another
// machine of a network file system; here one that lets go without closing
// the lock file) is found by the waiter's own looks, which are never more
// than 5 ms apart: the wait in which it let go runs out, and the next look
// takes the lock. Each look's bound is read at the wait itself, so a
// loaded machine cannot blur it.
TEST_F(ProfileSharingTest, AHolderLettingGoUnseenIsFoundByLooksAFewMillisecondsApart)
{
    platform::ProfileFile file(ini);
    const int holder = open(tmp.file("game.ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    seams::Clear clear;
    std::vector<int64_t> bounds; // of each wait, in microseconds
    std::vector<int> waits;      // what each answered: 0 when it ran out
    seams::onPpoll = [&](pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
        bounds.push_back(timeout ? int64_t(timeout->tv_sec) * 1000000 + timeout->tv_nsec / 1000 : -1);
        if (bounds.size() == 3)
            seams::realFlock(holder, LOCK_UN);
        const int result = seams::realPpoll(fds, count, timeout, mask);
        waits.push_back(result);
        return result;
    };
    EXPECT_TRUE(file.write("Main", "Volume", "1")) << file.writeFailure();
    close(holder);
    EXPECT_EQ(waits, (std::vector<int>{0, 0, 0}));
    for (int64_t bound : bounds)
        EXPECT_TRUE(bound > 0 && bound <= 5000) << bound << " microseconds";
    EXPECT_NE(tmp.read("game.ini").find("Volume=1\r\n"), std::string::npos);
}

// A player whose umask keeps his files to himself (077) makes the lock file
// at his first write; another player who may write the settings file (here
// one that all may write, in a folder all may pass) takes the lock all the
// same and writes.
TEST_F(ProfileSharingTest, ALockFileMadeUnderAPrivateUmaskServesEveryoneWhoMayWriteTheFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a second user to write after the first can be had as root only";
    const std::string closed = profiletest::openToOthers(tmp.path(), 0777);
    if (!closed.empty())
        GTEST_SKIP() << closed << " cannot be passed by another user";
    ASSERT_EQ(chmod(tmp.file("game.ini").c_str(), 0666), 0);
    const mode_t umaskBefore = umask(077);
    const bool written = platform::writeProfileString(ini, "Main", "Volume", "1");
    umask(umaskBefore);
    ASSERT_TRUE(written);
    const std::string said = profiletest::asAnotherUser([this] {
        platform::ProfileFile file(ini);
        return file.write("Main", "Volume", "2") ? std::string() : "the write failed: " + file.writeFailure();
    });
    EXPECT_EQ(said, "");
    EXPECT_NE(tmp.read("game.ini").find("Volume=2\r\n"), std::string::npos);
}

// Where an exclusive flock needs the file open for writing (NFS), a write
// takes the lock all the same, and two programs writing in a loop keep
// each other's keys.
TEST_F(ProfileSharingTest, WhereTheLockNeedsTheFileOpenForWritingWritesTakeIt)
{
    seams::LockNeedsWriting nfs;
    platform::ProfileFile file(ini);
    EXPECT_TRUE(file.write("Main", "Volume", "1")) << file.writeFailure();
    EXPECT_EQ(nfs.refused, 0);
    const int writes = 100;
    profiletest::allAtOnce(2, [&](int w) {
        const std::string own = w ? "B" : "A";
        platform::ProfileFile mine(ini);
        bool failed = false;
        for (int i = 1; i <= writes; ++i)
            failed |= !mine.write("Main", own, std::to_string(i));
        return !failed && nfs.refused == 0;
    });
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "A", 0), writes);
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "B", 0), writes);
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "Volume", 0), 1);
}

// Two players of one group who may both write the settings file take its
// lock where it needs the file open for writing, whoever made the lock
// file, also one of whose groups that group is not the main one (the lock
// file is made in his main group, and given the file's); a user who may
// write the settings file but only read the lock file (left so by its
// owner) writes as without locks.
TEST_F(ProfileSharingTest, PlayersWhoMayWriteTheFileMayWriteItsLock)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "players of one group can be had as root only";
    const std::string closed = profiletest::openToOthers(tmp.path(), 0777);
    if (!closed.empty())
        GTEST_SKIP() << closed << " cannot be passed by another user";
    const gid_t players = 60000;
    const std::string settings = tmp.file("game.ini"), lock = tmp.file("game.ini.lock");
    ASSERT_EQ(chown(settings.c_str(), 60001, players), 0);
    ASSERT_EQ(chmod(settings.c_str(), 0664), 0);
    seams::LockNeedsWriting nfs;
    auto writes = [&](const std::string& key) {
        return [&, key] {
            umask(022);
            platform::ProfileFile file(ini);
            if (!file.write("Main", key, "1"))
                return "the write failed: " + file.writeFailure();
            return nfs.refused ? std::string("it took no lock") : std::string();
        };
    };
    for (bool mainGroup : {true, false}) {
        SCOPED_TRACE(mainGroup ? "the first writer's main group" : "a supplementary group of the first writer");
        std::remove(lock.c_str());
        // A key of its own each time: a value the file holds already is
        // no write once the file's change is past the racy window, and
        // takes no lock.
        EXPECT_EQ(mainGroup ? profiletest::inChild(writes("A"), 60001, players)
                            : profiletest::inChild(writes("D"), 60001, 60003, {players}),
                  "");
        struct stat st;
        ASSERT_EQ(stat(lock.c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, players);
        EXPECT_EQ(st.st_mode & 0060, 0060u) << std::oct << st.st_mode;
        EXPECT_EQ(profiletest::inChild(writes("B"), 60002, players), "");
    }

    ASSERT_EQ(chmod(settings.c_str(), 0666), 0);
    const std::string said = profiletest::inChild(
        [&] {
            platform::ProfileFile file(ini);
            if (!file.write("Main", "C", "1"))
                return "the write failed: " + file.writeFailure();
            return nfs.refused == 1 ? std::string() : "looks at the lock: " + std::to_string(nfs.refused);
        },
        60004, 60004);
    EXPECT_EQ(said, "");
    for (const char* key : {"A", "B", "C", "D"})
        EXPECT_EQ(platform::readProfileInt(ini, "Main", key, 0), 1) << key;
    EXPECT_EQ(namesIn(tmp.path(), "game.ini."), std::vector<std::string>{"game.ini.lock"});
}

// The lock file's owner opens it to the settings file's writers, but only
// the lock file itself: not where it is another name of a file (a hard
// link), nor another user's lock file, whatever this user may do.
TEST_F(ProfileSharingTest, OnlyTheWritersOwnLockFileIsOpenedToOthers)
{
    const std::string lock = tmp.file("game.ini.lock"), secret = tmp.file("secret");
    ASSERT_EQ(chmod(tmp.file("game.ini").c_str(), 0644), 0);
    struct Case {
        const char* what;
        std::function<int()> make;
        std::string looked; // the file whose permissions are checked
        mode_t mode;        // they are then
    } cases[] = {
        {"its own, made private", [&] { return close(open(lock.c_str(), O_CREAT | O_WRONLY, 0600)); }, lock, 0644},
        {"a hard link to a private file",
         [&] { return close(open(secret.c_str(), O_CREAT | O_WRONLY, 0600)) || link(secret.c_str(), lock.c_str()); },
         secret, 0600},
        {"another user's, private",
         [&] {
             return geteuid() != 0 || close(open(lock.c_str(), O_CREAT | O_WRONLY, 0600)) ||
                    chown(lock.c_str(), profiletest::otherUser, profiletest::otherUser);
         },
         lock, 0600},
    };
    int volume = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.make() != 0) {
            EXPECT_EQ(geteuid() != 0, std::string(c.what).find("another") == 0);
            continue;
        }
        ASSERT_EQ(chmod(c.looked.c_str(), 0600), 0);
        EXPECT_TRUE(platform::writeProfileString(ini, "Main", "Volume", std::to_string(++volume)));
        struct stat st;
        ASSERT_EQ(stat(c.looked.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << st.st_mode;
        std::remove(lock.c_str());
        std::remove(secret.c_str());
    }
}

// Something at the lock's name that cannot serve as the lock fails every
// write with a reason that names the lock.
TEST_F(ProfileSharingTest, ABrokenLockIsNamedInTheReason)
{
    const std::string before = tmp.read("game.ini"), lock = tmp.file("game.ini.lock");
    struct Case {
        const char* what;
        std::function<int()> make;
        const char* why;
    } cases[] = {
        {"a folder", [&] { return mkdir(lock.c_str(), 0755); }, "is a folder"},
        {"a link that leads nowhere", [&] { return symlink("nowhere", lock.c_str()); }, "is a symbolic link"},
        {"another user's link to a file",
         [&] {
             return symlink("game.ini", lock.c_str()) ||
                    (geteuid() == 0 && lchown(lock.c_str(), profiletest::otherUser, profiletest::otherUser));
         },
         "is a symbolic link"},
        {"a pipe", [&] { return mkfifo(lock.c_str(), 0644); }, "is not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.make(), 0);
        {
            platform::ProfileFile file(ini);
            EXPECT_FALSE(file.write("Main", "Volume", "1"));
            EXPECT_EQ(file.writeFailure(), std::string("its lock \"game.ini.lock\" ") + c.why);
        }
        EXPECT_EQ(tmp.read("game.ini"), before);
        ASSERT_EQ(std::remove(lock.c_str()), 0);
    }
}

// A temporary at the name that this user may not remove (left by another
// user in a folder this one may not write): the write fails at once with
// the reason, whatever it is, rather than trying again until its deadline
// (its removal is tried once).
TEST_F(ProfileSharingTest, ATemporaryThatCannotBeRemovedFailsTheWriteAtOnce)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's temporary can be made by root only";
    const std::string closed = profiletest::openToOthers(tmp.path(), 0755);
    if (!closed.empty())
        GTEST_SKIP() << closed << " cannot be passed by another user";
    // The lock is there, and the file may be written by all.
    ASSERT_TRUE(platform::writeProfileString(ini, "Main", "Volume", "0"));
    ASSERT_EQ(chmod(tmp.file("game.ini").c_str(), 0666), 0);
    const std::string temporary = tmp.file("game.ini.tmp");
    struct Case {
        const char* what;
        std::function<int()> make;
    } cases[] = {
        {"a file", [&] { return testsupport::writeFile(temporary, "left"), 0; }},
        {"a link", [&] { return symlink("game.ini", temporary.c_str()); }},
        {"a pipe", [&] { return mkfifo(temporary.c_str(), 0644); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(temporary.c_str());
        ASSERT_EQ(c.make(), 0);
        const std::string said = profiletest::asAnotherUser([this] {
            seams::Clear clear;
            int removals = 0;
            seams::onUnlinkat = [&](int folder, const char* path, int flags) {
                removals += seams::nameIn(path) == "game.ini.tmp";
                return seams::realUnlinkat(folder, path, flags);
            };
            platform::ProfileFile file(ini);
            if (file.write("Main", "Volume", "1"))
                return std::string("the write succeeded");
            if (file.writeFailure() != "Permission denied")
                return "the write failed with: " + file.writeFailure();
            if (removals != 1)
                return "the temporary's removal was tried " + std::to_string(removals) + " times";
            return std::string();
        });
        EXPECT_EQ(said, "");
        struct stat st;
        EXPECT_EQ(lstat(temporary.c_str(), &st), 0);
    }
}

// Where the file system has no locks, two programs writing at once keep
// every key neither of them changed; each write goes through a temporary
// of its own, which none leaves behind, not even a write that fails.
TEST_F(ProfileSharingTest, WithoutLocksTwoWritersKeepTheKeysNeitherChanged)
{
    seams::Clear clear;
    int refused = 0;
    seams::onFlock = [&](int, int) {
        ++refused;
        errno = ENOLCK;
        return -1;
    };
    ASSERT_TRUE(platform::writeProfileString(ini, "Main", "Volume", "7"));
    EXPECT_EQ(refused, 1);
    {
        testsupport::FileSizeLimit limit(4);
        EXPECT_FALSE(platform::writeProfileString(ini, "Main", "Volume", "8"));
    }
    // (The copy's end tried the failed write once more.)
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(namesIn(tmp.path(), "game.ini."), std::vector<std::string>{"game.ini.lock"});

    profiletest::allAtOnce(2, [&](int w) {
        platform::ProfileFile file(ini);
        bool failed = false;
        for (int i = 1; i <= 300; ++i)
            if (!file.write(w ? "Other" : "Main", w ? "B" : "A", std::to_string(i))) {
                failed = true;
                std::fprintf(stderr, "write %d of %d failed: %s\n", i, w, file.writeFailure().c_str());
            }
        return !failed && refused >= 303;
    });
    seams::onFlock = nullptr;
    EXPECT_EQ(platform::readProfileString(ini, "Main", "Title", "-"), "My Game");
    EXPECT_EQ(platform::readProfileString(ini, "Main", "Volume", "-"), "7");
    EXPECT_EQ(platform::readProfileString(ini, "Other", "Title", "-"), "other");
    EXPECT_EQ(platform::readProfileString(ini, "Other", "last", "-"), "end");
    EXPECT_EQ(tmp.read("game.ini").rfind("; settings\r\n[Main]\r\n", 0), 0u);
    EXPECT_EQ(namesIn(tmp.path(), "game.ini."), std::vector<std::string>{"game.ini.lock"});
}

// A write that fails after taking the lock (a full disk; here a file size
// limit) rolls back once, its own temporary only: a file that another
// writer makes at that name once it is removed stays, and so does one that
// another program renames over the temporary before the rollback.
TEST_F(ProfileSharingTest, AFailedWriteRemovesItsOwnTemporaryOnly)
{
    const std::string before = tmp.read("game.ini"), temporary = tmp.file("game.ini.tmp");
    for (bool beforeTheRollback : {false, true}) {
        SCOPED_TRACE(beforeTheRollback ? "put there before the rollback" : "made there after it");
        tmp.write("game.ini", before);
        seams::Clear clear;
        int removed = 0, planted = 0;
        seams::onUnlinkat = [&](int folder, const char* path, int flags) {
            const int result = seams::realUnlinkat(folder, path, flags);
            if (result == 0 && seams::nameIn(path) == "game.ini.tmp" && ++removed == 1 && !beforeTheRollback)
                testsupport::writeFile(temporary, "new");
            return result;
        };
        seams::onOpenat = [&](int folder, const char* path, int flags, mode_t mode) {
            const int fd = seams::realOpenat(folder, path, flags, mode);
            if (beforeTheRollback && fd >= 0 && (flags & O_CREAT) && seams::nameIn(path) == "game.ini.tmp" &&
                ++planted == 1) {
                testsupport::writeFile(tmp.file("other"), "new");
                EXPECT_EQ(std::rename(tmp.file("other").c_str(), temporary.c_str()), 0);
            }
            return fd;
        };
        platform::ProfileFile file(ini);
        {
            testsupport::FileSizeLimit limit(4);
            EXPECT_FALSE(file.write("Main", "Volume", "99"));
        }
        EXPECT_EQ(file.writeFailure(), std::strerror(EFBIG));
        EXPECT_EQ(removed, beforeTheRollback ? 0 : 1);
        EXPECT_EQ(planted, beforeTheRollback ? 1 : 0);
        EXPECT_EQ(tmp.read("game.ini.tmp"), "new");
        EXPECT_EQ(tmp.read("game.ini"), before);
    }
}

// Another name of a file (a hard link) put at the temporary's name between
// its removal and its making, by a program that takes no lock, is not
// written through: the write fails, the file keeps its bytes, and the next
// flush makes the change.
TEST_F(ProfileSharingTest, AHardLinkPutAtTheTemporaryAsItIsMadeIsNotWrittenThrough)
{
    tmp.write("elsewhere.txt", "not settings");
    seams::Clear clear;
    int planted = 0;
    seams::onOpenat = [&](int folder, const char* path, int flags, mode_t mode) {
        if ((flags & O_CREAT) && seams::nameIn(path) == "game.ini.tmp" && ++planted == 1) {
            EXPECT_EQ(link(tmp.file("elsewhere.txt").c_str(), tmp.file("game.ini.tmp").c_str()), 0);
        }
        return seams::realOpenat(folder, path, flags, mode);
    };
    platform::ProfileFile file(ini);
    EXPECT_FALSE(file.write("Main", "Volume", "5"));
    EXPECT_EQ(planted, 1);
    EXPECT_EQ(file.writeFailure(), std::strerror(EEXIST));
    EXPECT_EQ(tmp.read("elsewhere.txt"), "not settings");
    EXPECT_TRUE(file.flush()) << file.writeFailure();
    EXPECT_NE(tmp.read("game.ini").find("Volume=5\r\n"), std::string::npos);
    EXPECT_EQ(tmp.read("elsewhere.txt"), "not settings");
}

// Where a stamp cannot tell two versions apart (the stat calls made to
// give times of whole seconds, too recent to be trusted, and one inode
// number for every file, as ext2 gives a replaced file's number back at
// once), the bytes decide: another program's two writes, or an edit in
// place of the same size, made since this copy last wrote are kept. Where
// times are long past, the stamp is trusted, and a version that differs in
// its inode or its size alone is told apart by it.
TEST_F(ProfileSharingTest, VersionsThatLookAlikeAreToldApartByTheirBytes)
{
    const std::string file = tmp.file("game.ini");
    const int64_t recent = int64_t(std::time(nullptr)) + 3600, past = 1000000000;
    struct Case {
        const char* what;
        int64_t seconds;
        bool oneInode;
        std::function<void()> other;
        const char* b; // its value of b
    } cases[] = {
        {"two writes of another program", recent, true,
         [&] {
             replaceWith(file, "[S]\r\na=1\r\nb=1\r\n");
             replaceWith(file, "[S]\r\na=1\r\nb=2\r\n");
         },
         "2"},
        {"an edit in place", recent, true, [&] { editInPlace(file, "[S]\r\na=1\r\nb=3\r\n", false); }, "3"},
        {"another inode", past, false, [&] { replaceWith(file, "[S]\r\na=1\r\nb=4\r\n"); }, "4"},
        {"another size", past, true, [&] { editInPlace(file, "[S]\r\na=1\r\nb=55\r\n", true); }, "55"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tmp.write("game.ini", "[S]\r\na=0\r\nb=0\r\n");
        seams::Clear clear;
        seams::onStat = [&c](struct stat& st) {
            if (!S_ISREG(st.st_mode))
                return;
            st.st_mtim = st.st_ctim = timespec{time_t(c.seconds), 0};
            if (c.oneInode)
                st.st_ino = 1;
        };
        platform::ProfileFile p(ini);
        ASSERT_TRUE(p.write("S", "a", "1"));
        c.other();
        // A read sees it too: at once by a stamp to be trusted, a moment
        // later by the bytes (10 ms; a second is ample on a loaded machine).
        const auto deadline = Clock::now() + std::chrono::seconds(c.seconds == past ? 0 : 1);
        while (p.readString("S", "b", "-") != c.b)
            ASSERT_LT(Clock::now(), deadline) << "no read sees it";
        ASSERT_TRUE(p.write("S", "a", "2"));
        EXPECT_EQ(tmp.read("game.ini"), std::string("[S]\r\na=2\r\nb=") + c.b + "\r\n");
    }
}

// A file whose stamp is to be trusted is read once: the copy keeps what it
// parsed, and a hundred reads open it no more.
TEST_F(ProfileSharingTest, AFileThatDidNotChangeIsNotReadAgain)
{
    seams::Clear clear;
    seams::onStat = [](struct stat& st) {
        if (S_ISREG(st.st_mode))
            st.st_mtim = st.st_ctim = timespec{1000000000, 0};
    };
    int opened = 0;
    seams::onOpenat = [&](int folder, const char* path, int flags, mode_t mode) {
        opened += seams::nameIn(path) == "game.ini";
        return seams::realOpenat(folder, path, flags, mode);
    };
    platform::ProfileFile file(ini);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(file.readString("Main", "Title", "-"), "My Game");
    EXPECT_EQ(opened, 1);
}

// The settings file is a link, retargeted from A to B while a write waits
// for A's lock, and B's lock is held meanwhile: the write follows the link
// to B once it holds A's lock, waits for B's, and writes B alone; A keeps
// its bytes and gets no temporary. So for a link opened by its name, and
// for a file that became a link while a change of it waited.
TEST_F(ProfileSharingTest, ALinkRetargetedWhileItsLockIsAwaitedIsFollowed)
{
    for (bool becameALink : {false, true}) {
        SCOPED_TRACE(becameALink ? "a file that became a link" : "a link");
        testsupport::TempDir dir;
        platform::mapDrive('T', dir.path(), platform::DriveKind::FixedDisk);
        dir.write("A.ini", "[S]\r\nfrom=A\r\n");
        dir.write("B.ini", "[S]\r\nfrom=B\r\n");
        const std::string link = dir.file("L.ini");
        std::unique_ptr<HeldSettingsLock> heldA, heldB;
        platform::ProfileFile file("T:\\L.ini");
        if (becameALink) {
            dir.write("L.ini", "[S]\r\nfrom=L\r\n");
            EXPECT_EQ(file.readString("S", "from", "-"), "L");
            HeldSettingsLock heldL(link);
            ASSERT_TRUE(file.put("S", "k", "1"));
            ASSERT_EQ(symlink("A.ini", (link + ".new").c_str()), 0);
            ASSERT_EQ(std::rename((link + ".new").c_str(), link.c_str()), 0);
        } else {
            ASSERT_EQ(symlink("A.ini", link.c_str()), 0);
            EXPECT_EQ(file.readString("S", "from", "-"), "A");
        }
        heldA = std::make_unique<HeldSettingsLock>(dir.file("A.ini"));
        seams::Clear clear;
        int refusedA = 0, refusedB = 0;
        seams::onFlock = [&](int fd, int operation) {
            const int result = seams::realFlock(fd, operation);
            const int error = errno;
            const std::string name = seams::nameIn(seams::pathOf(fd).c_str());
            if (result != 0 && name == "A.ini.lock" && ++refusedA == 1) {
                EXPECT_EQ(symlink("B.ini", (link + ".new").c_str()), 0);
                EXPECT_EQ(std::rename((link + ".new").c_str(), link.c_str()), 0);
                heldB = std::make_unique<HeldSettingsLock>(dir.file("B.ini"));
                heldA.reset();
            } else if (result != 0 && name == "B.ini.lock" && ++refusedB == 1) {
                EXPECT_EQ(dir.read("B.ini"), "[S]\r\nfrom=B\r\n");
                heldB.reset();
            }
            errno = error;
            return result;
        };
        ASSERT_TRUE(file.write("S", "k", "1")) << file.writeFailure();
        EXPECT_EQ(refusedA, 1);
        EXPECT_EQ(refusedB, 1);
        EXPECT_EQ(dir.read("A.ini"), "[S]\r\nfrom=A\r\n");
        EXPECT_EQ(dir.read("B.ini"), "[S]\r\nfrom=B\r\nk=1\r\n");
        EXPECT_EQ(namesIn(dir.path(), "A.ini."), std::vector<std::string>{"A.ini.lock"});
        EXPECT_EQ(namesIn(dir.path(), "B.ini."), std::vector<std::string>{"B.ini.lock"});
        EXPECT_EQ(file.readString("S", "from", "-"), "B");
    }
}

// The file's name swapped for another user's link between the look at it
// and its opening: nothing is read through the link, and nothing written.
TEST_F(ProfileSharingTest, AFileSwappedForAnotherUsersLinkIsNeitherReadNorWritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a link of another user can be made by root only";
    tmp.write("secret.ini", "[Main]\r\nTitle=secret\r\n");
    seams::Clear clear;
    int swapped = 0;
    seams::onOpenat = [&](int folder, const char* path, int flags, mode_t mode) {
        if (seams::nameIn(path) == "game.ini" && ++swapped == 1) {
            EXPECT_EQ(symlink("secret.ini", tmp.file("planted").c_str()), 0);
            EXPECT_EQ(lchown(tmp.file("planted").c_str(), profiletest::otherUser, profiletest::otherUser), 0);
            EXPECT_EQ(std::rename(tmp.file("planted").c_str(), tmp.file("game.ini").c_str()), 0);
        }
        return seams::realOpenat(folder, path, flags, mode);
    };
    platform::ProfileFile file(ini);
    EXPECT_EQ(file.readString("Main", "Title", "-"), "-");
    EXPECT_EQ(swapped, 1);
    EXPECT_FALSE(file.write("Main", "Title", "x"));
    EXPECT_EQ(file.writeFailure(), "it is a symbolic link that another user owns");
    EXPECT_EQ(tmp.read("secret.ini"), "[Main]\r\nTitle=secret\r\n");
}

// Another program puts a link at the temporary between its writing and its
// rename: the rename puts that link in the file's place, which is no write.
// The write says so, the change waits in the copy, and the file the link
// leads to keeps its bytes (the link, another user's, is not followed).
TEST_F(ProfileSharingTest, ALinkPutAtTheTemporaryBeforeTheRenameIsNoWrite)
{
    tmp.write("victim.txt", "not settings");
    seams::Clear clear;
    int planted = 0;
    seams::onRenameat = [&](int fromFolder, const char* from, int toFolder, const char* to) {
        if (seams::nameIn(from) == "game.ini.tmp" && ++planted == 1) {
            EXPECT_EQ(symlink(tmp.file("victim.txt").c_str(), tmp.file("planted").c_str()), 0);
            if (geteuid() == 0) {
                EXPECT_EQ(lchown(tmp.file("planted").c_str(), profiletest::otherUser, profiletest::otherUser), 0);
            }
            EXPECT_EQ(std::rename(tmp.file("planted").c_str(), tmp.file("game.ini.tmp").c_str()), 0);
        }
        return seams::realRenameat(fromFolder, from, toFolder, to);
    };
    platform::ProfileFile file(ini);
    EXPECT_FALSE(file.write("Main", "Volume", "5"));
    EXPECT_EQ(planted, 1);
    EXPECT_EQ(file.writeFailure(), "another program replaced its temporary \"game.ini.tmp\" before it was renamed");
    EXPECT_EQ(file.readInt("Main", "Volume", 0), 5);
    EXPECT_EQ(tmp.read("victim.txt"), "not settings");
    if (geteuid() != 0)
        return;
    EXPECT_FALSE(file.write("Main", "Level", "1"));
    EXPECT_EQ(file.writeFailure(), "it is a symbolic link that another user owns");
    EXPECT_EQ(tmp.read("victim.txt"), "not settings");
}

// Several programs share the file for a few seconds: three write keys of
// their own, one whose every write fails (a file size limit) writes too,
// and one now and then moves the file aside and puts a link to it in its
// place, then moves it back, under the lock as a writer does. No key that
// nobody changes is ever missing, no write of the three fails, and each
// one's last value is in the file.
TEST_F(ProfileSharingTest, ManyProgramsOneFailingOneMovingTheFileLoseNoKey)
{
    std::string untouched = "[Kept]\r\n";
    for (int k = 0; k < 50; ++k)
        untouched += "K" + std::to_string(k) + "=" + std::to_string(k * 7) + "\r\n";
    const std::string file = tmp.file("game.ini"), aside = tmp.file("aside.ini");
    tmp.write("game.ini", untouched + "[Main]\r\n");
    auto allKept = [&](const std::string& bytes) { return bytes.find(untouched) != std::string::npos; };
    profiletest::allAtOnce(6, [&](int w) {
        // Two seconds from its own start: on a loaded machine a program may
        // start late.
        const auto until = Clock::now() + std::chrono::seconds(2);
        if (w < 4) {
            // The writers; the fourth may write no more than 16 bytes.
            if (w == 3) {
                const struct rlimit small = {16, RLIM_INFINITY};
                std::signal(SIGXFSZ, SIG_IGN);
                if (setrlimit(RLIMIT_FSIZE, &small) != 0)
                    return false;
            }
            // Named in the case the file has: the mover leaves the name
            // empty for a moment, and a name in another case would then
            // lead to a new file named as the engine names it (as a file
            // removed is made anew), which no lock of the mover covers.
            platform::ProfileFile settings("T:\\game.ini");
            int i = 0, failed = 0;
            do {
                if (!settings.write("Main", "W" + std::to_string(w), std::to_string(++i)) && ++failed && w != 3)
                    std::fprintf(stderr, "write %d of writer %d failed: %s\n", i, w, settings.writeFailure().c_str());
            } while (Clock::now() < until);
            testsupport::writeFile(tmp.file("last" + std::to_string(w)), std::to_string(i));
            return failed == (w == 3 ? i : 0);
        }
        if (w == 4) {
            // The one moving the file, holding the locks of both names.
            while (Clock::now() < until) {
                {
                    HeldSettingsLock heldFile(file), heldAside(aside);
                    if (!heldFile.held() || !heldAside.held() || std::rename(file.c_str(), aside.c_str()) != 0 ||
                        symlink("aside.ini", (file + ".link").c_str()) != 0 ||
                        std::rename((file + ".link").c_str(), file.c_str()) != 0)
                        return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                {
                    HeldSettingsLock heldFile(file), heldAside(aside);
                    if (std::rename(aside.c_str(), file.c_str()) != 0)
                        return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return true;
        }
        // A reader of the bytes, as any program reads the file.
        while (Clock::now() < until) {
            const int fd = open(file.c_str(), O_RDONLY);
            if (fd < 0) {
                if (errno != ENOENT)
                    return false;
                continue;
            }
            std::string bytes;
            char chunk[4096];
            for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
                bytes.append(chunk, size_t(n));
            close(fd);
            if (!allKept(bytes))
                return false;
        }
        return true;
    });
    EXPECT_TRUE(allKept(testsupport::readFile(file)));
    for (int w = 0; w < 3; ++w)
        EXPECT_EQ(platform::readProfileString(ini, "Main", "W" + std::to_string(w), "-"),
                  tmp.read("last" + std::to_string(w)));
}

} // namespace
