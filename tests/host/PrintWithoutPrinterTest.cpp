// A title played headless that prints its screen: no printer takes the
// page, so the program leaves it as a PDF in the title's folder, or where
// that cannot take it (a file-size limit, a full disk, a read-only
// install, a folder of another user) in the player's documents folder or
// home, and says why and where; where no folder takes it, it says the page
// is lost and why. A page is only ever left whole, never over a file or
// through a link that stands at its name, and whatever stands at
// "DocPrint.pdf.tmp" is left alone; two copies of the title printing into
// its folder at once leave every page there, each under a name of its own.
#include "TwoCopies.h"
#include "objects/ImageFiles.h"
#include "support/ChildProgram.h"
#include "support/PdfPages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Less than the page takes, more than anything else the program writes.
const unsigned long ROOM = 16384;
const uid_t NOBODY = 65534;
const std::string SCREEN = "OBJECT=SCREEN\nSCREEN:TYPE=IMAGE\nSCREEN:FILENAME=noise.img\nSCREEN:TOCANVAS=TRUE\n"
                           "SCREEN:VISIBLE=TRUE\n";

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Every file and link below a folder, by its path from there, but the
// title's settings file and its lock, which the program writes as it ends;
// none when the folder is not there.
std::set<std::string> entriesBelow(const std::string& folder)
{
    return testsupport::filesBelow(folder, {"Quarnel.ini", "Quarnel.ini.lock"});
}

