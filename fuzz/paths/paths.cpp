// Path and name handling on arbitrary names: engine paths to host paths and
// back (drive letters, "..", both separators), the case-insensitive lookup
// of each component (code page 1250 letters included), joining and the
// name prefixes, wildcard patterns and directory searches, over a small
// fixed tree on the drive F: (and its folder Rara as the medium D:; C: is
// not mapped). Then a walk from the root of a drive of its own, which
// stands for a folder of the tree whose name code page 1250 lacks: each
// change of folder in turn (".", ".." at and above that root, names in
// any case), the current directory named after each, and that name must
// lead back to it; the walk is made with C: unmapped and again with C: as
// the host's root. Input: up to three names, then up to eight changes of
// folder, all separated by NUL bytes.
#include "base/File.h"
#include "base/Folder.h"
#include "base/Path.h"
#include "platform/Cp1250.h"
#include "platform/Drives.h"
#include "platform/FileIO.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The tree, made once and removed at exit: mixed-case names, a UTF-8 name
// on disk ("ŽLUŤOUČKÝ"), nested folders, and a title's folder "Игры/Demo"
// beside a folder "Игры/Shared", "Игры" beside "Игра".
struct Tree {
    std::string root;
    std::string title;
    Tree();
    ~Tree()
    {
        std::error_code failed;
        std::filesystem::remove_all(root, failed);
    }
};

Tree::Tree()
{
    const char* base = std::getenv("TMPDIR");
    root = std::string(base && *base ? base : "/tmp") + "/quarnel-fuzz-paths-XXXXXX";
    if (!mkdtemp(&root[0]))
        std::abort();
    // The host's own name of it, as the current directory will show it.
    char* real = realpath(root.c_str(), nullptr);
    if (!real)
        std::abort();
    root = real;
    std::free(real);
    const std::string games = "/\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B"; // "Игры"
    // "Игра": the code page reads both names as "????", and a lookup of
    // that takes this one, so that only a drive of its own names "Игры".
    const std::string game = "/\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0";
    title = root + games + "/Demo";
    const std::vector<std::string> folders = {"/Rara", "/Rara/Scene", "/COMMON", "/COMMON/CLASSES", games, game,
                                              games + "/Demo", games + "/Demo/Rara", games + "/Shared"};
    for (const std::string& folder : folders)
        mkdir((root + folder).c_str(), 0700);
    const std::vector<std::string> files = {"/Rara/application.DEF", "/Rara/Scene/Obraz.IMG",
                                            "/Rara/\xC5\xBDLU\xC5\xA4OU\xC4\x8CK\xC3\x9D.cnv",
                                            "/COMMON/CLASSES/Book.def", "/data.bf", games + "/Shared/Hall.img"};
    for (const std::string& file : files)
        if (FILE* f = std::fopen((root + file).c_str(), "wb"))
            std::fclose(f);
}

// The drives of the first part: C: unmapped, F: the tree, D: its Rara.
void mapTreeDrives(const Tree& tree)
{
    platform::resetDriveMap();
    platform::unmapDrive('C');
    platform::mapDrive('F', tree.root, platform::DriveKind::FixedDisk);
    platform::mapDrive('D', tree.root + "/Rara", platform::DriveKind::Medium);
}

std::string hostCwd()
{
    char* cwd = getcwd(nullptr, 0);
    const std::string out = cwd ? cwd : "";
    std::free(cwd);
    return out;
}

// Whether a host path is the folder or lies below it.
bool within(const std::string& path, const std::string& folder)
{
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Names the current directory and checks that the name leads back to it,
// wherever it lies in the tree or on the way above it (outside, the host's
// names are not ours to know); in the tree, lists the folder too.
void nameCurrent(const Tree& tree)
{
    const std::string host = hostCwd();
    const std::string named = platform::getCurrentDirectory();
    if (host.empty())
        return;
    if ((within(host, tree.root) || within(tree.root, host)) && platform::toHostPath(named) != host) {
        std::fprintf(stderr, "the current directory %s is named %s, which leads to %s\n", host.c_str(),
                     named.c_str(), platform::toHostPath(named).c_str());
        std::abort();
    }
    if (within(host, tree.root)) {
        platform::FindData found;
        int handle = platform::findFirst("*", &found);
        for (int k = 0; handle >= 0 && k < 20 && platform::findNext(handle, &found) == 0; ++k) {
        }
        platform::findClose(handle);
    }
}

// The walk from the root of the title's own drive, changes of folder that
// fail included. The drives are the first part's again, without those that
// naming a current directory there added.
void walk(const Tree& tree, const std::string* steps, int count, bool hostRootOnC)
{
    mapTreeDrives(tree);
    if (hostRootOnC)
        platform::mapDrive('C', "/", platform::DriveKind::FixedDisk);
    const std::string title = platform::nameHostFolder(tree.title);
    if (title.size() != 3 || !platform::setCurrentDirectory(title))
        std::abort();
    nameCurrent(tree);
    for (int i = 0; i < count; ++i) {
        platform::setCurrentDirectory(steps[i]);
        nameCurrent(tree);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Tree tree;
    const std::string& root = tree.root;
    static const CXString home("F:\\");
    const int Names = 3, Steps = 8;
    std::string parts[Names + Steps];
    int n = 0;
    for (size_t i = 0; i < size && n < Names + Steps; ++i) {
        if (data[i] == 0)
            ++n;
        else
            parts[n] += char(data[i]);
    }
    // One part more than the NUL bytes read.
    const int steps = std::max(0, std::min(n + 1, Names + Steps) - Names);
    const CXString a(parts[0].c_str()), b(parts[1].c_str()), c(parts[2].c_str());
    mapTreeDrives(tree);
    CFile::chDir(home);

    platform::toEnginePath(platform::toHostPath(parts[0]));
    platform::toEnginePath(root + "/" + parts[1]);
    platform::upperCp1250(platform::utf8ToCp1250(platform::cp1250ToUtf8(parts[0])));
    platform::wildcardFits(parts[1].c_str(), parts[2].c_str());

    CPath::getFullPath(a, b);
    CPath::getFullPath(a, b, c);
    CPath::resolveFileName(nullptr, a);
    CPath::resolveFileNameEx(nullptr, b);
    CPath(nullptr, a).SetExtension(c);
    CFile::fileExists(a);
    CFile::dirExists(b);
    CFile::isHdd(a);
    CFile::getLocalPath(a);

    platform::FindData found;
    int handle = platform::findFirst(parts[1], &found);
    for (int k = 0; handle >= 0 && k < 50 && platform::findNext(handle, &found) == 0; ++k) {
    }
    platform::findClose(handle);
    {
        CFolder folder(nullptr, home);
        CFolder::releaseFilesList(folder.list(b));
        folder.GetFileName(c);
        folder.GetNextFileName();
    }

    // A directory change and a file opened from there, then home again.
    if (CFile::chDir(a) == 0) {
        CFile file(nullptr, c, CFile::MODE_READ | CFile::MODE_BINARY);
        file.Length();
    }
    CFile::chDir(home);

    walk(tree, parts + Names, steps, false);
    walk(tree, parts + Names, steps, true);
    CFile::chDir(home);
    return 0;
}
