/*
 * Tests CFile, the title's file layer, against a title installed in a temporary folder that is
 * mapped as fixed disk H: and as medium M:. SetUp builds both trees and points the root and CD
 * paths at them. Each test then moves with CFile::chDir and checks which copy a name opens, how
 * paths are rebased and joined, and how reads, lines and directory queries behave. The last tests
 * install an archive through the big-file factory, which then takes over directory queries.
 * TearDown clears the archive, the factory, the paths and the language override, because CFile and
 * CWindowPaths keep them as static state that would otherwise carry into the next test.
 */
#include "base/File.h"
#include "base/Language.h"
#include "base/WindowPaths.h"
#include "platform/Drives.h"
#include "platform/Locale.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testsupport::TempDir;

// The file layer never looks inside a window; it only asks whether there is one.
char windowStandIn;
// A non-null pointer built from a char's address. Tests pass it to turn on the language-folder and
// medium lookups, and nullptr to turn them off.
CWindow* const window = reinterpret_cast<CWindow*>(&windowStandIn);

// A title installed on a fixed disk H: and its installation medium M:.
class CFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::makeDirs(tmp.file("hdd/title/Rara/scene"));
        testsupport::makeDirs(tmp.file("cd/Rara/scene"));
        platform::mapDrive('H', tmp.file("hdd"), platform::DriveKind::FixedDisk);
        platform::mapDrive('M', tmp.file("cd"), platform::DriveKind::Medium);
        // The trailing backslash is kept in rebased results, so a path below "Rara" becomes
        // "H:\title\Rara\...".
        CWindowPaths::setRootPath("H:\\title\\");
        CWindowPaths::setCDPath("M:\\");
    }
    void TearDown() override
    {
        // The archive is closed before the factory is cleared, and the language override goes back
        // to -1, so no test sees another's state.
        CFile::closeBigFile();
        CFile::setBigFileFactory(nullptr);
        CWindowPaths::reset();
        platform::setSystemLanguageOverride(-1);
    }

    // Opens for reading with mode 0x11, as every read in these tests does, and returns "(none)"
    // when opening fails. At most 64 bytes are read, which is enough for every file these tests
    // write.
    std::string contents(CWindow* w, const char* name)
    {
        CFile f(w, name, 0x11);
        if (f.LastError() != 0)
            return "(none)";
        std::vector<char> buf(64);
        // Read's return value sizes the string; for example, a file holding "hdd" gives 3.
        return std::string(buf.data(), size_t(f.Read(buf.data(), int(buf.size()))));
    }

    // Members are destroyed in reverse order, so the drive mappings and the working directory are
    // restored before the temporary folder goes.
    TempDir tmp;
    testsupport::CwdGuard cwd;
    platform::ScopedDriveMap drives;
};

TEST_F(CFileTest, OpenTriesLanguageCopyAndPlainFileOnDiskThenOnMedium)
{
    platform::setSystemLanguageOverride(0x0415);
    CLanguageOSVer polish;
    CWindowPaths::setLangIfc(&polish);
    // Each file holds its own path, so the text read shows which copy was opened. The order is the
    // language folder then the plain file on the disk, then the same two on the medium.
    const char* places[] = {"hdd/title/Rara/scene/POL/x.txt", "hdd/title/Rara/scene/x.txt",
                            "cd/Rara/scene/POL/x.txt", "cd/Rara/scene/x.txt"};
    for (const char* p : places)
        tmp.write(p, p);
    ASSERT_EQ(CFile::chDir("H:\\title\\Rara\\scene"), 0);
    for (const char* p : places) {
        EXPECT_EQ(contents(window, "x.txt"), p);
        // Removing the copy just read exposes the next one in the order.
        std::remove(tmp.file(p).c_str());
    }
    CFile f(window, "x.txt", 0x11);
    EXPECT_EQ(f.LastError(), CFile::ERROR_OPEN);
    EXPECT_EQ(f.GetHandle(), nullptr);
    // After every copy is gone, the name reported is the plain disk path, not the language path.
    EXPECT_EQ(f.getFileName(), "H:\\title\\Rara\\scene\\x.txt");
}

