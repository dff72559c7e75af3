// Where a document no printer took is left: the player's documents folder
// as the desktop names it, the folders tried in turn, and a name taken at
// the very moment the page is being written.
#include "platform/print/LeftDocument.h"
#include "SystemCallSeams.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::namesIn;

using namespace platform;

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

TEST(LeftDocumentTest, TheDocumentsFolderIsTheDesktopsOneWhereItIsThere)
{
    testsupport::TempDir tmp;
    for (const char* folder : {"home/Dokumenty", "home/My \"Docs\"", "elsewhere", "config"})
        std::filesystem::create_directories(tmp.file(folder));
    // "%H" stands for the home folder, "%T" for the test's.
    const struct {
        const char* what;
        std::string environment; // XDG_DOCUMENTS_DIR
        std::string configHome;  // XDG_CONFIG_HOME
        std::string userDirs;    // in XDG_CONFIG_HOME, else in ~/.config
        std::string found;
    } cases[] = {
        {"named in the environment", "%T/elsewhere", "", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n", "%T/elsewhere"},
        {"named in the environment, not there", "%T/gone", "", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n", ""},
        {"named in the environment, not a full path", "elsewhere", "", "", ""},
        {"under $HOME in ~/.config", "", "", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n", "%H/Dokumenty"},
        {"in XDG_CONFIG_HOME", "", "%T/config", "XDG_DOCUMENTS_DIR=\"%T/elsewhere\"\n", "%T/elsewhere"},
        {"the last of several lines, indented, among others", "", "",
         "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/gone\"\n"
         "  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n",
         "%H/My \"Docs\""},
        {"the home itself", "", "", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", "%H"},
        {"not there", "", "", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", ""},
        {"not a full path", "", "", "XDG_DOCUMENTS_DIR=\"Dokumenty\"\n", ""},
        {"not quoted", "", "", "XDG_DOCUMENTS_DIR=$HOME/Dokumenty\n", ""},
        {"no file", "", "%T/gone", "", ""},
    };
    const std::string home = tmp.file("home");
    auto named = [&](const std::string& text) { return replaced(replaced(text, "%H", home), "%T", tmp.path()); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(tmp.file("home/.config/user-dirs.dirs"));
        std::filesystem::remove(tmp.file("config/user-dirs.dirs"));
        if (!c.userDirs.empty())
            tmp.write(c.configHome.empty() ? "home/.config/user-dirs.dirs" : "config/user-dirs.dirs", named(c.userDirs));
        testsupport::ChildEnvironment environment(
            {{"HOME", home}, {"XDG_DOCUMENTS_DIR", named(c.environment)}, {"XDG_CONFIG_HOME", named(c.configHome)}});
        EXPECT_EQ(documentsFolder(), named(c.found));
    }
}

TEST(LeftDocumentTest, EachFolderIsTriedOnceInItsTurn)
{
    testsupport::TempDir tmp;
    std::filesystem::create_directories(tmp.file("home/Documents"));
    std::filesystem::create_directories(tmp.file("title"));
    ASSERT_EQ(symlink(tmp.file("home").c_str(), tmp.file("link to home").c_str()), 0);
    const struct {
        const char* what;
        std::string first, documents;
        std::vector<std::string> folders;
    } cases[] = {
        {"a title, the documents and the home", "title", "home/Documents", {"title", "home/Documents", "home"}},
        {"no documents folder", "title", "", {"title", "home"}},
        {"documents in the home itself", "title", "home", {"title", "home"}},
        {"a title in the home, named another way", "link to home/", "home/Documents", {"link to home", "home/Documents"}},
        {"a title that is not there, said all the same", "gone", "", {"gone", "home"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ChildEnvironment environment({{"HOME", tmp.file("home")},
                                                   {"XDG_DOCUMENTS_DIR", c.documents.empty() ? "" : tmp.file(c.documents)},
                                                   {"XDG_CONFIG_HOME", tmp.file("no config")}});
        std::vector<std::string> expected;
        for (const std::string& f : c.folders)
            expected.push_back(tmp.file(f));
        EXPECT_EQ(leavingFolders(tmp.file(c.first)), expected);
    }
    // The current directory when none is named.
    testsupport::CwdGuard back;
    ASSERT_EQ(chdir(tmp.file("title").c_str()), 0);
    testsupport::ChildEnvironment environment({{"HOME", tmp.file("home")}, {"XDG_DOCUMENTS_DIR", ""}});
    EXPECT_EQ(leavingFolders("").front(), std::filesystem::canonical(tmp.file("title")).string());
}

// Whether an open makes the page's temporary: an unnamed file in the
// folder, or one made anew at a name of its own.
bool makesTemporary(const char* path, int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE ||
           ((flags & O_CREAT) && seams::nameIn(path).compare(0, 13, "DocPrint.pdf.") == 0);
}

// While it lives, this program's files are on a file system of the kind
// asked: one with unnamed files and hard links, one with hard links only,
// one with neither (FAT), or one that has no rename that keeps a taken
// name either (FAT through FUSE); atTemporary runs as soon as a temporary
// is made.
enum class Disk { UNNAMED_FILES, HARD_LINKS_ONLY, NO_HARD_LINKS, NO_LINKS_NOR_KEEPING_RENAME };
struct OnDisk {
    explicit OnDisk(Disk kind, std::function<void()> atTemporary = nullptr)
    {
        seams::noHardLinks = kind == Disk::NO_HARD_LINKS || kind == Disk::NO_LINKS_NOR_KEEPING_RENAME;
        seams::noRenameNoReplace = kind == Disk::NO_LINKS_NOR_KEEPING_RENAME;
        seams::onOpenat = [kind, atTemporary](int folder, const char* path, int flags, mode_t mode) {
            if ((flags & O_TMPFILE) == O_TMPFILE && kind != Disk::UNNAMED_FILES) {
                errno = EOPNOTSUPP;
                return -1;
            }
            const int fd = seams::realOpenat(folder, path, flags, mode);
            if (fd >= 0 && makesTemporary(path, flags) && atTemporary)
                atTemporary();
            return fd;
        };
    }
    ~OnDisk()
    {
        seams::noHardLinks = false;
        seams::noRenameNoReplace = false;
        seams::onOpenat = nullptr;
    }
    OnDisk(const OnDisk&) = delete;
    OnDisk& operator=(const OnDisk&) = delete;
};

const struct {
    const char* what;
    Disk kind;
} DISKS[] = {{"unnamed files", Disk::UNNAMED_FILES},
             {"hard links only", Disk::HARD_LINKS_ONLY},
             {"no hard links", Disk::NO_HARD_LINKS},
             {"no hard links nor a rename that keeps a taken name", Disk::NO_LINKS_NOR_KEEPING_RENAME}};

// Once the temporary is made: a file or a link given the page's name,
// which the page then does not take; or a file, a folder or a link
// at "DocPrint.pdf.tmp", which is not the page's temporary and stays as
// it is. On each kind of file system.
TEST(LeftDocumentTest, WhatComesAtItsNamesMeanwhileIsNeitherReplacedNorWrittenThrough)
{
    enum class Made { FILE, LINK, FOLDER };
    const struct {
        const char* what;
        const char* madeAt; // in the folder, just before the temporary's open
        Made made;          // a link leads to "theirs", outside the folder
        const char* written;
    } cases[] = {
        {"a file at the page's name", "DocPrint.pdf", Made::FILE, "DocPrint-2.pdf"},
        {"a link at the page's name", "DocPrint.pdf", Made::LINK, "DocPrint-2.pdf"},
        {"a file at DocPrint.pdf.tmp", "DocPrint.pdf.tmp", Made::FILE, "DocPrint.pdf"},
        {"a folder at DocPrint.pdf.tmp", "DocPrint.pdf.tmp", Made::FOLDER, "DocPrint.pdf"},
        {"a link at DocPrint.pdf.tmp", "DocPrint.pdf.tmp", Made::LINK, "DocPrint.pdf"},
    };
    for (const auto& disk : DISKS)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(disk.what) + ", " + c.what);
            testsupport::TempDir tmp;
            tmp.write("theirs", "their bytes");
            std::filesystem::create_directories(tmp.file("folder"));
            const std::string made = tmp.file("folder/" + std::string(c.madeAt));
            std::filesystem::remove(made);
            seams::Clear clear;
            bool reached = false;
            OnDisk onDisk(disk.kind, [&] {
                if (reached)
                    return;
                reached = true;
                if (c.made == Made::LINK)
                    EXPECT_EQ(symlink(tmp.file("theirs").c_str(), made.c_str()), 0);
                else if (c.made == Made::FOLDER)
                    std::filesystem::create_directory(made);
                else
                    tmp.write("folder/" + std::string(c.madeAt), "their bytes");
            });
            int error = -1;
            const std::string written = writeAtFreeName(tmp.file("folder"), "DocPrint", "%PDF whole %%EOF\n", &error);
            EXPECT_TRUE(reached);
            EXPECT_EQ(error, 0);
            EXPECT_EQ(written, tmp.file("folder/" + std::string(c.written)));
            EXPECT_EQ(tmp.read("folder/" + std::string(c.written)), "%PDF whole %%EOF\n");
            EXPECT_EQ(tmp.read("theirs"), "their bytes");
            if (c.made == Made::LINK)
                EXPECT_EQ(std::filesystem::read_symlink(made).string(), tmp.file("theirs"));
            else if (c.made == Made::FOLDER)
                EXPECT_TRUE(std::filesystem::is_empty(made));
            else
                EXPECT_EQ(tmp.read("folder/" + std::string(c.madeAt)), "their bytes");
            // Nothing else: no temporary left.
            EXPECT_EQ(namesIn(tmp.file("folder")), (std::set<std::string>{c.madeAt, c.written}));
        }
}

// Two programs leave pages in one folder at once: once one has made its
// temporary, the other leaves a whole page (on a thread of its own, as
// another program would, through the same file system). Each page is
// whole under a name of its own, and neither is sent elsewhere.
TEST(LeftDocumentTest, TwoPagesLeftAtOnceEachGetANameOfTheirOwn)
{
    for (const auto& disk : DISKS) {
        SCOPED_TRACE(disk.what);
        testsupport::TempDir tmp;
        const std::string folder = tmp.file("folder");
        std::filesystem::create_directories(folder);
        seams::Clear clear;
        std::string other;
        int otherError = -1;
        bool reached = false;
        OnDisk onDisk(disk.kind, [&] {
            if (reached)
                return;
            reached = true;
            std::thread([&] { other = writeAtFreeName(folder, "DocPrint", "%PDF the other's %%EOF\n", &otherError); })
                .join();
        });
        int error = -1;
        const std::string mine = writeAtFreeName(folder, "DocPrint", "%PDF mine %%EOF\n", &error);
        ASSERT_TRUE(reached);
        EXPECT_EQ(otherError, 0);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(other, folder + "/DocPrint.pdf");
        EXPECT_EQ(mine, folder + "/DocPrint-2.pdf");
        EXPECT_EQ(tmp.read("folder/DocPrint.pdf"), "%PDF the other's %%EOF\n");
        EXPECT_EQ(tmp.read("folder/DocPrint-2.pdf"), "%PDF mine %%EOF\n");
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"DocPrint.pdf", "DocPrint-2.pdf"}));
    }
}

// Where the page can only be moved to its name by a plain rename, another
// program leaving a whole page in the folder at the very moment of that
// rename takes the next name: the page's name was claimed before the
// move, and neither page goes over the other. A program killed between
// the claim and the move leaves an empty file at the name; one whose move
// fails leaves nothing.
TEST(LeftDocumentTest, APageMovedByAPlainRenameKeepsTheNameItClaimed)
{
    testsupport::TempDir tmp;
    const std::string folder = tmp.file("folder");
    std::filesystem::create_directories(folder);
    seams::Clear clear;
    OnDisk onDisk(Disk::NO_LINKS_NOR_KEEPING_RENAME);
    std::string other;
    int otherError = -1;
    int moves = 0;
    seams::onRenameat = [&](int fromFolder, const char* from, int toFolder, const char* to) {
        if (std::string(to) == folder + "/DocPrint.pdf" && moves++ == 0) {
            EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/DocPrint.pdf")) << "no claim at the name";
            std::thread([&] { other = writeAtFreeName(folder, "DocPrint", "%PDF the other's %%EOF\n", &otherError); })
                .join();
        }
        return seams::realRenameat(fromFolder, from, toFolder, to);
    };
    int error = -1;
    const std::string mine = writeAtFreeName(folder, "DocPrint", "%PDF mine %%EOF\n", &error);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(otherError, 0);
    EXPECT_EQ(mine, folder + "/DocPrint.pdf");
    EXPECT_EQ(other, folder + "/DocPrint-2.pdf");
    EXPECT_EQ(tmp.read("folder/DocPrint.pdf"), "%PDF mine %%EOF\n");
    EXPECT_EQ(tmp.read("folder/DocPrint-2.pdf"), "%PDF the other's %%EOF\n");
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"DocPrint.pdf", "DocPrint-2.pdf"}));

    // A move that fails takes its claim back.
    seams::onRenameat = [](int, const char*, int, const char*) {
        errno = EIO;
        return -1;
    };
    EXPECT_EQ(writeAtFreeName(folder, "DocPrint", "%PDF lost %%EOF\n", &error), "");
    EXPECT_EQ(error, EIO);
    seams::onRenameat = nullptr;
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"DocPrint.pdf", "DocPrint-2.pdf"}));
}

