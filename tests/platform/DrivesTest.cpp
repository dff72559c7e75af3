#include "ProfileSupport.h"
#include "platform/Drives.h"
#include "platform/FileIO.h"
#include "support/TestSupport.h"
#include "SystemCallSeams.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::TempDir;

class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::makeDirs(tmp.file("hdd/rara/images"));
        tmp.write("hdd/rara/images/LOGO.img", "logo");
        hdd = tmp.file("hdd");
        platform::mapDrive('h', hdd, platform::DriveKind::FixedDisk);
    }

    TempDir tmp;
    testsupport::CwdGuard cwd;
    platform::ScopedDriveMap drives;
    std::string hdd;
};

TEST_F(DrivesTest, ComponentsMatchIgnoringCaseAndSeparators)
{
    struct Case {
        const char* engine;
        std::string host;
    } cases[] = {
        {"H:\\RARA\\IMAGES\\logo.IMG", hdd + "/rara/images/LOGO.img"},
        {"h:/rara\\\\Images//./logo.img", hdd + "/rara/images/LOGO.img"},
        {"H:\\rara\\sub\\..\\IMAGES\\logo.img", hdd + "/rara/images/LOGO.img"},
        {"H:\\..\\..\\Rara", hdd + "/rara"},
        // What does not exist keeps the engine's case, from there on.
        {"H:\\RARA\\New\\Save.DAT", hdd + "/rara/New/Save.DAT"},
        {"H:\\", hdd},
        {"Q:\\anything", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::toHostPath(c.engine), c.host) << c.engine;
}

TEST_F(DrivesTest, CurrentDirectoryHasAWindowsForm)
{
    ASSERT_TRUE(platform::setCurrentDirectory("H:\\RARA\\images"));
    EXPECT_EQ(platform::getCurrentDirectory(), "H:\\rara\\images");
    EXPECT_EQ(platform::toHostPath("..\\IMAGES\\Logo.img"), hdd + "/rara/images/LOGO.img");
    EXPECT_EQ(platform::toHostPath("\\Rara"), hdd + "/rara"); // the root of the current drive
    EXPECT_EQ(platform::toHostPath("H:logo.img"), hdd + "/rara/images/LOGO.img");
    ASSERT_TRUE(platform::setCurrentDirectory("\\"));
    EXPECT_EQ(platform::getCurrentDirectory(), "H:\\");
    EXPECT_FALSE(platform::setCurrentDirectory("H:\\missing"));
    EXPECT_EQ(platform::getCurrentDirectory(), "H:\\");

    // Outside every other drive the default C: = "/" gives the form.
    platform::unmapDrive('H');
    std::string below = tmp.path().substr(1);
    for (char& ch : below)
        if (ch == '/')
            ch = '\\';
    EXPECT_EQ(platform::getCurrentDirectory(), "C:\\" + below + "\\hdd");
    EXPECT_EQ(platform::toEnginePath("/"), "C:\\");
    EXPECT_EQ(platform::executableFolder().substr(0, 3), "C:\\");
}

TEST_F(DrivesTest, NamesAreCodePage1250InTheEngineAndUtf8OnDisk)
{
    // "Łódź.txt" in CP1250, created, then found again in the other case.
    FILE* f = platform::openFile("H:\\rara\\\xA3\xF3" "d\x9F.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(testsupport::readFile(hdd + "/rara/\xC5\x81\xC3\xB3" "d\xC5\xBA.txt"), "");
    EXPECT_EQ(platform::toHostPath("H:\\rara\\\xB3\xD3" "D\x8F.TXT"), hdd + "/rara/\xC5\x81\xC3\xB3" "d\xC5\xBA.txt");
    platform::FindData data{};
    int h = platform::findFirst("H:\\rara\\*.txt", &data);
    ASSERT_GE(h, 0);
    EXPECT_STREQ(data.name, "\xA3\xF3" "d\x9F.txt");
    platform::findClose(h);
}

TEST_F(DrivesTest, CachedListingSeesLaterEntries)
{
    // A settled folder's listing is kept; an entry made afterwards changes
    // the folder's time and must still be found.
    std::string dir = hdd + "/rara/images";
    timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), old, 0), 0);
    EXPECT_EQ(platform::toHostPath("H:\\rara\\images\\logo.IMG"), dir + "/LOGO.img");
    testsupport::writeFile(dir + "/Later.img", "x");
    EXPECT_EQ(platform::toHostPath("H:\\rara\\images\\LATER.IMG"), dir + "/Later.img");
}

