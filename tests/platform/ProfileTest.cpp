#include "platform/Drives.h"
#include "platform/FileIO.h"
#include "platform/Profile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <dirent.h>
#include <dlfcn.h>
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
// While set, flock answers as on a file system without locks (some
// network and FUSE file systems).
std::atomic<bool> noLocks{false};
} // namespace

// The engine's calls of flock come here while this program runs.
extern "C" int flock(int fd, int operation)
{
    if (noLocks) {
        errno = ENOLCK;
        return -1;
    }
    using Flock = int (*)(int, int);
    static const Flock real = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    return real(fd, operation);
}

namespace {

using Clock = std::chrono::steady_clock;

// The names in a folder that begin with `prefix`.
std::vector<std::string> namesIn(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Runs `check` in a child process as another user than the owner of what
// this one makes (nobody, when this one is root), so that a file this one
// leaves in a folder of its own cannot be removed; what `check` returns
// is the child's report, empty when all is well. Skips where no such user
// can be had.
std::string asAnotherUser(const std::function<std::string()>& check)
{
    int report[2];
    if (pipe(report) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        std::string said = geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0) ? "cannot be nobody" : check();
        if (!said.empty() && ::write(report[1], said.data(), said.size()) < 0)
            _exit(2);
        _exit(0);
    }
    close(report[1]);
    std::string said;
    char chunk[256];
    for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) != 0;)
        if (n > 0)
            said.append(chunk, size_t(n));
        else if (errno != EINTR)
            break;
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "the child ended with " + std::to_string(status);
}

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::mapDrive('T', tmp.path(), platform::DriveKind::FixedDisk);
        tmp.write("game.ini", "; settings\r\n[Main]\r\n  Title = \"My Game\" \r\nVolume=12ab\r\n\r\n"
                              "[Other]\r\nTitle=other\r\nnoequals\r\nlast=end");
    }

    // Runs `work` in two programs at once, each told which it is (0, 1);
    // each must end well and return true.
    void bothAtOnce(const std::function<bool(int)>& work)
    {
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = fork();
            ASSERT_GE(writers[w], 0);
            if (writers[w] == 0) {
                // Both begin when the gate closes.
                close(gate[1]);
                char c;
                if (read(gate[0], &c, 1) != 0)
                    _exit(2);
                _exit(work(w) ? 0 : 1);
            }
        }
        close(gate[0]);
        close(gate[1]);
        for (pid_t writer : writers) {
            int status = 0;
            ASSERT_EQ(waitpid(writer, &status, 0), writer);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
    }

    testsupport::TempDir tmp;
    platform::ScopedDriveMap drives;
    const std::string ini = "T:\\GAME.INI";
};

TEST_F(ProfileTest, ReadsSectionsAndKeysIgnoringCase)
{
    EXPECT_EQ(platform::readProfileString(ini, "MAIN", "title", "-"), "My Game");
    EXPECT_EQ(platform::readProfileString(ini, "other", "TITLE", "-"), "other");
    EXPECT_EQ(platform::readProfileString(ini, "Other", "last", "-"), "end");
    EXPECT_EQ(platform::readProfileString(ini, "Main", "last", "-"), "-");
    EXPECT_EQ(platform::readProfileString(ini, "Main", "; settings", "-"), "-");
    EXPECT_EQ(platform::readProfileString("T:\\none.ini", "Main", "Title", "-"), "-");
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "Volume", 7), 12);
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "Title", 7), 0);
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "missing", 7), 7);
}

TEST_F(ProfileTest, WritesInPlaceAndKeepsTheRest)
{
    ASSERT_TRUE(platform::writeProfileString(ini, "main", "VOLUME", "-5"));
    ASSERT_TRUE(platform::writeProfileString(ini, "Main", "New", "1"));
    ASSERT_TRUE(platform::writeProfileString(ini, "Other", "more", "2"));
    ASSERT_TRUE(platform::writeProfileString(ini, "Third", "k", "v"));
    EXPECT_EQ(tmp.read("game.ini"), "; settings\r\n[Main]\r\n  Title = \"My Game\" \r\nVOLUME=-5\r\nNew=1\r\n\r\n"
                                    "[Other]\r\nTitle=other\r\nnoequals\r\nlast=end\r\nmore=2\r\n"
                                    "[Third]\r\nk=v\r\n");
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "volume", 0), -5);

    // Only a line feed ends a line when the file is read: a last line that
    // ends in a lone CR gets a whole line end before what is added after it.
    tmp.write("cr.ini", "[A]\r\nx=1\r");
    ASSERT_TRUE(platform::writeProfileString("T:\\cr.ini", "B", "y", "2"));
    EXPECT_EQ(tmp.read("cr.ini"), "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    EXPECT_EQ(platform::readProfileString("T:\\cr.ini", "B", "y", "-"), "2");

    ASSERT_TRUE(platform::writeProfileString("T:\\fresh.ini", "S", "k", "v"));
    EXPECT_EQ(tmp.read("fresh.ini"), "[S]\r\nk=v\r\n");
    EXPECT_FALSE(platform::writeProfileString("T:\\no\\such\\dir.ini", "S", "k", "v"));
}

