#include "ProfileSupport.h"
#include "platform/Drives.h"
#include "platform/FileIO.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::TempDir;

std::string readAll(FILE* f)
{
    std::string out;
    char chunk[1000];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.append(chunk, n);
    return out;
}

class FileIOTest : public ::testing::Test {
protected:
    void SetUp() override { platform::mapDrive('T', tmp.path(), platform::DriveKind::FixedDisk); }

    TempDir tmp;
    testsupport::CwdGuard cwd;
    platform::ScopedDriveMap drives;
};

TEST_F(FileIOTest, TextModeReadsCrLfAsLfAndStopsAtCtrlZ)
{
    tmp.write("t.txt", "a\r\nb\rc\n\r\n\x1A" "after");
    for (const char* mode : {"rt", "r"}) { // no 'b' means text, as on Windows
        FILE* f = platform::openFile("T:\\T.TXT", mode);
        ASSERT_NE(f, nullptr) << mode;
        EXPECT_EQ(readAll(f), "a\nb\rc\n\n") << mode;
        EXPECT_EQ(std::ftell(f), 9); // positions count the bytes on disk
        std::fseek(f, 0, SEEK_END);
        EXPECT_EQ(std::ftell(f), 15);
        std::fseek(f, 3, SEEK_SET);
        char line[16];
        ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
        EXPECT_STREQ(line, "b\rc\n");
        std::fclose(f);
    }
    FILE* b = platform::openFile("T:\\t.txt", "rb");
    EXPECT_EQ(readAll(b).size(), 15u);
    std::fclose(b);
}

TEST_F(FileIOTest, TextModeJoinsCrLfAcrossReadAhead)
{
    std::string bytes(65535, 'a');
    bytes += "\r\nz";
    tmp.write("big.txt", bytes);
    FILE* f = platform::openFile("T:\\big.txt", "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), std::string(65535, 'a') + "\nz");
    std::fclose(f);
}

TEST_F(FileIOTest, TextModeWritesLfAsCrLf)
{
    FILE* f = platform::openFile("T:\\Out.txt", "w+t");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "x\ny %d\n", 5);
    EXPECT_EQ(std::ftell(f), 8);
    std::rewind(f);
    char word[8];
    ASSERT_EQ(std::fscanf(f, "%7s", word), 1);
    EXPECT_STREQ(word, "x");
    std::fclose(f);
    EXPECT_EQ(tmp.read("Out.txt"), "x\r\ny 5\r\n");

    f = platform::openFile("T:\\bin.dat", "w+b");
    std::fputs("x\n", f);
    std::fclose(f);
    EXPECT_EQ(tmp.read("bin.dat"), "x\n");
}

// A text-mode write that the system refuses (past a file-size limit, as on
// a full disk) fails with the system's reason, and reads nothing past the
// caller's bytes: these end where a page that may not be read begins.
TEST_F(FileIOTest, ATextModeWritePastAFileSizeLimitFailsWithinTheCallersBytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE)), size = 4 * page;
    char* pages = static_cast<char*>(mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + size, page, PROT_NONE), 0);
    std::memset(pages, 'x', size);
    FILE* f = platform::openFile("T:\\Out.txt", "w+t");
    ASSERT_NE(f, nullptr);
    {
        testsupport::FileSizeLimit limit(1000);
        errno = 0;
        EXPECT_EQ(std::fwrite(pages, size, 1, f), 0u);
        EXPECT_EQ(errno, EFBIG);
        EXPECT_TRUE(std::ferror(f));
    }
    std::fclose(f);
    munmap(pages, size + page);
}

TEST_F(FileIOTest, FoldersAndBadModesDoNotOpen)
{
    testsupport::makeDirs(tmp.file("dir"));
    EXPECT_EQ(platform::openFile("T:\\dir", "rb"), nullptr);
    EXPECT_EQ(platform::openFile("T:\\dir", "wb"), nullptr);
    EXPECT_EQ(platform::openFile("T:\\x", "xb"), nullptr);
    EXPECT_EQ(platform::openFile("", "rb"), nullptr);
    EXPECT_EQ(platform::openFile("T:\\missing", "rb"), nullptr);
}

