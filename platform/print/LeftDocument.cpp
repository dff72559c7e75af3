/*
 * Finds the folders a document that no printer took can be left in and writes it there under a
 * free numbered name. leaveDocument tries the folders in order through writeAtFreeName, which
 * picks a number with freeNumber, writes and syncs a temporary, then links it under that name,
 * going on to a later number when the name was taken in the meantime. leftDocumentLine turns what
 * happened into one message. documentsFolder reads the XDG setting, expanding $HOME through
 * homeFolder.
 */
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
    // An unterminated quote keeps everything up to the end of the line.
    if (quoted.size() < 2 || quoted.front() != '"')
        return std::string();
    std::string value;
    for (size_t i = 1; i < quoted.size() && quoted[i] != '"'; ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size())
            ++i;
        // "a\"b" in the file gives a"b: the backslash is skipped and the quote after it is taken
        // as it is.
        value += quoted[i];
    }
    // "$HOME/Docs" with a home of /home/u gives /home/u/Docs; "$HOMEX" stays as it is and is later
    // refused for not being absolute.
    if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0) {
        const std::string home = homeFolder();
        return home.empty() ? std::string() : home + value.substr(5);
    }
    return value;
}

std::string candidate(const std::string& folder, const std::string& stem, int n)
{
    // n 1 gives folder/stem.pdf, n 3 gives folder/stem-3.pdf.
    return folder + "/" + stem + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".pdf";
}

// The first name from the n-th that holds nothing; 0 with *error set
// (errno) when none is free or the folder cannot be looked into.
int freeNumber(const std::string& folder, const std::string& stem, int n, int* error)
{
    struct stat st;
    for (; n < 10000; ++n) {
        // lstat so that a dangling link also counts as taken; any error but ENOENT (EACCES, say)
        // ends the search with that error.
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

} // namespace

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    struct passwd entry, *found = nullptr;
    char buffer[4096];
    // An entry that does not fit the buffer fails with ERANGE, which gives "".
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
        // A relative XDG_CONFIG_HOME is ignored; with no home either, file stays empty, the stream
        // does not open and no line is read.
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
        // getcwd with no buffer allocates the path, freed below; should it fail, "." is tried.
        char* here = getcwd(nullptr, 0);
        firstFolder = here ? here : ".";
        std::free(here);
    }
    for (const std::string& folder : {firstFolder, documentsFolder(), homeFolder()}) {
        if (folder.empty())
            continue;
        struct stat st;
        // Folders are compared by device and inode, so another name of the same folder is skipped;
        // one that stat cannot reach is not recorded.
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
    Temporary page;
    int failure = makeTemporary(candidate(folder, stem, n), 0644, &page);
    if (!failure)
        failure = writeWhole(page.fd, bytes.data(), bytes.size());
    // Synced before it gets a name, so the name never shows a partly written file.
    if (!failure && fsync(page.fd) != 0)
        failure = errno;
    std::string name;
    while (!failure) {
        name = candidate(folder, stem, n);
        failure = linkTemporary(page, name);
        // EEXIST means another writer took the name; any other error, or freeNumber failing, ends
        // the loop with failure set.
        if (failure != EEXIST)
            break;
        // Taken meanwhile: the next free one.
        failure = 0;
        n = freeNumber(folder, stem, n + 1, &failure);
    }
    const int closed = dropTemporary(page);
    if (closed && !failure) {
        // The file's bytes did not all reach it after all.
        failure = closed;
        // The name was already linked, so it is removed with the temporary's failure.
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
        // Each folder reports its own error; the first one written stops the search.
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
    // Refusals A (EACCES) and B (ENOSPC) read "A cannot take it (...), nor can B (...)".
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