TEST_F(CFileTest, WithoutWindowOnlyTheHardDiskRebasingAndTheNameAreTried)
{
    platform::setSystemLanguageOverride(0x0415);
    CLanguageOSVer polish;
    CWindowPaths::setLangIfc(&polish);
    tmp.write("hdd/title/Rara/scene/POL/lang.txt", "hdd-pol");
    tmp.write("cd/Rara/scene/medium.txt", "cd");
    tmp.write("hdd/title/Rara/scene/both.txt", "hdd");
    tmp.write("cd/Rara/scene/both.txt", "cd");
    ASSERT_EQ(CFile::chDir("H:\\title\\Rara\\scene"), 0);
    // Without a window, neither the POL copy nor the copy that exists only on the medium is found.
    EXPECT_EQ(contents(nullptr, "lang.txt"), "(none)");
    EXPECT_EQ(contents(nullptr, "medium.txt"), "(none)");
    EXPECT_EQ(contents(window, "lang.txt"), "hdd-pol");
    EXPECT_EQ(contents(window, "medium.txt"), "cd");

    // A title run from the medium prefers the copy on the hard disk.
    ASSERT_EQ(CFile::chDir("M:\\Rara\\scene"), 0);
    // Without a window, M:\Rara\scene\both.txt is rebased to H:\title\Rara\scene\both.txt.
    EXPECT_EQ(contents(nullptr, "both.txt"), "hdd");
    EXPECT_EQ(contents(window, "both.txt"), "hdd");
    EXPECT_EQ(contents(window, "lang.txt"), "hdd-pol");
}

TEST_F(CFileTest, NamesMatchIgnoringCaseAndNewFilesKeepTheEngineCase)
{
    tmp.write("hdd/game/rara/images/LOGO.img", "logo");
    // "H:\GAME" reaches hdd/game, because existing components are matched without regard to case.
    // Forward slashes are accepted too.
    ASSERT_EQ(CFile::chDir("H:\\GAME"), 0);
    EXPECT_EQ(contents(nullptr, "RARA\\IMAGES\\logo.IMG"), "logo");
    EXPECT_EQ(contents(nullptr, "H:/game/rara/images/logo.img"), "logo");

    // The existing folders are matched as "rara/images", while the new last component is created
    // exactly as given: "New.DAT".
    CFile out(nullptr, "RARA\\IMAGES\\New.DAT", 0x16);
    ASSERT_EQ(out.LastError(), 0);
    // Write answers 1 on success, not the byte count.
    EXPECT_EQ(out.Write("abc", 3), 1);
    out.Close();
    EXPECT_EQ(tmp.read("hdd/game/rara/images/New.DAT"), "abc");
}

TEST_F(CFileTest, RebasingAnchorsAtRaraThenCommonThenWavs)
{
    struct Case {
        const char* path;
        const char* local;
        const char* cd;
    } cases[] = {
        {"C:\\x\\Rara\\COMMON\\a.img", "H:\\title\\Rara\\COMMON\\a.img", "M:\\Rara\\COMMON\\a.img"},
        {"C:\\x\\COMMON\\Rara\\a.img", "H:\\title\\Rara\\a.img", "M:\\Rara\\a.img"},
        {"C:\\x\\COMMON\\a.img", "H:\\title\\COMMON\\a.img", "M:\\COMMON\\a.img"},
        {"C:\\x\\wavs\\Door.wav", "H:\\title\\WAVS\\DOOR.WAV", "M:\\WAVS\\DOOR.WAV"},
        // "Rara" and "COMMON" are matched in their own case only.
        {"C:\\x\\rara\\common\\a.img", "C:\\x\\rara\\common\\a.img", "C:\\x\\rara\\common\\a.img"},
        {"C:\\x\\other\\a.img", "C:\\x\\other\\a.img", "C:\\x\\other\\a.img"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFile::getLocalPath(c.path), c.local) << c.path;
        EXPECT_EQ(CFile::getCDPath(c.path), c.cd) << c.path;
    }
    // A CD path with no trailing backslash still gets one separator before "Rara".
    CWindowPaths::setCDPath("M:");
    EXPECT_EQ(CFile::getCDPath("C:\\Rara\\a"), "M:\\Rara\\a");
}