// Whether this process may mount file systems of its own, unseen by any
// other process: it is then in a mount namespace of its own.
bool ownMounts()
{
    static const int made = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

class PrintWithoutPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Another user reaches the title and the home through it.
        chmod(tmp.path().c_str(), 0755);
        std::filesystem::create_directories(title);
    }
    void TearDown() override
    {
        if (mounted)
            umount2(title.c_str(), MNT_DETACH);
    }

    // The title, which prints its screen and ends; or whose scene is
    // `scene`. The screen is a picture of noise, so that its page is larger
    // than ROOM.
    void writeTitle(const std::string& scene = SCREEN + "OBJECT=T\nT:TYPE=TIMER\nT:ELAPSE=20\nT:TICKS=1\n"
                                                        "T:ENABLED=TRUE\nT:ONTICK={GAME^PRINT();GAME^EXIT();}\n")
    {
        testsupport::writeTitle(tmp, {{"title/Rara/application.def", testsupport::oneScene()}, {"title/Rara/S/S.cnv", scene}});
        ASSERT_TRUE(imagetest::writeImage(title + "/Rara/S/noise.img", 200, 150, [](int x, int y) {
            uint32_t n = uint32_t(x * 7919 + y * 104729) * 2654435761u;
            return uint16_t(n >> 16);
        }));
    }
    // The title's folder as a small file system of its own with `room`
    // bytes left once the title is in it; read-only after all when asked.
    // False where no file system can be mounted here.
    bool mountTitle(unsigned long room, bool readOnly)
    {
        if (!ownMounts() || mount("tmpfs", title.c_str(), "tmpfs", 0, "size=2m,mode=0755") != 0)
            return false;
        mounted = true;
        writeTitle();
        struct statvfs fs;
        if (statvfs(title.c_str(), &fs) != 0)
            return false;
        const unsigned long left = fs.f_bavail * fs.f_bsize;
        if (left > room)
            tmp.write("title/filler", std::string(left - room, 'f'));
        return !readOnly || mount(nullptr, title.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Runs the title to its end: as another user (`as`, unless 0), under a
    // file-size limit (`limit`, unless 0), with the environment given. Its
    // whole output.
    std::string play(const std::vector<std::pair<std::string, std::string>>& environment, uid_t as = 0,
                     unsigned long limit = 0)
    {
        std::vector<std::string> arguments{"-nogfx", "-frames", "300"};
        std::string program = QUARNEL_HOST_PROGRAM;
        if (as)
            testsupport::runAsUser(as, &program, &arguments);
        std::unique_ptr<testsupport::ChildProgram> host;
        {
            testsupport::ChildEnvironment values(environment);
            std::unique_ptr<testsupport::FileSizeLimit> limited;
            if (limit)
                limited = std::make_unique<testsupport::FileSizeLimit>(limit);
            host = std::make_unique<testsupport::ChildProgram>(program, arguments, title, tmp.file("output.txt"));
        }
        EXPECT_EQ(host->wait(testsupport::PATIENCE_MS), 0) << tmp.read("output.txt");
        return tmp.read("output.txt");
    }
    // The page at a path: a whole PDF of one page.
    void expectWholePage(const std::string& path)
    {
        const std::string bytes = testsupport::readFile(path);
        ASSERT_GT(bytes.size(), ROOM) << path;
        EXPECT_EQ(bytes.substr(bytes.size() - 6), "%%EOF\n") << path;
        testsupport::PdfInfo info;
        if (testsupport::havePdfTools()) {
            ASSERT_TRUE(testsupport::readPdfInfo(path, &info)) << path;
            EXPECT_EQ(info.pages, 1) << path;
        }
    }

    void twoCopiesPrint(int pages, std::vector<std::pair<std::string, std::string>> environment);

    testsupport::TempDir tmp;
    const std::string title = tmp.file("title");
    const std::string home = tmp.file("home");
    bool mounted = false;
};

TEST_F(PrintWithoutPrinterTest, ThePageGoesWhereItCanBeWrittenAndTheLineSaysWhere)
{
    enum class Title { WRITABLE, LIMITED, FULL, FULL_STAND_IN, READ_ONLY, NOT_THEIRS };
    // Where the player's documents folder is named: nowhere, in the
    // environment (tmp/documents), or in the desktop's user-dirs.dirs
    // ("$HOME/Docs").
    enum class Documents { NONE, ENVIRONMENT, USER_DIRS };
    const struct {
        const char* what;
        Title folder;
        Documents documents;
        bool homeTheirs; // the home folder belongs to whoever plays
        // The whole output ("%T": the title's folder, "%H": the home, "%D":
        // the documents folder; the settings file is written there too as
        // the title ends) and where the page is ("" for nowhere).
        std::string told, page;
    } cases[] = {
        {"a title's folder that takes it", Title::WRITABLE, Documents::ENVIRONMENT, true,
         "Quarnel: no printer took the document; it was written to %T/DocPrint.pdf\n", "%T/DocPrint.pdf"},
        {"a file-size limit, which every folder meets", Title::LIMITED, Documents::ENVIRONMENT, true,
         "Quarnel: no printer took the document, and it is lost: %T cannot take it (File too large), nor can %D "
         "(File too large), nor can %H (File too large)\n",
         ""},
        {"a full disk", Title::FULL, Documents::NONE, true,
         "Quarnel: no printer took the document; %T cannot take it (No space left on device), so it was written to "
         "%H/DocPrint.pdf\n",
         "%H/DocPrint.pdf"},
        {"a full disk's stand-in", Title::FULL_STAND_IN, Documents::ENVIRONMENT, true,
         "Quarnel: no printer took the document; %T cannot take it (No space left on device), so it was written to "
         "%D/DocPrint.pdf\n",
         "%D/DocPrint.pdf"},
        {"a read-only install", Title::READ_ONLY, Documents::USER_DIRS, true,
         "Quarnel: no printer took the document; %T cannot take it (Read-only file system), so it was written to "
         "%D/DocPrint.pdf\n"
         "Quarnel: settings file \"Quarnel.ini\" cannot be written (Read-only file system): %T/Quarnel.ini\n",
         "%D/DocPrint.pdf"},
        {"a folder of another user", Title::NOT_THEIRS, Documents::USER_DIRS, true,
         "Quarnel: no printer took the document; %T cannot take it (Permission denied), so it was written to "
         "%D/DocPrint.pdf\n"
         "Quarnel: settings file \"Quarnel.ini\" cannot be written (Permission denied): %T/Quarnel.ini\n",
         "%D/DocPrint.pdf"},
        {"a folder of another user, and a home that is not theirs either", Title::NOT_THEIRS, Documents::NONE, false,
         "Quarnel: no printer took the document, and it is lost: %T cannot take it (Permission denied), nor can %H "
         "(Permission denied)\n"
         "Quarnel: settings file \"Quarnel.ini\" cannot be written (Permission denied): %T/Quarnel.ini\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tmp.file("documents"));
        std::filesystem::remove_all(home);
        std::filesystem::remove(tmp.file("output.txt"));
        std::filesystem::create_directories(home);
        if (mounted) {
            umount2(title.c_str(), MNT_DETACH);
            mounted = false;
        }
        std::filesystem::remove_all(title);
        std::filesystem::create_directories(title);

        std::vector<std::pair<std::string, std::string>> environment{
            {"HOME", home}, {"XDG_CONFIG_HOME", ""}, {"XDG_DOCUMENTS_DIR", ""}};
        std::string documents;
        if (c.documents == Documents::ENVIRONMENT) {
            documents = tmp.file("documents");
            environment.push_back({"XDG_DOCUMENTS_DIR", documents});
        } else if (c.documents == Documents::USER_DIRS) {
            documents = home + "/Docs";
            tmp.write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                     "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
        }
        if (!documents.empty())
            std::filesystem::create_directories(documents);

        uid_t as = 0;
        unsigned long limit = 0;
        if (c.folder == Title::FULL || c.folder == Title::READ_ONLY) {
            if (!mountTitle(ROOM, c.folder == Title::READ_ONLY)) {
                std::cout << "No file system can be mounted here: \"" << c.what << "\" is not tried.\n";
                continue;
            }
        } else {
            writeTitle();
        }
        if (c.folder == Title::LIMITED)
            limit = ROOM;
        if (c.folder == Title::FULL_STAND_IN) {
            environment.push_back({"LD_PRELOAD", QUARNEL_FULL_DISK});
            environment.push_back({"QUARNEL_TEST_FULL_FOLDER", title});
            environment.push_back({"QUARNEL_TEST_FULL_FREE", std::to_string(ROOM)});
            // The checked build's runtime then comes after the stand-in.
            const char* asan = std::getenv("ASAN_OPTIONS");
            environment.push_back(
                {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0"});
        }
        if (c.folder == Title::NOT_THEIRS) {
            // Root may write into any folder: the title is played by
            // another user, whose home is theirs as asked.
            if (geteuid() == 0) {
                as = NOBODY;
                if (c.homeTheirs) {
                    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
                        ASSERT_EQ(lchown(entry.path().c_str(), NOBODY, NOBODY), 0);
                }
                ASSERT_EQ(chown(home.c_str(), c.homeTheirs ? NOBODY : 0, c.homeTheirs ? NOBODY : 0), 0);
            } else {
                chmod(title.c_str(), 0555);
                if (!c.homeTheirs)
                    chmod(home.c_str(), 0555);
            }
        }
        const std::set<std::string> before = entriesBelow(title), homeBefore = entriesBelow(home),
                                    documentsBefore = entriesBelow(documents);

        const std::string told = play(environment, as, limit);

        auto named = [&](const std::string& text) {
            return replaced(replaced(replaced(text, "%T", title), "%H", home), "%D", documents);
        };
        EXPECT_EQ(told, named(c.told));
        // The page where it was said to be, whole, and nothing else new
        // anywhere: no cut page, no temporary.
        const std::string page = named(c.page);
        if (!page.empty())
            expectWholePage(page);
        for (const auto& folder : {std::make_pair(title, before), std::make_pair(home, homeBefore),
                                   std::make_pair(documents, documentsBefore)}) {
            if (folder.first.empty())
                continue;
            std::set<std::string> expected = folder.second;
            if (!page.empty() && page.compare(0, folder.first.size() + 1, folder.first + "/") == 0)
                expected.insert(page.substr(folder.first.size() + 1));
            EXPECT_EQ(entriesBelow(folder.first), expected) << folder.first;
        }
        chmod(title.c_str(), 0755);
        chmod(home.c_str(), 0755);
    }
}

// A link at the page's name that the player (or anyone who could write in
// the folder) left there: the page is never written through it, the file
// it names keeps its bytes, and the page goes to the next free name - a
// link that names nothing holds its name too. What stands at
// "DocPrint.pdf.tmp" (a link, the player's own file, a folder) is no
// temporary of the page's: it stays as it was, and the page takes its own
// name.
TEST_F(PrintWithoutPrinterTest, WhatStandsAtThePagesNameOrAtItsTemporarysIsLeftAsItIs)
{
    enum class Thing { LINK, DANGLING_LINK, FILE, FOLDER };
    const struct {
        const char* what;
        const char* at;
        Thing thing;
        const char* page;
    } cases[] = {
        {"a link at the page's name", "DocPrint.pdf", Thing::LINK, "DocPrint-2.pdf"},
        {"a link at the page's name that names nothing", "DocPrint.pdf", Thing::DANGLING_LINK, "DocPrint-2.pdf"},
        {"a link at the temporary's name", "DocPrint.pdf.tmp", Thing::LINK, "DocPrint.pdf"},
        {"a file of the player's at the temporary's name", "DocPrint.pdf.tmp", Thing::FILE, "DocPrint.pdf"},
        {"a folder at the temporary's name", "DocPrint.pdf.tmp", Thing::FOLDER, "DocPrint.pdf"},
    };
    writeTitle();
    const std::string target = tmp.file("mine.pdf"), mine = "the player's own bytes";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"DocPrint.pdf", "DocPrint-2.pdf", "DocPrint.pdf.tmp"})
            std::filesystem::remove_all(title + "/" + std::string(name));
        std::filesystem::remove(target);
        std::filesystem::remove(tmp.file("output.txt"));
        const std::string at = title + "/" + c.at;
        if (c.thing == Thing::LINK)
            tmp.write("mine.pdf", mine);
        if (c.thing == Thing::LINK || c.thing == Thing::DANGLING_LINK)
            ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0);
        else if (c.thing == Thing::FILE)
            testsupport::writeFile(at, mine);
        else
            tmp.write("title/" + std::string(c.at) + "/inside.pdf", mine);
        const std::set<std::string> before = entriesBelow(title);

        EXPECT_EQ(play({{"HOME", home}, {"XDG_DOCUMENTS_DIR", ""}}),
                  "Quarnel: no printer took the document; it was written to " + title + "/" + c.page + "\n");
        expectWholePage(title + "/" + c.page);
        if (c.thing == Thing::LINK || c.thing == Thing::DANGLING_LINK) {
            std::error_code noLink;
            EXPECT_EQ(std::filesystem::read_symlink(at, noLink), target);
        } else {
            const std::string inside = c.thing == Thing::FILE ? at : at + "/inside.pdf";
            EXPECT_EQ(testsupport::readFile(inside), mine);
        }
        if (c.thing == Thing::LINK)
            EXPECT_EQ(tmp.read("mine.pdf"), mine);
        else
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
        std::set<std::string> expected = before;
        expected.insert(c.page);
        EXPECT_EQ(entriesBelow(title), expected);
    }
}