// A copy kept between uses sees what others did to the file: another
// writer's rename, an edit in place, a removal; and its own writes keep the
// other writer's keys.
TEST_F(ProfileTest, TheCopyInMemoryFollowsTheFileOnDisk)
{
    platform::ProfileFile kept(ini);
    EXPECT_EQ(kept.readString("Main", "Volume", "-"), "12ab");
    ASSERT_TRUE(platform::writeProfileString(ini, "Main", "Volume", "13"));
    EXPECT_EQ(kept.readInt("Main", "Volume", 0), 13);
    ASSERT_TRUE(kept.write("Other", "more", "2"));
    EXPECT_EQ(platform::readProfileInt(ini, "Other", "more", 0), 2);
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "Volume", 0), 13);

    tmp.write("game.ini", "[Main]\r\nVolume=140\r\n");
    EXPECT_EQ(kept.readInt("Main", "Volume", 0), 140);
    EXPECT_EQ(kept.readString("Other", "more", "-"), "-");
    std::remove(tmp.file("game.ini").c_str());
    EXPECT_EQ(kept.readString("Main", "Volume", "-"), "-");
    ASSERT_TRUE(kept.write("Main", "Volume", "1"));
    EXPECT_EQ(tmp.read("GAME.INI"), "[Main]\r\nVolume=1\r\n"); // named as the engine names it
}