TEST_F(CFileTest, RelativeNamesJoinTheProcessDirectory)
{
    ASSERT_EQ(CFile::chDir("H:\\title"), 0);
    struct Case {
        const char* name;
        const char* full;
    } cases[] = {
        {"a.txt", "H:\\title\\a.txt"},
        {"\\a.txt", "H:\\title\\\\a.txt"},
        {"M:\\a.txt", "M:\\a.txt"},
        {"H:a.txt", "H:a.txt"},
    };
    for (const Case& c : cases) {
        CFile f(nullptr, c.name, 0x11);
        EXPECT_EQ(f.getFileName(), c.full) << c.name;
    }
}

TEST_F(CFileTest, ReopeningClosesTheOldStreamAndReportsTheNewResult)
{
    tmp.write("hdd/a.txt", "A");
    tmp.write("hdd/b.txt", "B");
    CFile f;
    // Open returns the error code it also stores for LastError.
    EXPECT_EQ(f.Open(nullptr, "H:\\missing.txt", 0x11), CFile::ERROR_OPEN);
    EXPECT_EQ(f.Open(nullptr, "H:\\a.txt", 0x11), 0);
    EXPECT_EQ(f.LastError(), 0);
    EXPECT_EQ(f.Open(nullptr, "H:\\b.txt", 0x11), 0); // the stream of a.txt must not leak
    char c = 0;
    EXPECT_EQ(f.Read(&c, 1), 1);
    EXPECT_EQ(c, 'B');
    EXPECT_EQ(f.Open(nullptr, "H:\\missing.txt", 0x11), CFile::ERROR_OPEN);
    // A failed reopen leaves no stream, so the stream of b.txt is gone too.
    EXPECT_EQ(f.GetHandle(), nullptr);
}

TEST_F(CFileTest, ReadWriteLinesAndLength)
{
    CFile out(nullptr, "H:\\data.bin", 0x16);
    ASSERT_EQ(out.LastError(), 0);
    EXPECT_EQ(out.Write("0123456789", 10), 1);
    // A zero-length Write answers 0.
    EXPECT_EQ(out.Write("x", 0), 0);
    // putLine writes the text as it is, with no newline added; that is why the file ends in
    // "last".
    out.putLine("\nfirst\nlast");
    EXPECT_EQ(out.Close(), 0);
    EXPECT_EQ(tmp.read("hdd/data.bin"), "0123456789\nfirst\nlast");

    CFile in(nullptr, "H:\\data.bin", 0x11);
    EXPECT_EQ(in.Seek(3, 0), 0);
    // The length is 21, that is 10 + 11 bytes. Length leaves the position at 3, where Seek put it.
    EXPECT_EQ(in.Length(), 21);
    EXPECT_EQ(in.Tell(), 3);
    EXPECT_EQ(in.getLine(), "3456789\n");
    char small[4];
    // A 4-byte buffer takes 3 characters and the NUL. The rest of the line, "st\n", comes with the
    // next read.
    EXPECT_TRUE(in.GetLine(small, sizeof small));
    EXPECT_STREQ(small, "fir");
    EXPECT_EQ(in.getLine(), "st\n");
    EXPECT_EQ(in.getLine(), "last");
    EXPECT_EQ(in.getLine(), "");
    EXPECT_TRUE(in.eof());

    // Text mode: CR LF arrives as LF, so fewer bytes than the length.
    tmp.write("hdd/crlf.txt", "ab\r\ncd\r\n");
    // Mode 0x09 reads in text mode. Length counts the raw 8 bytes, while Read returns the 6 bytes
    // that remain after CR LF becomes LF.
    CFile text(nullptr, "H:\\crlf.txt", 0x09);
    char buf[16];
    EXPECT_EQ(text.Length(), 8);
    EXPECT_EQ(text.Read(buf, 8), 6);
    EXPECT_EQ(std::string(buf, 6), "ab\ncd\n");
}

