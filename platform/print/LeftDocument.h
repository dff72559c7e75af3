#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Where a printed document that no printer took is left as a file: the
// title's folder, else a folder of the player's own, each file made whole
// beside its place and given a name no other file or link holds.
namespace platform {

// The player's documents folder as the desktop names it: XDG_DOCUMENTS_DIR
// in the environment, else its line in "user-dirs.dirs" of
// XDG_CONFIG_HOME (~/.config when unset), "$HOME" expanded. "" when
// neither names an absolute path of a folder that is there.
std::string documentsFolder();

// The player's home folder: HOME, else the user database's; "" for none.
std::string homeFolder();

// The folders a document is left in, in the order they are tried: `first`
// (a host path; the current directory when empty), the documents folder,
// then the home folder; a folder that one before it names already (the
// same folder by another name included) is not tried twice.
std::vector<std::string> leavingFolders(const std::string& first);

// Writes the bytes anew in a folder as "<stem>.pdf", or "<stem>-N.pdf" for
// the first N from 2 whose name is free - free of any file and any link,
// a dangling one included. They go to a temporary of their own in the
// folder first (makeTemporary), reach the disk, and are then given the
// name without going over what took it meanwhile (the next free name is
// taken then), so that two programs leaving pages in one folder each get
// names of their own. Nothing is left but the whole file: a failed write
// removes its temporary. The path written, or
// "" with *error set to the system's error (errno).
std::string writeAtFreeName(const std::string& folder, const std::string& stem, const std::string& bytes,
                            int* error);

// What became of a document left in the first of some folders that took
// it.
struct LeftDocument {
    std::string path; // the file written; "" when no folder took it
    struct Refusal {
        std::string folder;
        int error; // errno
    };
    std::vector<Refusal> refused; // the folders tried before, in order
};
LeftDocument leaveDocument(const std::string& bytes, const std::vector<std::string>& folders, const std::string& stem);

// The line that tells where a document no printer took was left, or why it
// is lost, without "Quarnel: " and the end of the line.
std::string leftDocumentLine(const LeftDocument& left);

} // namespace platform