// A folder just changed (as by a save) is not cached: a short name of
// ASCII letters, such as a language's folder looked for before each save,
// is found by its spellings without listing the folder, with what a
// listing finds: the smallest host name that reads as it, or none. A
// longer name is looked for in the listing.
TEST_F(DrivesTest, AShortNameInAFolderJustChangedIsFoundWithoutAListing)
{
    const std::string dir = hdd + "/rara";
    for (int i = 0; i < 50; ++i)
        testsupport::writeFile(dir + "/other" + std::to_string(i), "");
    testsupport::makeDirs(dir + "/Pol");
    testsupport::makeDirs(dir + "/cZe");
    testsupport::makeDirs(dir + "/CZE");
    testsupport::writeFile(dir + "/a-1.Dat", "");
    struct stat folder;
    ASSERT_EQ(stat(dir.c_str(), &folder), 0);
    const struct {
        const char* engine;
        std::string host;
        int listings;
    } cases[] = {
        {"H:\\rara\\POL\\save.dat", dir + "/Pol/save.dat", 0},
        {"H:\\rara\\cze\\save.dat", dir + "/CZE/save.dat", 0},
        {"H:\\rara\\RUS\\save.dat", dir + "/RUS/save.dat", 0},
        {"H:\\rara\\A-1.DAT", dir + "/a-1.Dat", 0},
        {"H:\\rara\\OTHER7", dir + "/other7", 1},
    };
    seams::Clear clear;
    // Changed this very moment, however long the test took to get here.
    seams::onStat = [&](struct stat& st) {
        if (st.st_ino == folder.st_ino && st.st_dev == folder.st_dev)
            clock_gettime(CLOCK_REALTIME, &st.st_mtim);
    };
    for (const auto& c : cases) {
        int listed = 0;
        seams::onOpendir = [&](const char* path) { listed += std::string(path) == dir; };
        EXPECT_EQ(platform::toHostPath(c.engine), c.host) << c.engine;
        seams::onOpendir = nullptr;
        EXPECT_EQ(listed, c.listings) << c.engine;
    }
}

// A folder not changed for longer than its time can be trusted is listed
// once and kept, whatever the length of the names looked up in it: short
// names are then found in the kept listing, not by their spellings at each
// lookup, and the folder is not listed again.
TEST_F(DrivesTest, ASettledFolderIsListedOnceForShortNamesToo)
{
    const std::string dir = hdd + "/rara";
    testsupport::makeDirs(dir + "/Pol");
    testsupport::writeFile(dir + "/a-1.Dat", "");
    timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), old, 0), 0);
    const struct {
        const char* engine;
        std::string host;
    } cases[] = {
        {"H:\\rara\\POL\\save.dat", dir + "/Pol/save.dat"},
        {"H:\\rara\\CZE\\save.dat", dir + "/CZE/save.dat"},
        {"H:\\rara\\A-1.DAT", dir + "/a-1.Dat"},
    };
    seams::Clear clear;
    int listed = 0;
    seams::onOpendir = [&](const char* path) { listed += std::string(path) == dir; };
    for (int round = 0; round < 3; ++round)
        for (const auto& c : cases)
            EXPECT_EQ(platform::toHostPath(c.engine), c.host) << c.engine;
    EXPECT_EQ(listed, 1);
}

