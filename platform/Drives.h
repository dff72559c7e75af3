#pragma once
#include <string>

struct stat;

namespace platform {

// The engine names files in Windows form ("C:\games\title\Rara\logo.img",
// code page 1250, any letter case). This layer maps that form onto the host
// file system and back:
// - each drive letter stands for a host folder and is a fixed disk or an
//   installation medium; by default C: is the host root "/" as a fixed disk,
//   so every absolute host path has a Windows form, and no medium is mapped;
// - '\' and '/' both separate components; empty and "." components are
//   dropped and ".." is resolved on the text, never above a drive's root
//   but that of a drive that stands for a folder of the host's
//   (nameHostFolder), where it leads on to the folder's parent, as from
//   the folder's host path;
// - each component is matched against the names really on disk, ignoring
//   letter case (code page 1250 letters included); the exact name is tried
//   first, then the folder's listing, kept once the folder has settled (in
//   a folder just changed, a short ASCII name is found by trying its
//   spellings instead);
// - a component that does not exist keeps the case the engine gave it, so
//   files the engine creates are named as it names them.

enum class DriveKind { None, FixedDisk, Medium };

// Maps a drive letter (either case) to a host folder. An empty folder or
// DriveKind::None removes the mapping.
void mapDrive(char letter, const std::string& hostFolder, DriveKind kind);
void unmapDrive(char letter);
// Back to the default: C: = "/" as a fixed disk and nothing else.
void resetDriveMap();
DriveKind driveKind(char letter);
std::string driveFolder(char letter);

// Keeps the drive map of the moment and puts it back when it goes (tests).
class ScopedDriveMap {
public:
    ScopedDriveMap();
    ~ScopedDriveMap();
    ScopedDriveMap(const ScopedDriveMap&) = delete;
    ScopedDriveMap& operator=(const ScopedDriveMap&) = delete;

private:
    struct Saved;
    Saved* saved;
};

// The host (UTF-8) path of an engine path. A relative path is taken from
// the process's current directory, a path that begins with a separator from
// the root of the current directory's drive. Empty when the path names a
// drive that is not mapped.
std::string toHostPath(const std::string& enginePath);
// The same; *entry is what lstat found at that path when the path was
// found as given, spelled as on the disk (st_mode 0 otherwise), so that a
// caller who needs it does not look again.
std::string toHostPath(const std::string& enginePath, struct stat* entry);

// The engine form of an absolute host path: the drive whose folder is the
// longest prefix of it, backslashes and code page 1250. A path below no
// mapped drive keeps no drive letter ("\srv\data").
std::string toEnginePath(const std::string& hostPath);

// Whether the engine form of a host path (toEnginePath) names it exactly:
// below its drive's folder it holds only characters of code page 1250 and
// none that the engine reads as more than a name ('\', the '?' of the
// folder-and-file shorthand, control characters). Only then does the
// engine's own name of it lead back to it.
bool namesExactly(const std::string& hostPath);

// The engine form of a host folder the program is given (where it starts,
// the title's folder, its own folder, the settings file's folder), which
// may hold any letter: its form below the drive that holds it when that
// names it exactly, else the root of a drive letter of its own ("D:\",
// the first one free from D:), mapped to it as a fixed disk, so that the
// engine names only what lies inside it. The same letter again for the
// same folder. Empty when no letter is free.
std::string nameHostFolder(const std::string& hostFolder);

// Whether a host folder is one that nameHostFolder put behind a drive of
// its own (not "/"): that drive's root has a parent, so a search there
// lists "." and ".." as in any other folder.
bool standsForHostFolder(const std::string& hostFolder);

// The process's current directory in engine form, without a trailing
// backslash except at a drive's root ("C:\"); no length limit. One that
// the engine cannot name below its drive (reached by ".." above a folder
// behind a drive of its own) is named as nameHostFolder names it.
std::string getCurrentDirectory();
// Changes the process's current directory; false when that fails.
bool setCurrentDirectory(const std::string& enginePath);

// The folder of the running program, in engine form (nameHostFolder).
std::string executableFolder();

} // namespace platform