// put() writes at once when the copy has not written the file for a
// second; later changes wait in the copy, where its reads see them, until
// flush(). Another copy's read, the file layer's use of any file and the
// copy's end write them first; another program's file meanwhile gets them
// made again in it.
TEST_F(ProfileTest, PutChangesWaitButEveryReadSeesThem)
{
    const std::string start = tmp.read("game.ini");
    const std::string withVolume = [&] {
        std::string bytes = start;
        bytes.replace(bytes.find("Volume=12ab"), 11, "Volume=%");
        return bytes;
    }();
    auto volumeIs = [&](const char* value) {
        std::string bytes = withVolume;
        return bytes.replace(bytes.find('%'), 1, value);
    };
    std::unique_ptr<platform::ProfileFile> kept(new platform::ProfileFile(ini));
    ASSERT_TRUE(kept->put("Main", "Volume", "1"));
    EXPECT_EQ(tmp.read("game.ini"), volumeIs("1"));
    const auto firstWrite = std::chrono::steady_clock::now();
    ASSERT_TRUE(kept->put("Main", "Volume", "2"));
    ASSERT_TRUE(kept->put("New", "k", "v"));
    if (std::chrono::steady_clock::now() - firstWrite < std::chrono::milliseconds(900)) {
        EXPECT_EQ(tmp.read("game.ini"), volumeIs("1"));
    }
    EXPECT_EQ(kept->readInt("Main", "Volume", 0), 2);
    ASSERT_TRUE(kept->flush());
    EXPECT_EQ(tmp.read("game.ini"), volumeIs("2") + "\r\n[New]\r\nk=v\r\n");

    struct Case {
        const char* what;
        std::function<void()> use;
    } cases[] = {
        {"another copy reads", [&] { EXPECT_EQ(platform::readProfileInt(ini, "Main", "Volume", 0), 3); }},
        {"a file is opened",
         [&] {
             std::FILE* other = platform::openFile("T:\\other.txt", "wb");
             ASSERT_NE(other, nullptr);
             std::fclose(other);
         }},
        {"the copy ends", [&] { kept.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tmp.write("game.ini", start);
        kept.reset(new platform::ProfileFile(ini));
        ASSERT_TRUE(kept->put("Main", "Volume", "1"));
        ASSERT_TRUE(kept->put("Main", "Volume", "3"));
        c.use();
        EXPECT_EQ(tmp.read("game.ini"), volumeIs("3"));
    }

    // Another program writes the file while a change waits.
    tmp.write("game.ini", start);
    kept.reset(new platform::ProfileFile(ini));
    ASSERT_TRUE(kept->put("Main", "Volume", "1"));
    ASSERT_TRUE(kept->put("Main", "Volume", "4"));
    tmp.write("game.ini", "[Main]\r\nVolume=140\r\nx=9\r\n");
    ASSERT_TRUE(kept->flush());
    EXPECT_EQ(tmp.read("game.ini"), "[Main]\r\nVolume=4\r\nx=9\r\n");
}

// A line break in a section, a key or a value never starts a line of the
// file: each is cut at its first CR or LF, the file keeps its sections and
// keys, and what is read back, by the copy that wrote it and afresh, is what
// was kept.
TEST_F(ProfileTest, ALineBreakInAWriteIsCutThere)
{
    const std::string original = tmp.read("game.ini");
    const std::string inMain = "; settings\r\n[Main]\r\n  Title = \"My Game\" \r\nVolume=12ab\r\n";
    const std::string rest = "\r\n[Other]\r\nTitle=other\r\nnoequals\r\nlast=end";
    struct Case {
        std::string section, key, value;
        std::string file; // the whole file after the write
        std::string kept; // the value read back from the kept section and key
    };
    for (const std::string br : {"\r", "\n", "\r\n"}) {
        const std::string inject = "PN=999" + br + "[INJECT]" + br + "K=V";
        const Case cases[] = {
            {"Main", "Note", "evil" + br + inject, inMain + "Note=evil\r\n" + rest, "evil"},
            {"Main", "Note" + br + inject, "v", inMain + "Note=v\r\n" + rest, "v"},
            {"Main" + br + inject, "Note", "v", inMain + "Note=v\r\n" + rest, "v"},
            {"Main", "Note", br + inject, inMain + "Note=\r\n" + rest, ""},
            {"New" + br + inject, "Note" + br, "v" + br, original + "\r\n[New]\r\nNote=v\r\n", "v"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.section + "|" + c.key + "|" + c.value));
            tmp.write("game.ini", original);
            platform::ProfileFile kept(ini);
            ASSERT_TRUE(kept.write(c.section, c.key, c.value));
            EXPECT_EQ(tmp.read("game.ini"), c.file);
            const std::string section = c.section.substr(0, c.section.find_first_of("\r\n"));
            platform::ProfileFile fresh(ini);
            for (platform::ProfileFile* f : {&kept, &fresh}) {
                EXPECT_EQ(f->readString(section, "Note", "-"), c.kept);
                EXPECT_EQ(f->readString("INJECT", "K", "-"), "-");
                EXPECT_EQ(f->readString(section, "PN", "-"), "-");
            }
        }
    }
}

// A write that cannot finish leaves the old bytes and no temporary; the
// copy keeps the change, and the next write that succeeds makes it in the
// file, also when another program wrote the file meanwhile, or the copy's
// end when no write comes.
TEST_F(ProfileTest, AFailedWriteKeepsTheOldFileAndTheValue)
{
    const std::string before = tmp.read("game.ini");
    platform::ProfileFile file(ini);
    {
        testsupport::FileSizeLimit limit(4);
        EXPECT_FALSE(file.write("Main", "Volume", "99"));
    }
    EXPECT_EQ(tmp.read("game.ini"), before);
    EXPECT_EQ(file.readInt("Main", "Volume", 0), 99);
    platform::FindData found;
    EXPECT_LT(platform::findFirst("T:\\*.tmp", &found), 0);
    tmp.write("game.ini", "[Main]\r\nVolume=140\r\nx=9\r\n");
    ASSERT_TRUE(file.write("Other", "more", "2"));
    EXPECT_EQ(tmp.read("game.ini"), "[Main]\r\nVolume=99\r\nx=9\r\n[Other]\r\nmore=2\r\n");

    std::unique_ptr<platform::ProfileFile> ending(new platform::ProfileFile(ini));
    {
        testsupport::FileSizeLimit limit(4);
        EXPECT_FALSE(ending->write("Main", "x", "10"));
    }
    ending.reset();
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "x", 0), 10);

    // Something that is not a readable file is never written over.
    testsupport::makeDirs(tmp.file("folder.ini"));
    EXPECT_FALSE(platform::writeProfileString("T:\\folder.ini", "S", "k", "v"));
}

