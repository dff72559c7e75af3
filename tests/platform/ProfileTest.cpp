#include "ProfileSupport.h"
#include "SystemCallSeams.h"
#include "support/ChildProgram.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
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
#include <unistd.h>
#include <vector>

namespace {

using profiletest::namesIn;
using profiletest::ProfileTest;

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

// A section or key that a line of the file cannot give back as it is
// (blanks around it, an '=' in a key, a ']' in a section) is taken as the
// line gives it back, by a write and a read alike: 200 writes add no line
// after the first, and a read gives the last value, by the name written
// and by the name in the file. A key that would begin a comment or a
// section line cannot be held at all: its write is none.
TEST_F(ProfileTest, ANameTheFileCannotHoldAsItIsIsTakenAsTheFileGivesItBack)
{
    const std::string original = tmp.read("game.ini");
    auto lines = [&] {
        const std::string bytes = tmp.read("game.ini");
        return std::count(bytes.begin(), bytes.end(), '\n');
    };
    struct Case {
        std::string section, key, heldSection, heldKey;
    } cases[] = {
        {"Main", " A", "Main", "A"},
        {"Main", "B=C", "Main", "B"},
        {"S]X", "k", "S", "k"},
        {" Other\t", "last ", "Other", "last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.section + "|" + c.key));
        tmp.write("game.ini", original);
        {
            platform::ProfileFile file(ini);
            ASSERT_TRUE(file.write(c.section, c.key, "1"));
            const auto written = lines();
            for (int i = 2; i <= 200; ++i)
                ASSERT_TRUE(file.write(c.section, c.key, std::to_string(i)));
            EXPECT_EQ(lines(), written);
            EXPECT_EQ(file.readString(c.section, c.key, "-"), "200");
        }
        EXPECT_EQ(platform::readProfileString(ini, c.section, c.key, "-"), "200");
        EXPECT_EQ(platform::readProfileString(ini, c.heldSection, c.heldKey, "-"), "200");
    }
    for (const char* key : {";A", "[A", " ;A"}) {
        SCOPED_TRACE(key);
        tmp.write("game.ini", original);
        EXPECT_FALSE(platform::writeProfileString(ini, "Main", key, "1"));
        EXPECT_EQ(tmp.read("game.ini"), original);
        EXPECT_EQ(platform::readProfileString(ini, "Main", key, "-"), "-");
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

// Under a file-size limit below the file's size, with SIGXFSZ at its
// default (which ends a program at its first byte past the limit), a write
// fails as on a full disk: the reason, the file as it was, no temporary
// left, the change kept and written once the limit is raised. A file of
// exactly the limit's size is written.
TEST_F(ProfileTest, AWriteBeyondAFileSizeLimitFailsAsOnAFullDisk)
{
    const std::string before = tmp.read("game.ini");
    const std::string said = profiletest::inChild([&]() -> std::string {
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = 16;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "no limit";
        platform::ProfileFile file(ini);
        if (file.write("Main", "Volume", "99"))
            return "the write passed the limit";
        std::string wrong;
        if (file.writeFailure() != std::strerror(EFBIG))
            wrong += "the reason is \"" + file.writeFailure() + "\"; ";
        if (file.readInt("Main", "Volume", 0) != 99)
            wrong += "the change is lost; ";
        if (tmp.read("game.ini") != before || !namesIn(tmp.path(), "game.ini.tmp").empty())
            wrong += "the file changed or a temporary is left; ";
        limit.rlim_cur = unlimited;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || !file.flush() ||
            platform::readProfileInt(ini, "Main", "Volume", 0) != 99)
            wrong += "the change did not land once the limit was raised; ";
        const std::string exact = "[S]\r\na=1\r\n";
        tmp.write("game.ini", "[S]\r\na=0\r\n");
        limit.rlim_cur = exact.size();
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return wrong + "no limit";
        platform::ProfileFile atTheLimit(ini);
        if (!atTheLimit.write("S", "a", "1") || tmp.read("game.ini") != exact)
            wrong += "a file of the limit's size was not written: " + atTheLimit.writeFailure();
        return wrong;
    });
    EXPECT_EQ(said, "");
}

// A change that a failed write left waits, and later flushes, or uses of
// files (those at most one a 10 ms, as tries of a held lock), try it
// again with no new change, until the file can be written: once the disk
// has room again (here a file size limit ends), or the folder at the
// file's name has gone.
TEST_F(ProfileTest, AChangeAFailedWriteLeftReachesTheFileOnceItCanBeWritten)
{
    const std::string name = tmp.file("game.ini");
    std::unique_ptr<testsupport::FileSizeLimit> limit;
    struct Kind {
        const char* what;
        std::function<void()> fail, heal;
    } kinds[] = {
        {"a full disk", [&] { limit = std::make_unique<testsupport::FileSizeLimit>(4); }, [&] { limit.reset(); }},
        {"a folder at its name",
         [&] {
             ASSERT_EQ(std::remove(name.c_str()), 0);
             ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
         },
         [&] {
             ASSERT_EQ(std::remove(name.c_str()), 0);
             tmp.write("game.ini", "[Main]\r\nx=9\r\n");
         }},
    };
    struct Try {
        const char* what;
        std::function<void(platform::ProfileFile&)> again;
        bool spaced;
    } tries[] = {
        {"flush()", [](platform::ProfileFile& file) { file.flush(); }, false},
        {"a file's use",
         [](platform::ProfileFile&) {
             std::FILE* other = platform::openFile("T:\\other.txt", "wb");
             ASSERT_NE(other, nullptr);
             std::fclose(other);
         },
         true},
    };
    for (const Kind& k : kinds) {
        for (const Try& t : tries) {
            SCOPED_TRACE(std::string(k.what) + ", " + t.what);
            tmp.write("game.ini", "[Main]\r\nx=9\r\n");
            platform::ProfileFile file(ini);
            k.fail();
            EXPECT_FALSE(file.put("Main", "Volume", "7"));
            seams::Clear clear;
            int looks = 0;
            seams::onFlock = [&](int fd, int operation) {
                looks += (operation & LOCK_EX) != 0;
                return seams::realFlock(fd, operation);
            };
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 50; ++i)
                t.again(file);
            const auto spent = std::chrono::steady_clock::now() - start;
            if (t.spaced) {
                EXPECT_LE(looks, 1 + spent / std::chrono::milliseconds(10));
            } else {
                EXPECT_EQ(looks, 50);
            }
            k.heal();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(testsupport::PATIENCE_SECONDS);
            while (tmp.read("game.ini") != "[Main]\r\nx=9\r\nVolume=7\r\n") {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no later try wrote it";
                t.again(file);
            }
        }
    }
}

// A write that would make the file larger than the 64 MiB that a read
// takes fails with that reason and leaves the file as it was; the copy
// keeps the change, and a write that makes room for it makes it. A file
// of 64 MiB exactly is written.
TEST_F(ProfileTest, AWriteThatWouldPassTheSizeLimitFailsAndLeavesTheFile)
{
    // Keys of 64 KiB lines after a comment that brings the file to 4
    // bytes short of the limit.
    const size_t limit = size_t(64) << 20, size = limit - 4, line = 65536;
    std::string big = "[S]\r\n" + std::string((size - 5) % line - 2, ';') + "\r\n";
    big.reserve(size);
    std::string keyLine = "k000000=" + std::string(line - 10, 'x') + "\r\n";
    for (size_t k = 0; big.size() < size; ++k) {
        std::snprintf(&keyLine[1], 7, "%06zu", k);
        keyLine[7] = '=';
        big += keyLine;
    }
    ASSERT_EQ(big.size(), size);
    tmp.write("game.ini", big);
    big.clear();
    struct stat before, after;
    platform::ProfileFile file(ini);
    ASSERT_TRUE(file.write("S", "a", "")) << file.writeFailure(); // "a=\r\n", 4 bytes
    ASSERT_EQ(stat(tmp.file("game.ini").c_str(), &before), 0);
    EXPECT_EQ(size_t(before.st_size), limit);
    EXPECT_FALSE(file.write("S", "more", "1")); // 8 bytes more
    EXPECT_EQ(file.writeFailure(), "it would be larger than 64 MiB");
    ASSERT_EQ(stat(tmp.file("game.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(file.readString("S", "more", "-"), "1");
    ASSERT_TRUE(file.write("S", "k000000", "small")) << file.writeFailure();
    ASSERT_EQ(stat(tmp.file("game.ini").c_str(), &after), 0);
    EXPECT_EQ(size_t(after.st_size), limit + 8 - (line - 10) + 5);
    EXPECT_EQ(file.readString("S", "k000000", "-"), "small");
    // The last lines, as the file holds them.
    std::FILE* f = std::fopen(tmp.file("game.ini").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char last[13] = {};
    EXPECT_EQ(std::fseek(f, -12, SEEK_END), 0);
    EXPECT_EQ(std::fread(last, 1, 12, f), 12u);
    std::fclose(f);
    EXPECT_STREQ(last, "a=\r\nmore=1\r\n");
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

// The temporary is its maker's alone from its creation until it has the
// settings file's group and then the file's permissions, all before its
// first byte: nobody who may not read the file opens it at any moment,
// neither another user nor, where the file is of another group, a user of
// the maker's group. The file keeps its group and permissions.
TEST_F(ProfileTest, TheTemporaryIsNoMoreOpenThanTheFile)
{
    const bool root = geteuid() == 0 && profiletest::openToOthers(tmp.path(), 0755).empty();
    const std::string temporary = tmp.file("game.ini.tmp");
    const gid_t own = getegid();
    const uid_t ofOwnGroup = 60003;
    struct Case {
        mode_t mode;
        gid_t group;
    } cases[] = {{0600, own}, {0640, own}, {0640, profiletest::otherUser}};
    int volume = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ", group " + std::to_string(c.group));
        if (c.group != own && !root)
            continue;
        ASSERT_EQ(chmod(tmp.file("game.ini").c_str(), c.mode), 0);
        ASSERT_EQ(chown(tmp.file("game.ini").c_str(), uid_t(-1), c.group), 0);
        // Users who may not read the file: nobody, and one of the maker's
        // group, where the file's group may not read it or is another.
        auto nobodyReads = [&](const char* moment) {
            if (!root)
                return;
            auto opens = [&] { return open(temporary.c_str(), O_RDONLY) < 0 ? std::string() : "it was opened"; };
            for (const std::pair<uid_t, gid_t>& user : {std::make_pair(profiletest::otherUser, profiletest::otherUser),
                                                        std::make_pair(ofOwnGroup, own)})
                if (user.second != c.group || !(c.mode & 040)) {
                    EXPECT_EQ(profiletest::inChild(opens, user.first, user.second), "")
                        << "user " << user.first << ", " << moment;
                }
        };
        auto isTemporary = [](int fd) { return seams::nameIn(seams::pathOf(fd).c_str()) == "game.ini.tmp"; };
        std::vector<std::string> steps;
        seams::Clear clear;
        seams::onOpenat = [&](int folder, const char* path, int flags, mode_t asked) {
            const int fd = seams::realOpenat(folder, path, flags, asked);
            if (fd >= 0 && (flags & O_CREAT) && seams::nameIn(path) == "game.ini.tmp") {
                steps.push_back("made");
                EXPECT_EQ(asked & 077, 0u) << std::oct << asked;
                nobodyReads("made");
            }
            return fd;
        };
        seams::onFchown = [&](int fd, uid_t owner, gid_t group) {
            const int result = seams::realFchown(fd, owner, group);
            if (isTemporary(fd)) {
                steps.push_back("group");
                nobodyReads("given the group");
            }
            return result;
        };
        seams::onFchmod = [&](int fd, mode_t mode) {
            struct stat st;
            if (isTemporary(fd)) {
                steps.push_back("permissions");
                EXPECT_TRUE(fstat(fd, &st) == 0 && st.st_size == 0) << "a byte is in it already";
            }
            const int result = seams::realFchmod(fd, mode);
            if (isTemporary(fd))
                nobodyReads("given its permissions");
            return result;
        };
        ASSERT_TRUE(platform::writeProfileString(ini, "Main", "Volume", std::to_string(++volume)));
        const std::vector<std::string> expected =
            c.group == own ? std::vector<std::string>{"made", "permissions"}
                           : std::vector<std::string>{"made", "group", "permissions"};
        EXPECT_EQ(steps, expected);
        struct stat st;
        ASSERT_EQ(stat(tmp.file("game.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_gid, c.group);
    }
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

// A change made while the file is there but cannot be read (a folder or a
// pipe at its name) is kept: read back at once, and made in the file as it
// is then by the first write once it can be read.
TEST_F(ProfileTest, AChangeMadeWhileTheFileCannotBeReadIsKept)
{
    const std::string name = tmp.file("game.ini");
    struct Case {
        const char* what;
        std::function<int()> make;
        const char* why;
    } cases[] = {
        {"a folder", [&] { return mkdir(name.c_str(), 0755); }, "Is a directory"},
        {"a pipe", [&] { return mkfifo(name.c_str(), 0644); }, "it is not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::remove(name.c_str()), 0);
        ASSERT_EQ(c.make(), 0);
        platform::ProfileFile file(ini);
        EXPECT_FALSE(file.write("Main", "Volume", "7"));
        EXPECT_EQ(file.writeFailure(), c.why);
        file.put("Main", "Level", "2");
        EXPECT_EQ(file.readInt("Main", "Volume", 0), 7);
        EXPECT_EQ(file.readInt("Main", "Level", 0), 2);
        ASSERT_EQ(std::remove(name.c_str()), 0);
        tmp.write("game.ini", "[Main]\r\nVolume=1\r\nx=9\r\n");
        ASSERT_TRUE(file.write("Other", "k", "v")) << file.writeFailure();
        EXPECT_EQ(tmp.read("game.ini"), "[Main]\r\nVolume=7\r\nx=9\r\nLevel=2\r\n[Other]\r\nk=v\r\n");
    }
}

// Copies of one file in the process, opened by its name, through a link to
// it or through a link to its folder, are one: what one changes the other reads, and of two changes of
// one key the later stays, also when both waited for another program's
// lock; a write made now waits for it once for both.
TEST_F(ProfileTest, CopiesOfOneFileShareTheirChanges)
{
    ASSERT_EQ(symlink("game.ini", tmp.file("linked.ini").c_str()), 0);
    ASSERT_EQ(symlink(tmp.path().c_str(), tmp.file("alias").c_str()), 0);
    for (const char* secondName : {"T:\\GAME.INI", "T:\\linked.ini", "T:\\alias\\game.ini"}) {
        SCOPED_TRACE(secondName);
        tmp.write("game.ini", "[Main]\r\na=0\r\n");
        platform::ProfileFile first(ini), second(secondName);
        {
            testsupport::HeldSettingsLock held(tmp.file("game.ini"));
            ASSERT_TRUE(held.held());
            ASSERT_TRUE(first.put("Main", "a", "1"));
            ASSERT_TRUE(second.put("Main", "a", "2"));
            ASSERT_TRUE(first.flush());
            EXPECT_EQ(first.readInt("Main", "a", 0), 2);
            EXPECT_EQ(second.readInt("Main", "a", 0), 2);
            if (secondName[3] == 'G') {
                const auto start = std::chrono::steady_clock::now();
                EXPECT_FALSE(first.write("Main", "b", "1"));
                EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
            }
        }
        ASSERT_TRUE(second.write("Main", "c", "1"));
        EXPECT_EQ(tmp.read("game.ini"), secondName[3] == 'G' ? "[Main]\r\na=2\r\nb=1\r\nc=1\r\n" : "[Main]\r\na=2\r\nc=1\r\n");
    }
}

// A settings file that is a symbolic link stays one: the file it leads to
// is written, through a temporary beside it, and read back. A link is
// followed when the user who plays or root owns it, as the rows show for
// root and for another user; one of a third user is neither followed nor
// replaced, and a loop of links is no file; the write says why.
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
    // Run by `user`, who owns the links; "" when all is well.
    auto followed = [&](const Case& c) -> std::string {
        platform::ProfileFile file("T:\\linked.ini");
        const std::string title = std::string(c.target) == "kept/real.ini" ? "My Game" : "-";
        if (file.readString("Main", "Title", "-") != title)
            return "the title read is not " + title;
        if (!file.write("Main", "Volume", "3") || !file.put("Main", "Volume", "4") || !file.flush())
            return "the write failed: " + file.writeFailure();
        struct stat st;
        if (lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return "the link is gone";
        if (platform::readProfileInt("T:\\kept\\" + std::string(c.target).substr(5), "Main", "Volume", 0) != 4 ||
            platform::readProfileInt("T:\\linked.ini", "Main", "Volume", 0) != 4)
            return "the value is not in the file the link leads to";
        const std::string base = std::string(c.target).substr(5);
        if (namesIn(tmp.path(), "linked.ini.") != std::vector<std::string>() ||
            namesIn(tmp.file("kept"), base + ".") != std::vector<std::string>{base + ".lock"})
            return "what stays beside the files is not the lock alone";
        return "";
    };
    const bool root = geteuid() == 0;
    for (uid_t owner : root ? std::vector<uid_t>{0, profiletest::otherUser} : std::vector<uid_t>{geteuid()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " of user " + std::to_string(owner));
            testsupport::makeDirs(tmp.file("kept"));
            tmp.write("kept/real.ini", original);
            c.make();
            // (kept/step.ini is there in one row only.)
            for (const char* made : {"linked.ini", "kept/step.ini", "kept/real.ini", "kept"})
                lchown(tmp.file(made).c_str(), owner, owner);
            ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
            EXPECT_EQ(owner == 0 ? followed(c) : profiletest::asAnotherUser([&] { return followed(c); }), "");
            std::remove(link.c_str());
            std::remove(tmp.file("kept/step.ini").c_str());
            std::remove(tmp.file("kept/new.ini").c_str());
            std::remove(tmp.file("kept/new.ini.lock").c_str());
        }
    }

    // A loop of links.
    ASSERT_EQ(symlink("loop.ini", link.c_str()), 0);
    ASSERT_EQ(symlink("linked.ini", tmp.file("loop.ini").c_str()), 0);
    platform::ProfileFile loop("T:\\linked.ini");
    EXPECT_EQ(loop.readString("Main", "Title", "-"), "-");
    EXPECT_FALSE(loop.write("Main", "Volume", "3"));
    EXPECT_EQ(loop.writeFailure(), std::strerror(ELOOP));
    std::remove(link.c_str());

    if (!root)
        GTEST_SKIP() << "a link of another user can be made by root only";
    tmp.write("kept/real.ini", original);
    ASSERT_EQ(symlink("kept/real.ini", link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), 1, 1), 0);
    const std::string said = profiletest::asAnotherUser([&]() -> std::string {
        platform::ProfileFile file("T:\\linked.ini");
        if (file.readString("Main", "Title", "-") != "-")
            return "a link of a third user was read";
        if (file.write("Main", "Volume", "3"))
            return "a link of a third user was written";
        return file.writeFailure() == "it is a symbolic link that another user owns" ? "" : file.writeFailure();
    });
    EXPECT_EQ(said, "");
    EXPECT_EQ(tmp.read("kept/real.ini"), original);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A file removed between the look at it and its read (the open finds it
// gone) is no file: the write makes it anew, whether the read was the
// copy's before the write or the write's own under the lock.
TEST_F(ProfileTest, AFileRemovedBetweenTheLookAndTheReadIsMadeAnew)
{
    // Whether a writer holds the file's lock now.
    auto locked = [&] {
        const int fd = open(tmp.file("game.ini.lock").c_str(), O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            close(fd);
        return held;
    };
    for (bool underTheLock : {false, true}) {
        SCOPED_TRACE(underTheLock ? "under the lock" : "before the write");
        tmp.write("game.ini", "[Main]\r\nk=0\r\n");
        std::remove(tmp.file("GAME.INI").c_str());
        seams::Clear clear;
        int removed = 0;
        seams::onOpenat = [&](int folder, const char* path, int flags, mode_t mode) {
            if (seams::nameIn(path) == "game.ini" && (flags & O_ACCMODE) == O_RDONLY && locked() == underTheLock &&
                removed++ == 0) {
                EXPECT_EQ(std::remove(tmp.file("game.ini").c_str()), 0);
            }
            return seams::realOpenat(folder, path, flags, mode);
        };
        platform::ProfileFile file(ini);
        ASSERT_TRUE(file.write("Main", "j", "1")) << file.writeFailure();
        EXPECT_EQ(removed, 1);
        EXPECT_EQ(tmp.read("GAME.INI"), "[Main]\r\nj=1\r\n"); // named as the engine names it
    }
}

} // namespace