// A host folder the program is given is named below the drive that holds
// it when the engine's form leads back to it, else behind a drive letter of
// its own: one with a letter code page 1250 lacks, a '\', a '?' (the
// engine's folder-and-file shorthand) or bytes that are no UTF-8.
TEST_F(DrivesTest, AFolderTheEngineCannotNameStandsBehindADriveOfItsOwn)
{
    // H: is the fixture's.
    struct Case {
        const char* folder;
        char drive;
        bool ownDrive;
    } cases[] = {
        {"plain", 'C', false},
        {"Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", 'C', false}, // "Zażółć"
        {"\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B", 'D', true},     // "Игры"
        {"\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B/plain", 'D', false},
        {"\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B/\xD0\xB4\xD0\xB5\xD0\xBC\xD0\xBE", 'E', true}, // "Игры/демо"
        {"a\\b", 'F', true},
        {"what?", 'G', true},
        {"\xB3\xF3" "d\x9F", 'I', true}, // "łódź" in ISO 8859-2 bytes
    };
    for (const Case& c : cases) {
        const std::string folder = tmp.file(c.folder);
        testsupport::makeDirs(folder + "/Rara");
        const std::string named = platform::nameHostFolder(folder);
        ASSERT_GE(named.size(), 3u) << c.folder;
        EXPECT_EQ(named[0], c.drive) << c.folder << " " << named;
        EXPECT_EQ(named.size() == 3, c.ownDrive) << c.folder << " " << named;
        EXPECT_EQ(platform::nameHostFolder(folder), named) << "the same name again";
        EXPECT_TRUE(platform::namesExactly(folder)) << c.folder;
        EXPECT_EQ(platform::toHostPath(named + "\\RARA"), folder + "/Rara") << c.folder;
    }

    // ".." above such a drive's root leads on into the host folder's
    // parent, names matched there as anywhere, as from its host path; the
    // root of a drive mapped as a disk (H:) stays where it is.
    const std::string games = tmp.file("\xD0\x97\xD0\xB0\xD0\xBC\xD0\xBE\xD0\xBA"); // "Замок"
    testsupport::makeDirs(games + "/demo/Rara");
    tmp.write("\xD0\x97\xD0\xB0\xD0\xBC\xD0\xBE\xD0\xBA/shared/Hall.img", "hall");
    const std::string demo = platform::nameHostFolder(games + "/demo");
    ASSERT_EQ(demo.size(), 3u) << demo;
    struct Above {
        const char* current; // the current directory below the title's drive, or null
        std::string engine;
        std::string host;
    } above[] = {
        {nullptr, demo + "Rara\\..\\..\\SHARED\\hall.IMG", games + "/shared/Hall.img"},
        {nullptr, demo + "..\\..\\plain\\Rara", tmp.file("plain/Rara")},
        {nullptr, demo + "..\\shared\\gone.img", games + "/shared/gone.img"},
        {"Rara", "..\\..\\shared\\hall.img", games + "/shared/Hall.img"},
        {"", "\\..\\shared", games + "/shared"},
        {nullptr, "H:\\..\\RARA", hdd + "/rara"},
    };
    for (const Above& a : above) {
        if (a.current) {
            ASSERT_TRUE(platform::setCurrentDirectory(demo + a.current)) << a.current;
        }
        EXPECT_EQ(platform::toHostPath(a.engine), a.host) << a.engine;
    }
    // Gone there, the current directory is named so that it leads back,
    // not to the folder beside it whose name has as many letters that the
    // code page lacks.
    testsupport::makeDirs(tmp.file("\xD0\x97\xD0\xB0\xD0\xBC\xD0\xBA\xD0\xB8/shared")); // "Замки"
    ASSERT_TRUE(platform::setCurrentDirectory(demo + "..\\SHARED"));
    const std::string current = platform::getCurrentDirectory();
    EXPECT_EQ(platform::toHostPath(current + "\\hall.img"), games + "/shared/Hall.img") << current;

    for (char letter = 'J'; letter <= 'Z'; ++letter)
        platform::mapDrive(letter, tmp.path(), platform::DriveKind::FixedDisk);
    testsupport::makeDirs(tmp.file("\xCE\x95\xCE\xBB"));
    EXPECT_EQ(platform::nameHostFolder(tmp.file("\xCE\x95\xCE\xBB")), "") << "no letter is free";
}

// With C: unmapped, a current directory below no drive keeps no letter:
// its name is the host path in the engine's form, which leads back to it.
TEST_F(DrivesTest, ACurrentDirectoryBelowNoDriveIsNamed)
{
    platform::unmapDrive('C');
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    char* host = getcwd(nullptr, 0);
    ASSERT_NE(host, nullptr);
    std::string expected = host;
    std::free(host);
    for (char& ch : expected)
        if (ch == '/')
            ch = '\\';
    // Asked in a child, so that a call that never returns fails the test
    // rather than holding it (and the drives' lock its teardown needs).
    const std::string named = profiletest::inChild([] { return platform::getCurrentDirectory(); });
    EXPECT_EQ(named, expected);
    EXPECT_EQ(platform::toHostPath(named + "\\hdd\\RARA"), hdd + "/rara");
}

} // namespace