// The new file keeps the old one's permissions, and a write that changes
// nothing does not touch the file.
TEST_F(ProfileTest, TheNewFileKeepsTheOldOnesModeAndAnEqualWriteIsNone)
{
    ASSERT_EQ(chmod(tmp.file("game.ini").c_str(), 0640), 0);
    ASSERT_TRUE(platform::writeProfileString(ini, "Main", "Volume", "3"));
    struct stat before, after;
    ASSERT_EQ(stat(tmp.file("game.ini").c_str(), &before), 0);
    EXPECT_EQ(before.st_mode & 07777, 0640u);
    ASSERT_TRUE(platform::writeProfileString(ini, "Main", "Volume", "3"));
    ASSERT_EQ(stat(tmp.file("game.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// What stands at the temporary's name (a link, another name of a file, a
// pipe, a file left behind) is replaced, never written through: the file
// it names keeps its bytes.
TEST_F(ProfileTest, NothingIsWrittenThroughTheTemporarysName)
{
    const std::string temporary = tmp.file("game.ini.tmp");
    const std::string elsewhere = tmp.file("elsewhere.txt");
    struct Case {
        const char* what;
        std::function<int()> make;
    } cases[] = {
        {"a symbolic link", [&] { return symlink(elsewhere.c_str(), temporary.c_str()); }},
        {"a hard link", [&] { return link(elsewhere.c_str(), temporary.c_str()); }},
        {"a pipe", [&] { return mkfifo(temporary.c_str(), 0644); }},
        {"a stale file",
         [&] {
             tmp.write("game.ini.tmp", "stale");
             return chmod(temporary.c_str(), 0444);
         }},
    };
    int volume = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tmp.write("elsewhere.txt", "not settings");
        ASSERT_EQ(c.make(), 0);
        ASSERT_TRUE(platform::writeProfileString(ini, "Main", "Volume", std::to_string(++volume)));
        EXPECT_EQ(tmp.read("elsewhere.txt"), "not settings");
        EXPECT_EQ(platform::readProfileInt(ini, "Main", "Volume", 0), volume);
        EXPECT_EQ(access(temporary.c_str(), F_OK), -1);
    }
}

// Two programs write the file at once, each its own key and both a shared
// one: each one's last value of its own key is there, the shared key holds
// one of their last values, the rest of the file is kept, and no write
// failed.
TEST_F(ProfileTest, TwoProgramsWritingAtOnceKeepEachOthersKeys)
{
    const int writes = 300;
    bothAtOnce([&](int w) {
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

// A program killed in the middle of a write (past its file size limit)
// leaves the file as it was, or none when it was the first write, and its
// temporary; it holds no lock then, and the next write makes the temporary
// anew. (A file not there yet is named as the engine names it.)
TEST_F(ProfileTest, AWriterKilledMidWriteLeavesTheFileAndTheNextWriteGoesOn)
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
            const struct rlimit noCore = {0, 0}, small = {8, RLIM_INFINITY};
            std::signal(SIGXFSZ, SIG_DFL);
            if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_FSIZE, &small) != 0)
                _exit(2);
            platform::writeProfileString(ini, "Main", "Volume", "99");
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        EXPECT_EQ(tmp.read(name + ".tmp").size(), 8u);
        EXPECT_EQ(access(tmp.file(name).c_str(), F_OK), present ? 0 : -1);
        EXPECT_EQ(tmp.read(name), present ? start : "");

        platform::ProfileFile file(ini);
        ASSERT_TRUE(file.write("Third", "k", "v"));
        EXPECT_EQ(tmp.read(name), (present ? start + "\r\n" : std::string()) + "[Third]\r\nk=v\r\n");
        EXPECT_EQ(access(tmp.file(name + ".tmp").c_str(), F_OK), -1);
    }
}

// Another program holds the file's lock (stopped in the middle of its
// write): put() and flush() keep their changes and wait for nothing, every
// read sees them, and the file layer's use of a file goes on; once the lock
// is free the next flush writes them. A write made now, and the end,
// wait a moment for the lock and then fail, naming it; the changes are
// written by the next write once it is free.
TEST_F(ProfileTest, AnotherProgramsLockHoldsNoUseBackAndTheChangesLandOnceItIsFree)
{
    const std::string before = tmp.read("game.ini");
    platform::ProfileFile file(ini);
    {
        testsupport::HeldSettingsLock held(tmp.file("game.ini.tmp"));
        ASSERT_TRUE(held.held());
        const auto start = Clock::now();
        ASSERT_TRUE(file.put("Main", "Volume", "1"));
        for (int i = 2; i <= 50; ++i) {
            ASSERT_TRUE(file.put("Main", "Volume", std::to_string(i)));
            ASSERT_TRUE(file.flush());
            std::FILE* other = platform::openFile("T:\\other.txt", "wb");
            ASSERT_NE(other, nullptr);
            std::fclose(other);
        }
        // Fifty frames that each waited for the lock would take minutes.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
        EXPECT_EQ(tmp.read("game.ini"), before);
        EXPECT_EQ(file.readInt("Main", "Volume", 0), 50);
        EXPECT_EQ(file.failedWrites(), 0u);

        EXPECT_FALSE(file.write("Main", "Now", "1"));
        EXPECT_EQ(file.writeFailure(), "another program kept it locked");
        EXPECT_FALSE(file.finish());
        EXPECT_EQ(file.writeFailure(), "another program kept it locked");
        EXPECT_EQ(tmp.read("game.ini"), before);
    }
    ASSERT_TRUE(file.write("Other", "more", "2"));
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "Volume", 0), 50);
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "Now", 0), 1);

    testsupport::HeldSettingsLock held(tmp.file("game.ini.tmp"));
    ASSERT_TRUE(held.held());
    ASSERT_TRUE(file.put("Main", "Volume", "51"));
    ASSERT_TRUE(file.flush());
    held.release();
    ASSERT_TRUE(file.flush());
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "Volume", 0), 51);
}

