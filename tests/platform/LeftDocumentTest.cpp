// Where a document no printer took is left: the player's documents folder
// as the desktop names it, the folders tried in turn, and a name taken at
// the very moment the page is being written.
#include "platform/print/LeftDocument.h"
#include "SystemCallSeams.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

// While set, this program's files are on a file system without hard links
// (FAT): link and linkat fail with EPERM.
static bool noHardLinks = false;

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static const auto call =
        reinterpret_cast<int (*)(int, const char*, int, const char*, int)>(dlsym(RTLD_NEXT, "linkat"));
    if (noHardLinks) {
        errno = EPERM;
        return -1;
    }
    return call(fromFolder, from, toFolder, to, flags);
}

extern "C" int link(const char* from, const char* to)
{
    static const auto call = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "link"));
    if (noHardLinks) {
        errno = EPERM;
        return -1;
    }
    return call(from, to);
}

namespace {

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

// At the moment the temporary is made: a file given the page's name, which
// the page then does not take (also where the file system has no hard
// links, and the temporary is renamed), or a link at the temporary's name,
// which it is not written through.
TEST(LeftDocumentTest, WhatComesAtItsNamesMeanwhileIsNeitherReplacedNorWrittenThrough)
{
    const struct {
        const char* what;
        const char* madeAt; // in the folder, just before the temporary's open
        bool link;          // to "theirs", outside the folder; else a file of its own
        bool hardLinks;
        const char* written; // "" when nothing is
        int error;
    } cases[] = {
        {"a file at the page's name", "DocPrint.pdf", false, true, "DocPrint-2.pdf", 0},
        {"a link at the page's name", "DocPrint.pdf", true, true, "DocPrint-2.pdf", 0},
        {"a file at the page's name, without hard links", "DocPrint.pdf", false, false, "DocPrint-2.pdf", 0},
        {"a link at the page's name, without hard links", "DocPrint.pdf", true, false, "DocPrint-2.pdf", 0},
        {"a link at the temporary's name", "DocPrint.pdf.tmp", true, true, "", EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir tmp;
        tmp.write("theirs", "their bytes");
        std::filesystem::create_directories(tmp.file("folder"));
        const std::string made = tmp.file("folder/" + std::string(c.madeAt));
        seams::Clear clear;
        bool reached = false;
        seams::onOpenat = [&](int folder, const char* path, int flags, mode_t mode) {
            if (!reached && seams::nameIn(path) == "DocPrint.pdf.tmp" && (flags & O_CREAT)) {
                reached = true;
                if (c.link)
                    EXPECT_EQ(symlink(tmp.file("theirs").c_str(), made.c_str()), 0);
                else
                    tmp.write("folder/" + std::string(c.madeAt), "their bytes");
            }
            return seams::realOpenat(folder, path, flags, mode);
        };
        int error = -1;
        noHardLinks = !c.hardLinks;
        const std::string written = writeAtFreeName(tmp.file("folder"), "DocPrint", "%PDF whole %%EOF\n", &error);
        noHardLinks = false;
        seams::onOpenat = nullptr;
        EXPECT_TRUE(reached);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(written, *c.written ? tmp.file("folder/" + std::string(c.written)) : std::string());
        if (*c.written) {
            EXPECT_EQ(tmp.read("folder/" + std::string(c.written)), "%PDF whole %%EOF\n");
        }
        EXPECT_EQ(tmp.read("theirs"), "their bytes");
        EXPECT_EQ(c.link ? std::filesystem::read_symlink(made).string() : tmp.read("folder/" + std::string(c.madeAt)),
                  c.link ? tmp.file("theirs") : "their bytes");
        // Nothing else: no temporary left.
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.file("folder")))
            entries += entry.path().filename() != c.madeAt;
        EXPECT_EQ(entries, *c.written ? 1 : 0);
    }
}

} // namespace