// getLine gives a long line in pieces of 10,240 characters, as titles'
// files were read; getWholeLine gives every line whole, in text mode too.
TEST_F(CFileTest, WholeLinesOfAnyLength)
{
    // a is exactly 10,240 characters, so getLine returns it without its newline and gives "\n" as
    // the next piece.
    const std::string a(10240, 'a'), b(10239, 'b'), c(40001, 'c');
    // A text ends at a NUL byte, also in a line longer than a buffer.
    const std::string nul = std::string("\0x\r\n", 4) + std::string("ab\0", 3) + std::string(20000, 'z') + "\r\n";
    const std::string bytes = a + "\r\n" + b + "\r\n" + c + "\r\n\r\n" + nul + "last";
    tmp.write("hdd/long.txt", bytes);
    CFile pieces(nullptr, "H:\\long.txt", 0x09);
    EXPECT_EQ(pieces.getLine(), a.c_str());
    EXPECT_EQ(pieces.getLine(), "\n");

    CFile whole(nullptr, "H:\\long.txt", 0x09);
    // The starting text shows that getWholeLine replaces what the string held rather than
    // appending to it.
    CXString line("left over");
    for (const std::string& expected : {a + "\n", b + "\n", c + "\n", std::string("\n"), std::string(), std::string("ab"),
                                        std::string("last")}) {
        ASSERT_TRUE(whole.getWholeLine(line));
        EXPECT_EQ(std::string(line.c_str(), size_t(line.getLength())), expected);
    }
    // At the end it answers false and empties the string.
    EXPECT_FALSE(whole.getWholeLine(line));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(whole.eof());
    CFile closed;
    EXPECT_FALSE(closed.getWholeLine(line));
}

TEST_F(CFileTest, ClosedFileDoesNothing)
{
    CFile f;
    char buf[4];
    EXPECT_EQ(f.Read(buf, 4), 0);
    EXPECT_EQ(f.Write(buf, 4), 0);
    EXPECT_EQ(f.Tell(), 0);
    // A closed file reports length -1, position 0, a non-zero Seek result and eof.
    EXPECT_EQ(f.Length(), -1);
    EXPECT_NE(f.Seek(0, 0), 0);
    EXPECT_TRUE(f.eof());
    EXPECT_FALSE(f.GetLine(buf, 4));
    EXPECT_EQ(f.getLine(), "");
    f.putLine("x");
    EXPECT_EQ(f.Close(), 0);
    f.setErrorCode(2000);
    // Close returns the stored error code, here the 2000 set just before.
    EXPECT_EQ(f.Close(), 2000);
}