// A move that fails after another file took its claim's place (the player
// put a file of their own at the page's name in that instant) leaves that
// file: only the claim itself, while it is still there, is taken back.
TEST(LeftDocumentTest, AFailedMoveLeavesTheFileThatTookItsClaimsPlace)
{
    testsupport::TempDir tmp;
    const std::string folder = tmp.file("folder");
    std::filesystem::create_directories(folder);
    tmp.write("theirs", "the player's own");
    seams::Clear clear;
    OnDisk onDisk(Disk::NO_LINKS_NOR_KEEPING_RENAME);
    int moves = 0;
    seams::onRenameat = [&](int fromFolder, const char* from, int toFolder, const char* to) {
        if (std::string(to) != folder + "/DocPrint.pdf")
            return seams::realRenameat(fromFolder, from, toFolder, to);
        ++moves;
        EXPECT_EQ(seams::realRenameat(AT_FDCWD, tmp.file("theirs").c_str(), AT_FDCWD, to), 0);
        errno = EIO;
        return -1;
    };
    int error = -1;
    EXPECT_EQ(writeAtFreeName(folder, "DocPrint", "%PDF lost %%EOF\n", &error), "");
    seams::onRenameat = nullptr;
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(error, EIO);
    EXPECT_EQ(tmp.read("folder/DocPrint.pdf"), "the player's own");
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"DocPrint.pdf"});
}