// Something at a name that is not a plain file is refused for what it is,
// at once, whatever the mode: the open of a FIFO that nobody writes to (or
// reads from) would wait for ever, and a device may never end. A plain file
// opens as before.
TEST_F(FileIOTest, WhatIsNotAPlainFileIsRefusedAtOnce)
{
    ASSERT_EQ(mkfifo(tmp.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", tmp.file("zero").c_str()), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = tmp.file("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    tmp.write("plain", "x");
    const struct {
        const char* name;
        int error;
        const char* words;
    } cases[] = {{"FIFO", platform::ERROR_FIFO, "Is a FIFO"},
                 {"Zero", platform::ERROR_DEVICE, "Is a device"},
                 {"socket", platform::ERROR_SOCKET, "Is a socket"}};
    // An open that waits ends the test program here.
    alarm(60);
    for (const auto& c : cases) {
        const std::string name = std::string("T:\\") + c.name;
        for (const char* mode : {"rb", "rt", "r+b", "wb", "w+t", "ab"}) {
            errno = 0;
            EXPECT_EQ(platform::openFile(name, mode), nullptr) << c.name << " " << mode;
            EXPECT_EQ(errno, c.error) << c.name << " " << mode;
        }
        EXPECT_FALSE(platform::copyFile(name, "T:\\copy")) << c.name;
        EXPECT_FALSE(platform::copyFile("T:\\plain", name)) << c.name;
        EXPECT_STREQ(platform::fileErrorText(c.error), c.words);
    }
    alarm(0);
    close(listener);
    EXPECT_FALSE(std::filesystem::exists(tmp.file("copy")));
    FILE* f = platform::openFile("T:\\plain", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), "x");
    std::fclose(f);
    EXPECT_STREQ(platform::fileErrorText(EACCES), "Permission denied");
}

std::vector<std::string> searchAll(const std::string& pattern, std::vector<platform::FindData>* records = nullptr)
{
    std::vector<std::string> names;
    platform::FindData data{};
    int h = platform::findFirst(pattern, &data);
    if (h < 0)
        return names;
    do {
        names.push_back(data.name);
        if (records)
            records->push_back(data);
    } while (platform::findNext(h, &data) == 0);
    EXPECT_EQ(platform::findNext(h, &data), -1); // stays at the end
    platform::findClose(h);
    return names;
}

// A copy over a file replaces it whole, through a temporary that does not
// stay, and keeps the permissions of the file it replaces.
TEST_F(FileIOTest, ACopyReplacesTheTargetWholeKeepingItsPermissions)
{
    tmp.write("source", "new bytes");
    tmp.write("target", "old");
    ASSERT_EQ(chmod(tmp.file("target").c_str(), 0640), 0);
    int writeError = -1;
    EXPECT_TRUE(platform::copyFile("T:\\source", "T:\\target", &writeError));
    EXPECT_EQ(writeError, 0);
    EXPECT_EQ(tmp.read("target"), "new bytes");
    struct stat st;
    ASSERT_EQ(stat(tmp.file("target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(testsupport::namesIn(tmp.path()).size(), 2u); // the source and the target
}

// What stands at "<target>.tmp" is the player's, never the copy's
// temporary: a link there is neither written through nor removed.
TEST_F(FileIOTest, ACopyNeverWritesThroughALinkAtItsTemporarysName)
{
    TempDir outside;
    outside.write("kept", "not the title's");
    tmp.write("source", "new bytes");
    ASSERT_EQ(symlink(outside.file("kept").c_str(), tmp.file("target.tmp").c_str()), 0);
    for (const bool targetThere : {true, false}) {
        SCOPED_TRACE(targetThere ? "over a file" : "to a new name");
        if (targetThere)
            tmp.write("target", "old");
        else
            std::filesystem::remove(tmp.file("target"));
        EXPECT_TRUE(platform::copyFile("T:\\source", "T:\\target"));
        EXPECT_EQ(outside.read("kept"), "not the title's");
        EXPECT_EQ(tmp.read("target"), "new bytes");
        EXPECT_FALSE(std::filesystem::is_symlink(tmp.file("target")));
        EXPECT_EQ(std::filesystem::read_symlink(tmp.file("target.tmp")), outside.file("kept"));
    }
}

// A temporary's name is the file's, a dot, 12 hex digits and the suffix,
// different at each call; where that is longer than a file's name may be
// (255 bytes), the file's name is cut before a whole character, never
// inside one: the cut falls on each byte of a two-, three- and four-byte
// character here.
TEST_F(FileIOTest, ATemporarysNameIsItsOwnAndCutBetweenCharacters)
{
    const std::string tail = "." + std::string(12, 'x') + ".tmp";
    EXPECT_NE(platform::temporaryName("/t/save.dat", ".tmp"), platform::temporaryName("/t/save.dat", ".tmp"));
    const std::string once = platform::temporaryName("/t/save.dat", ".old");
    EXPECT_EQ(once.size(), std::string("/t/save.dat").size() + tail.size()) << once;
    EXPECT_EQ(once.compare(0, 12, "/t/save.dat."), 0) << once;
    EXPECT_EQ(once.find_first_not_of("0123456789abcdef", 12), once.size() - 4) << once;
    EXPECT_EQ(once.substr(once.size() - 4), ".old");
    // Where the 238 bytes kept end: inside each character, whatever its length.
    const size_t kept = 255 - tail.size();
    for (const std::string character : {"\xc4\x85", "\xe2\x82\xac", "\xf0\x9f\x98\x80"})
        for (size_t inside = 1; inside < character.size(); ++inside) {
            const std::string name = std::string(kept - inside, 'n') + character + std::string(20, 'n');
            SCOPED_TRACE(std::to_string(character.size()) + "-byte character, cut after its byte " +
                         std::to_string(inside));
            const std::string temporary = platform::temporaryName("/t/" + name, ".tmp");
            ASSERT_LE(temporary.size() - 3, 255u);
            const std::string cut = temporary.substr(3, temporary.size() - 3 - tail.size());
            EXPECT_EQ(cut, std::string(kept - inside, 'n'));
        }
}

// A file the player may not write (mode 0444) is not replaced by a copy,
// though its folder would let the copy's temporary be renamed over it: the
// copy answers false with the system's reason, and the file keeps its
// bytes and mode. Root may open
// any file, so as root the copy runs in a child as another user, on files
// that user owns.
TEST_F(FileIOTest, ACopyOntoAReadOnlyFileOfThePlayersFailsAndKeepsIt)
{
    const bool root = geteuid() == 0;
    const uid_t player = root ? profiletest::otherUser : geteuid();
    const gid_t group = root ? gid_t(profiletest::otherUser) : getegid();
    ASSERT_EQ(profiletest::openToOthers(tmp.path(), 0755), "");
    tmp.write("player/source", "new bytes");
    tmp.write("player/target", "old");
    for (const char* name : {"player", "player/source", "player/target"})
        ASSERT_EQ(chown(tmp.file(name).c_str(), player, group), 0) << name;
    ASSERT_EQ(chmod(tmp.file("player/target").c_str(), 0444), 0);
    const std::string said = profiletest::inChild(
        [] {
            int writeError = 0;
            if (platform::copyFile("T:\\player\\source", "T:\\player\\target", &writeError))
                return std::string("the copy answered true");
            return writeError == EACCES ? std::string() : "the reason given: " + std::to_string(writeError);
        },
        root ? player : uid_t(-1), group);
    EXPECT_EQ(said, "");
    EXPECT_EQ(tmp.read("player/target"), "old");
    struct stat st;
    ASSERT_EQ(stat(tmp.file("player/target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(testsupport::namesIn(tmp.file("player")).size(), 2u); // the source and the target
}

TEST_F(FileIOTest, SearchYieldsDotEntriesThenNamesInOrder)
{
    tmp.write("d/b.txt", "12345");
    tmp.write("d/A.TXT", "");
    tmp.write("d/menu", "");
    testsupport::makeDirs(tmp.file("d/A.menu"));
    ASSERT_TRUE(platform::setCurrentDirectory("T:\\D"));

    std::vector<platform::FindData> records;
    EXPECT_EQ(searchAll("*", &records),
              (std::vector<std::string>{".", "..", "A.menu", "A.TXT", "b.txt", "menu"}));
    EXPECT_EQ(records[0].attrib, platform::FILE_ATTRIB_SUBDIR);
    EXPECT_EQ(records[2].attrib, platform::FILE_ATTRIB_SUBDIR);
    EXPECT_EQ(records[4].attrib, platform::FILE_ATTRIB_ARCHIVE);
    EXPECT_EQ(records[4].size, 5u);

    EXPECT_EQ(searchAll("T:\\d\\*.TXT"), (std::vector<std::string>{"A.TXT", "b.txt"}));
    EXPECT_EQ(searchAll("*.*").size(), 6u);
    EXPECT_EQ(searchAll("a.*"), (std::vector<std::string>{"A.menu", "A.TXT"}));
    EXPECT_EQ(searchAll("MENU.*"), (std::vector<std::string>{"menu"}));
    EXPECT_EQ(searchAll("?.txt"), (std::vector<std::string>{"A.TXT", "b.txt"}));
    EXPECT_EQ(searchAll("B.TXT"), (std::vector<std::string>{"b.txt"}));
    EXPECT_TRUE(searchAll("*.img").empty());
    EXPECT_TRUE(searchAll("T:\\nowhere\\*").empty());
    // A drive's root has no "." and "..".
    EXPECT_EQ(searchAll("T:\\*"), (std::vector<std::string>{"d"}));
}

// A folder the engine cannot name, behind a drive of its own, is that
// drive's root, yet lists what a folder named by its path lists, by its
// drive's name and as the current directory.
TEST_F(FileIOTest, AFolderBehindADriveOfItsOwnListsWhatAPlainOneLists)
{
    const std::vector<std::string> listed{".", "..", "b.txt", "Rara"};
    for (const std::string folder : {"plain", "\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0"}) { // "Папка"
        tmp.write(folder + "/b.txt", "");
        testsupport::makeDirs(tmp.file(folder + "/Rara"));
        const std::string named = platform::nameHostFolder(tmp.file(folder));
        EXPECT_EQ(searchAll(named + (named.back() == '\\' ? "" : "\\") + "*.*"), listed) << named;
        ASSERT_TRUE(platform::setCurrentDirectory(named));
        EXPECT_EQ(searchAll("*"), listed) << named;
    }
}

// Temporary files go to TMPDIR when it names a folder, else to /tmp.
TEST_F(FileIOTest, TheTemporaryFolderIsTmpdirWhenItIsAFolder)
{
    tmp.write("file", "x");
    const struct {
        const char* tmpdir; // null: unset
        std::string folder;
    } cases[] = {{nullptr, "/tmp"}, {"", "/tmp"}, {"gone", "/tmp"}, {"file", "/tmp"}, {"d", tmp.file("d")}};
    testsupport::makeDirs(tmp.file("d"));
    for (const auto& c : cases) {
        testsupport::ChildEnvironment environment({{"TMPDIR", c.tmpdir && *c.tmpdir ? tmp.file(c.tmpdir) : ""}});
        if (!c.tmpdir)
            unsetenv("TMPDIR");
        EXPECT_EQ(platform::temporaryFolder(), c.folder) << (c.tmpdir ? c.tmpdir : "unset");
    }
}

} // namespace