TEST_F(CFileTest, DirectoryQuestionsOnDisk)
{
    tmp.write("hdd/title/a1", "");
    tmp.write("hdd/title/a2", "");
    testsupport::makeDirs(tmp.file("hdd/title/a3"));
    ASSERT_EQ(CFile::chDir("H:\\TITLE"), 0);
    // chDir matches case-blind, while getCurrentDirectory gives the folder's real case with a
    // trailing backslash.
    EXPECT_EQ(CFile::getCurrentDirectory(), "H:\\title\\");
    char buf[6];
    CFile::getCurrentDirectory(sizeof buf, buf);
    // The buffer form copies at most size - 1 characters: 6 gives "H:\ti".
    EXPECT_STREQ(buf, "H:\\ti");

    // fileExists answers only for files and dirExists only for folders.
    EXPECT_TRUE(CFile::fileExists("A1"));
    EXPECT_FALSE(CFile::fileExists("a3"));
    EXPECT_TRUE(CFile::dirExists("A3"));
    EXPECT_FALSE(CFile::dirExists("a1"));
    EXPECT_EQ(CFile::getCurrentDirectory(), "H:\\title\\");
    // A failed chDir answers -1.
    EXPECT_EQ(CFile::chDir("nowhere"), -1);

    _finddata_t data{};
    int h = CFile::findFirst("a*", &data);
    EXPECT_STREQ(data.name, "a1");
    CFile::findClose(h);
    // Setting the SUBDIR bit before findFirst restricts the matches to folders, so a1 is skipped
    // and a3 is the only match.
    data.attrib = platform::FILE_ATTRIB_SUBDIR; // folders only
    h = CFile::findFirst("a*", &data);
    ASSERT_GE(h, 0);
    EXPECT_STREQ(data.name, "a3");
    EXPECT_EQ(CFile::findNext(h, &data), -1);
    CFile::findClose(h);
    data.attrib = platform::FILE_ATTRIB_SUBDIR;
    EXPECT_EQ(CFile::findFirst("a1", &data), -1);

    EXPECT_TRUE(CFile::isHdd("H:\\x"));
    EXPECT_FALSE(CFile::isHdd("M:\\x"));
    // isHdd is true only for a mapped fixed disk. It is false for the medium, for an unmapped
    // letter and for an empty path.
    EXPECT_FALSE(CFile::isHdd("Q:\\x"));
    EXPECT_FALSE(CFile::isHdd(""));
}

TEST_F(CFileTest, GetPathFindsTheNameTheImageLoaderOpens)
{
    platform::setSystemLanguageOverride(0x0405);
    CLanguageOSVer czech;
    CWindowPaths::setLangIfc(&czech);
    tmp.write("hdd/title/Rara/scene/CZE/a.img", "");
    tmp.write("hdd/title/Rara/scene/b.img", "");
    tmp.write("cd/Rara/scene/c.img", "");
    ASSERT_EQ(CFile::chDir("H:\\title\\Rara\\scene"), 0);
    // 0x0405 selects the CZE folder here. getPath needs a window to look in the language folder,
    // and it finds the copy that an open would use.
    EXPECT_EQ(CFile::getPath(window, "a.img"), "H:\\title\\Rara\\scene\\CZE\\a.img");
    EXPECT_EQ(CFile::getPath(nullptr, "a.img"), "");
    EXPECT_EQ(CFile::getPath(window, "b.img"), "H:\\title\\Rara\\scene\\b.img");
    EXPECT_EQ(CFile::getPath(window, "c.img"), ""); // never the medium
}

// An archive stand-in that answers from a fixed tree and counts its calls.
class StandInArchive : public CBigFileIfc {
public:
    // Opens its own CFile on H:\data.bf. That object's address is what GetFile returns and what
    // getBigFileHandle should report. alive counts live instances, so a test can see that
    // replacing or closing the archive deletes it.
    StandInArchive() : own(nullptr, "H:\\data.bf", 0x11) { ++alive; }
    ~StandInArchive() override { --alive; }
    int ChDir(const CXString& name) override
    {
        log += "cd " + std::string(name.c_str()) + ";";
        // Only "images" is accepted; every name asked for is logged.
        return name == "images" ? 0 : -1;
    }
    CXString GetCurrentDirectoryA() override { return "images"; }
    bool FileExists(const CXString& path) override { return path == "logo.img"; }
    bool DirExists(const CXString& path) override { return path == "sub"; }
    int FindFirst(const CXString&, _finddata_t* data) override
    {
        std::snprintf(data->name, sizeof data->name, "logo.img");
        data->attrib = 0;
        return 7;
    }
    int FindNext(int, _finddata_t*) override { return -1; }
    int Seek(const CXString&) override { return 0; }
    // Returning 1000 + offset lets a test tell that fSeek went to the archive.
    int Seek(int offset, int) override { return 1000 + offset; }
    int Tell() override { return 42; }
    int GetSize(const CXString&) override { return 0; }
    CFile* GetFile() override { return &own; }