// A page the system says did not reach the disk (fsync fails: EIO) is not
// left there: the next folder takes it, and the line names the reason.
TEST(LeftDocumentTest, APageThatDidNotReachTheDiskGoesToTheNextFolder)
{
    testsupport::TempDir tmp;
    std::filesystem::create_directories(tmp.file("title"));
    std::filesystem::create_directories(tmp.file("home"));
    seams::Clear clear;
    int failed = 0;
    seams::onFsync = [&](int fd) {
        if (seams::pathOf(fd).compare(0, tmp.file("title/").size(), tmp.file("title/")) == 0) {
            ++failed;
            errno = EIO;
            return -1;
        }
        return seams::realFsync(fd);
    };
    const LeftDocument left =
        leaveDocument("%PDF whole %%EOF\n", {tmp.file("title"), tmp.file("home")}, "DocPrint");
    seams::onFsync = nullptr;
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(left.path, tmp.file("home/DocPrint.pdf"));
    EXPECT_EQ(tmp.read("home/DocPrint.pdf"), "%PDF whole %%EOF\n");
    EXPECT_TRUE(std::filesystem::is_empty(tmp.file("title")));
    EXPECT_EQ(leftDocumentLine(left), "no printer took the document; " + tmp.file("title") +
                                          " cannot take it (Input/output error), so it was written to " +
                                          tmp.file("home/DocPrint.pdf"));
}

} // namespace
