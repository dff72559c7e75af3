#include "platform/print/LeftDocument.h"

#include "platform/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool isFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A value of user-dirs.dirs: "$HOME/name" or an absolute path, in double
// quotes, a backslash taking the byte after it as it is.
std::string userDirsValue(const std::string& quoted)
{
    if (quoted.size() < 2 || quoted.front() != '"')
        return std::string();
    std::string value;
    for (size_t i = 1; i < quoted.size() && quoted[i] != '"'; ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size())
            ++i;
        value += quoted[i];
    }
    if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0) {
        const std::string home = homeFolder();
        return home.empty() ? std::string() : home + value.substr(5);
    }
    return value;
}

// Gives the finished file open at `fd` (its temporary at `temporary`) the
// name `name` without going over anything that stands there: EEXIST when
// something does. Through /proc the name goes to this very file, whatever
// has been put at the temporary's name since; where the file system has no
// hard links, the temporary is renamed, still never over a name taken.
int giveName(int fd, const std::string& temporary, const std::string& name, bool* renamed)
{
    *renamed = false;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    int error = errno;
    if (error == ENOENT && access(self, F_OK) != 0) {
        // No /proc: the temporary's name, which this file still holds.
        struct stat mine, there;
        if (fstat(fd, &mine) != 0 || lstat(temporary.c_str(), &there) != 0 || mine.st_dev != there.st_dev ||
            mine.st_ino != there.st_ino)
            return ENOENT;
        if (link(temporary.c_str(), name.c_str()) == 0)
            return 0;
        error = errno;
    }
    if (error != EPERM && error != EOPNOTSUPP && error != EMLINK)
        return error;
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
        *renamed = true;
        return 0;
    }
    error = errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
    // No rename that keeps a name taken: look first.
    struct stat there;
    if (lstat(name.c_str(), &there) == 0)
        return EEXIST;
    if (rename(temporary.c_str(), name.c_str()) != 0)
        return errno;
    *renamed = true;
    return 0;
}

std::string candidate(const std::string& folder, const std::string& stem, int n)
{
    return folder + "/" + stem + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".pdf";
}

// The first name from the n-th that holds nothing; 0 with *error set
// (errno) when none is free or the folder cannot be looked into.
int freeNumber(const std::string& folder, const std::string& stem, int n, int* error)
{
    struct stat st;
    for (; n < 10000; ++n) {
        if (lstat(candidate(folder, stem, n).c_str(), &st) == 0)
            continue;
        if (errno == ENOENT)
            return n;
        *error = errno;
        return 0;
    }
    *error = EEXIST;
    return 0;
}

// Removes the temporary unless another has been made at its name since.
void dropTemporary(int fd, const std::string& temporary)
{
    struct stat mine, there;
    if (fstat(fd, &mine) == 0 && lstat(temporary.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
        mine.st_ino == there.st_ino)
        unlink(temporary.c_str());
}

} // namespace

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    struct passwd entry, *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

std::string documentsFolder()
{
    std::string named;
    const char* set = std::getenv("XDG_DOCUMENTS_DIR");
    if (set && *set) {
        named = set;
    } else {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        std::string file;
        if (config && *config == '/')
            file = std::string(config) + "/user-dirs.dirs";
        else if (!homeFolder().empty())
            file = homeFolder() + "/.config/user-dirs.dirs";
        std::ifstream in(file);
        std::string line;
        // The last line that sets it counts, as the shell reads the file.
        while (std::getline(in, line)) {
            const size_t start = line.find_first_not_of(" \t");
            static const std::string key = "XDG_DOCUMENTS_DIR=";
            if (start != std::string::npos && line.compare(start, key.size(), key) == 0)
                named = userDirsValue(line.substr(start + key.size()));
        }
    }
    return !named.empty() && named[0] == '/' && isFolder(named) ? named : std::string();
}

std::vector<std::string> leavingFolders(const std::string& first)
{
    std::vector<std::string> folders;
    std::vector<std::pair<dev_t, ino_t>> seen;
    std::string firstFolder = first;
    if (firstFolder.empty()) {
        char* here = getcwd(nullptr, 0);
        firstFolder = here ? here : ".";
        std::free(here);
    }
    for (const std::string& folder : {firstFolder, documentsFolder(), homeFolder()}) {
        if (folder.empty())
            continue;
        struct stat st;
        if (stat(folder.c_str(), &st) == 0) {
            bool again = false;
            for (const auto& s : seen)
                again = again || (s.first == st.st_dev && s.second == st.st_ino);
            if (again)
                continue;
            seen.emplace_back(st.st_dev, st.st_ino);
        }
        // One that is not there is tried all the same, so that why is said.
        folders.push_back(folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder);
    }
    return folders;
}

std::string writeAtFreeName(const std::string& folder, const std::string& stem, const std::string& bytes,
                            int* error)
{
    int n = freeNumber(folder, stem, 1, error);
    if (n == 0)
        return std::string();
    const std::string temporary = candidate(folder, stem, n) + ".tmp";
    const int fd = createFresh(temporary, 0644);
    if (fd < 0) {
        *error = errno;
        return std::string();
    }
    int failure = writeWhole(fd, bytes.data(), bytes.size());
    if (!failure && fsync(fd) != 0)
        failure = errno;
    std::string name;
    bool renamed = false;
    while (!failure) {
        name = candidate(folder, stem, n);
        failure = giveName(fd, temporary, name, &renamed);
        if (failure != EEXIST)
            break;
        // Taken meanwhile: the next free one.
        failure = 0;
        n = freeNumber(folder, stem, n + 1, &failure);
    }
    if (!renamed)
        dropTemporary(fd, temporary);
    if (close(fd) != 0 && !failure) {
        // The file's bytes did not all reach it after all.
        failure = errno;
        unlink(name.c_str());
    }
    if (failure) {
        *error = failure;
        return std::string();
    }
    syncFolderOf(name);
    *error = 0;
    return name;
}

LeftDocument leaveDocument(const std::string& bytes, const std::vector<std::string>& folders, const std::string& stem)
{
    LeftDocument left;
    for (const std::string& folder : folders) {
        int error = 0;
        left.path = writeAtFreeName(folder, stem, bytes, &error);
        if (!left.path.empty())
            break;
        left.refused.push_back(LeftDocument::Refusal{folder, error});
    }
    return left;
}

std::string leftDocumentLine(const LeftDocument& left)
{
    std::string why;
    for (size_t i = 0; i < left.refused.size(); ++i)
        why += (i == 0 ? "" : ", nor can ") + left.refused[i].folder + (i == 0 ? " cannot take it (" : " (") +
               fileErrorText(left.refused[i].error) + ")";
    if (left.path.empty())
        return "no printer took the document, and it is lost: " +
               (why.empty() ? std::string("there is no folder to write it to") : why);
    return "no printer took the document; " + (why.empty() ? std::string() : why + ", so ") + "it was written to " +
           left.path;
}

} // namespace platform