    CFile own;
    std::string log;
    static int alive;
};
int StandInArchive::alive = 0;

CBigFileIfc* makeStandIn(const CXString& name)
{
    // Gets the name passed to openBigFile and matches it case-blind. nullptr means no archive is
    // installed, as happens for "missing.bf".
    return name.equalsIgnoreCase("data.bf") ? new StandInArchive : nullptr;
}

TEST_F(CFileTest, OpenArchiveAnswersDirectoryQuestionsButNotOpen)
{
    tmp.write("hdd/data.bf", "0123456789");
    tmp.write("hdd/title/disk.txt", "disk");
    ASSERT_EQ(CFile::chDir("H:\\title"), 0);
    CFile::setBigFileFactory(makeStandIn);
    CFile::openBigFile("missing.bf");
    EXPECT_EQ(CFile::getBigFileIfc(), nullptr);
    EXPECT_EQ(CFile::getBigFileHandle(), nullptr);

    CFile::openBigFile("DATA.BF");
    auto* archive = static_cast<StandInArchive*>(CFile::getBigFileIfc());
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(CFile::getBigFileHandle(), &archive->own);
    // The archive's directory gets a trailing backslash in the string form but not in the buffer
    // form.
    EXPECT_EQ(CFile::getCurrentDirectory(), "images\\");
    char buf[16];
    CFile::getCurrentDirectory(sizeof buf, buf);
    EXPECT_STREQ(buf, "images");
    EXPECT_EQ(CFile::chDir("images"), 0);
    // While an archive is open, chDir goes to it even for a disk path, so the change fails.
    EXPECT_EQ(CFile::chDir("H:\\title"), -1);
    EXPECT_EQ(archive->log, "cd images;cd H:\\title;");
    EXPECT_TRUE(CFile::fileExists("logo.img"));
    // fileExists asks only the archive, so the file on disk is not seen.
    EXPECT_FALSE(CFile::fileExists("disk.txt"));
    EXPECT_TRUE(CFile::dirExists("sub"));
    _finddata_t data{};
    data.attrib = platform::FILE_ATTRIB_SUBDIR; // the archive does not filter
    EXPECT_EQ(CFile::findFirst("*.img", &data), 7);
    EXPECT_STREQ(data.name, "logo.img");
    EXPECT_EQ(CFile::findNext(7, &data), -1);
    // fSeek and fTell on the archive's own handle are answered by the archive, while a file opened
    // from disk keeps its own position.
    EXPECT_EQ(CFile::fSeek(&archive->own, 5, 0), 1005);
    EXPECT_EQ(CFile::fTell(&archive->own), 42);

    // Files still open from disk, and their positions are their own.
    CFile disk(nullptr, "disk.txt", 0x11);
    EXPECT_EQ(disk.LastError(), 0);
    EXPECT_EQ(CFile::fSeek(&disk, 2, 0), 0);
    EXPECT_EQ(CFile::fTell(&disk), 2);

    CFile::openBigFile("data.bf"); // replaces the open one
    // One instance alive means the earlier archive was deleted when the new one was opened.
    EXPECT_EQ(StandInArchive::alive, 1);
    CFile::closeBigFile();
    EXPECT_EQ(StandInArchive::alive, 0);
    // Once the archive is closed, directory queries come from the disk again.
    EXPECT_EQ(CFile::getCurrentDirectory(), "H:\\title\\");
    EXPECT_TRUE(CFile::fileExists("disk.txt"));
}

} // namespace