// A temporary left by another user in a folder this one may not write
// cannot be removed: the write fails at once with the reason, rather than
// trying again and again for seconds.
TEST_F(ProfileTest, ATemporaryThatCannotBeRemovedFailsTheWriteAtOnce)
{
    tmp.write("game.ini.tmp", "left by another user");
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    for (std::string up = tmp.path(); up.size() > 1; up = up.substr(0, up.rfind('/'))) {
        struct stat st;
        if (stat(up.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            GTEST_SKIP() << up << " cannot be passed by another user";
        if (up.rfind('/') == 0)
            break;
    }
    const std::string said = asAnotherUser([this] {
        if (access(tmp.path().c_str(), W_OK) == 0)
            return std::string("the folder is writable");
        platform::ProfileFile file(ini);
        const auto start = Clock::now();
        if (file.write("Main", "Volume", "1"))
            return std::string("the write succeeded");
        if (file.writeFailure() != "Permission denied")
            return "the write failed with: " + file.writeFailure();
        if (Clock::now() - start > std::chrono::seconds(1))
            return std::string("the write took over a second");
        return std::string();
    });
    if (said == "cannot be nobody")
        GTEST_SKIP() << "no other user to be";
    EXPECT_EQ(said, "");
    EXPECT_EQ(tmp.read("game.ini.tmp"), "left by another user");
}

// Where the file system has no locks, two programs writing at once keep
// every key neither of them changed, and leave no temporary; no write
// fails.
TEST_F(ProfileTest, WithoutLocksTwoWritersKeepTheKeysNeitherChanged)
{
    noLocks = true;
    ASSERT_TRUE(platform::writeProfileString(ini, "Main", "Volume", "7"));
    EXPECT_EQ(platform::readProfileInt(ini, "Main", "Volume", 0), 7);
    EXPECT_EQ(namesIn(tmp.path(), "game.ini."), std::vector<std::string>());

    bothAtOnce([&](int w) {
        platform::ProfileFile file(ini);
        bool failed = false;
        for (int i = 1; i <= 300; ++i)
            failed |= !file.write(w ? "Other" : "Main", w ? "B" : "A", std::to_string(i));
        return !failed;
    });
    noLocks = false;
    EXPECT_EQ(platform::readProfileString(ini, "Main", "Title", "-"), "My Game");
    EXPECT_EQ(platform::readProfileString(ini, "Main", "Volume", "-"), "7");
    EXPECT_EQ(platform::readProfileString(ini, "Other", "Title", "-"), "other");
    EXPECT_EQ(platform::readProfileString(ini, "Other", "last", "-"), "end");
    EXPECT_EQ(tmp.read("game.ini").rfind("; settings\r\n[Main]\r\n", 0), 0u);
    EXPECT_EQ(namesIn(tmp.path(), "game.ini."), std::vector<std::string>());
}

// A settings file that is a symbolic link stays one: the file it leads to
// is written, through a temporary beside it, and read back; a link made by
// another user is neither followed nor replaced, and the write says why.
TEST_F(ProfileTest, ALinkedSettingsFileStaysALink)
{
    const std::string link = tmp.file("linked.ini");
    const std::string original = tmp.read("game.ini");
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* target; // where the file itself is
    } cases[] = {
        {"a relative link", [&] { ASSERT_EQ(symlink("kept/real.ini", link.c_str()), 0); }, "kept/real.ini"},
        {"an absolute link", [&] { ASSERT_EQ(symlink(tmp.file("kept/real.ini").c_str(), link.c_str()), 0); },
         "kept/real.ini"},
        {"a link to a link",
         [&] {
             ASSERT_EQ(symlink("real.ini", tmp.file("kept/step.ini").c_str()), 0);
             ASSERT_EQ(symlink("kept/step.ini", link.c_str()), 0);
         },
         "kept/real.ini"},
        {"a link to no file yet", [&] { ASSERT_EQ(symlink("kept/new.ini", link.c_str()), 0); }, "kept/new.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tmp.write("kept/real.ini", original);
        c.make();
        platform::ProfileFile file("T:\\linked.ini");
        EXPECT_EQ(file.readString("Main", "Title", "-"), std::string(c.target) == "kept/real.ini" ? "My Game" : "-");
        ASSERT_TRUE(file.write("Main", "Volume", "3"));
        ASSERT_TRUE(file.put("Main", "Volume", "4"));
        ASSERT_TRUE(file.flush());
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(platform::readProfileInt("T:\\kept\\" + std::string(c.target).substr(5), "Main", "Volume", 0), 4);
        EXPECT_EQ(platform::readProfileInt("T:\\linked.ini", "Main", "Volume", 0), 4);
        EXPECT_EQ(namesIn(tmp.path(), "linked.ini."), std::vector<std::string>());
        EXPECT_EQ(namesIn(tmp.file("kept"), "real.ini."), std::vector<std::string>());
        std::remove(link.c_str());
        std::remove(tmp.file("kept/step.ini").c_str());
        std::remove(tmp.file("kept/new.ini").c_str());
    }

    if (geteuid() != 0)
        GTEST_SKIP() << "a link of another user can be made by root only";
    tmp.write("kept/real.ini", original);
    ASSERT_EQ(symlink("kept/real.ini", link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    platform::ProfileFile file("T:\\linked.ini");
    EXPECT_EQ(file.readString("Main", "Title", "-"), "-");
    EXPECT_FALSE(file.write("Main", "Volume", "3"));
    EXPECT_EQ(file.writeFailure(), "it is a symbolic link that another user owns");
    EXPECT_EQ(tmp.read("kept/real.ini"), original);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Another program makes and removes the file again and again while this
// one writes it: a file gone between the look at it and its read is no
// file, made anew by the write, and no write fails.
TEST_F(ProfileTest, AFileRemovedBetweenTheLookAndTheReadIsMadeAnew)
{
    std::atomic<bool> done{false};
    std::thread other([&] {
        while (!done) {
            tmp.write("game.ini", "[Main]\r\nx=1\r\n");
            std::remove(tmp.file("game.ini").c_str());
        }
    });
    platform::ProfileFile file(ini);
    unsigned failed = 0;
    std::string reasons;
    for (int i = 0; i < 2000; ++i)
        if (!file.write("Main", "k", std::to_string(i))) {
            ++failed;
            reasons += file.writeFailure() + "; ";
        }
    done = true;
    other.join();
    EXPECT_EQ(failed, 0u) << reasons;
    ASSERT_TRUE(file.write("Main", "k", "last"));
    EXPECT_EQ(platform::readProfileString(ini, "Main", "k", "-"), "last");
}

} // namespace