// Two copies of the title, a server and its client from its one folder,
// each printing a page every frame, `pages` each, at once: every page is in
// the title's folder, whole, under a name of its own that the copy which
// printed it names; none goes elsewhere, and no temporary is left.
// `environment`: more for both copies.
void PrintWithoutPrinterTest::twoCopiesPrint(int pages, std::vector<std::pair<std::string, std::string>> environment)
{
    writeTitle(twocopies::pairedScene("CNVLOADER^LOAD(\"screen.cnv\");", "GAME^PRINT();", pages));
    testsupport::writeTitle(tmp, {{"title/Rara/S/screen.cnv", SCREEN}});
    twocopies::addNetworkObjects(title);
    std::set<std::string> expected = entriesBelow(title);

    twocopies::Pair pair;
    {
        environment.insert(environment.end(), {{"HOME", home}, {"XDG_CONFIG_HOME", ""}, {"XDG_DOCUMENTS_DIR", ""}});
        testsupport::ChildEnvironment values(environment);
        twocopies::start(title, tmp.path(), &pair);
    }
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(pair.server->wait(testsupport::PATIENCE_MS), 0) << testsupport::readFile(pair.serverOutput);
    EXPECT_EQ(pair.client->wait(testsupport::PATIENCE_MS), 0) << testsupport::readFile(pair.clientOutput);

    const std::string written = "Quarnel: no printer took the document; it was written to " + title + "/";
    std::set<std::string> named;
    for (const std::string& output : {pair.serverOutput, pair.clientOutput}) {
        const std::string told = testsupport::readFile(output);
        std::istringstream lines(told);
        int printed = 0;
        for (std::string line; std::getline(lines, line); ++printed) {
            ASSERT_EQ(line.compare(0, written.size(), written), 0) << told;
            EXPECT_TRUE(named.insert(line.substr(written.size())).second) << line;
        }
        EXPECT_EQ(printed, pages) << told;
    }
    std::set<std::string> all;
    for (int n = 1; n <= 2 * pages; ++n)
        all.insert(n > 1 ? "DocPrint-" + std::to_string(n) + ".pdf" : "DocPrint.pdf");
    EXPECT_EQ(named, all);
    for (const std::string& page : all)
        expectWholePage(title + "/" + page);
    expected.insert(all.begin(), all.end());
    expected.insert("Rara/S/server.up");
    EXPECT_EQ(entriesBelow(title), expected);
    EXPECT_EQ(entriesBelow(home), std::set<std::string>());
}

TEST_F(PrintWithoutPrinterTest, TwoCopiesPrintingAtOnceLeaveEveryPageInTheTitlesFolder)
{
    twoCopiesPrint(11, {});
}

// The same where the title's folder has neither hard links nor a rename
// that keeps a taken name (FAT through FUSE): each page claims its name
// before it is moved there, so that no other copy takes it meanwhile.
TEST_F(PrintWithoutPrinterTest, TwoCopiesPrintingOnAFileSystemWithoutLinksLeaveEveryPage)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string refused = tmp.file("refused");
    twoCopiesPrint(40, {{"LD_PRELOAD", QUARNEL_FAILING_DISK},
                        {"QUARNEL_TEST_NO_UNNAMED", "1"},
                        {"QUARNEL_TEST_NO_LINKS", "1"},
                        {"QUARNEL_TEST_LACKS_TOLD", refused},
                        // The checked build's runtime then comes after the stand-in.
                        {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                             "verify_asan_link_order=0"}});
    // Each page was refused an unnamed file, a hard link and a rename that
    // keeps a taken name.
    EXPECT_GE(testsupport::readFile(refused).size(), 3u * 80u);
}

} // namespace
