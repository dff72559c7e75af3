#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Opens a file named in engine form (see Drives.h) with a Windows C library
// mode: 'r', 'w' or 'a', then '+' for update, then 't' or 'b'. Without 'b'
// the file is in text mode, the Windows default: CR LF reads as LF, a lone
// CR stays, the byte 0x1A ends the file for reading, and LF is written as
// CR LF. Positions (ftell, fseek, the length) count the bytes on disk in
// both modes. Only plain files open, at once: a folder fails with EISDIR,
// and a FIFO, socket or device with the errors below, without waiting for
// a FIFO's other end. An 'x' after 'w' makes the file anew as createFresh
// does. Null on failure, with errno set (ENOENT for a name that names no
// place here).
FILE* openFile(const std::string& enginePath, const char* mode);

// Opens, as openFile would open the file at a name, the temporary that is
// to replace that file (replacementName), made anew by createFresh in a
// write mode. The name is resolved as openFile resolves it; the temporary's
// name is the host's own, never looked up, so that the folder is not
// listed to find it. *targetHost and *temporaryHost: the host paths of the
// file and of its temporary, when it opened. Null on failure, with errno
// set.
FILE* openReplacement(const std::string& targetEnginePath, const char* mode, std::string* targetHost,
                      std::string* temporaryHost);

// The errors (errno) of openFile and copyFile for a name at which something
// other than a plain file or folder stands; beyond the system's numbers.
enum : int { ERROR_FIFO = 0x10001, ERROR_SOCKET, ERROR_DEVICE };
// The words for a system error number or one of the above ("Is a FIFO").
const char* fileErrorText(int error);

// Makes a new, empty file at a host path for reading and writing (a temporary that is
// then renamed over another file): whatever stands at the name (a stale
// temporary, a symbolic link) is removed first, never followed, and the
// file is created with O_EXCL, so that a link made there meanwhile makes
// it fail rather than write through the link. The descriptor, or -1 with
// errno set.
int createFresh(const std::string& hostPath, unsigned permissions);

// Writes all the bytes to a file open at fd: 0, or the system's error
// (errno; ENOSPC for a write that took nothing).
int writeWhole(int fd, const char* bytes, size_t size);

// Copies a file's bytes to another file, replacing it when it exists, as
// the Windows CopyFile does. False when the source cannot be read, the
// target cannot be written, either is not a plain file (as openFile), or
// both name the same file. The copy is made in a temporary beside the
// target (replacementName of its host path, which is not looked up) and
// put in its place once whole, keeping the permissions of the file it
// replaces: one that fails leaves the target as it was. *writeError, when given: the system's error (errno) when the
// copy's bytes could not be written or put in place (a full disk, a
// file-size limit), else 0.
bool copyFile(const std::string& sourceEnginePath, const std::string& targetEnginePath, int* writeError = nullptr);

// The host path of a temporary that is to replace the file at a host path,
// beside it: the path with ".tmp" appended; when its last part leaves no
// room for that in the longest file name the host allows (NAME_MAX bytes),
// the part's last characters give way to "~<16 hex digits>.tmp", a hash
// of the whole path keeping apart names that begin alike.
std::string replacementName(const std::string& hostPath);

// Puts a finished file in the place of another in one step: after a crash
// the target holds its old bytes or all the new ones, never a part. The
// source's bytes reach the disk before its name changes. Both are host
// paths in the same folder. False when the move fails, with errno set; the
// source then stays.
bool replaceHostFile(const std::string& sourceHostPath, const std::string& targetHostPath);

// Gives the file at a host path a second name in the same folder, which
// keeps the file's bytes when the first name is then replaced: a hard
// link, or a copy where the file system has none. What stood at the second
// name goes first. False with errno set when it cannot: ENOENT when nothing
// is at the first name, EISDIR when a folder is.
bool keepUnderSecondName(const std::string& hostPath, const std::string& secondHostPath);

// Syncs the folder that holds a file named by its host path, so that a
// name just given to the file survives a crash.
void syncFolderOf(const std::string& hostPath);

// Deletes the file at a host path; false when it cannot.
bool removeHostFile(const std::string& hostPath);

// The folder for temporary files, a host path: TMPDIR when it names a
// folder this user can make files in, else /tmp, as the C library's own
// temporary names take it.
std::string temporaryFolder();

// One entry of a directory search, as the Windows search reports it.
enum : uint32_t { FILE_ATTRIB_SUBDIR = 0x10, FILE_ATTRIB_ARCHIVE = 0x20 };
struct FindData {
    uint32_t attrib; // FILE_ATTRIB_SUBDIR for a folder, FILE_ATTRIB_ARCHIVE for a file
    uint32_t size;   // the file's length, cut to 32 bits; 0 for a folder
    char name[260];  // the bare name, code page 1250
};

// Whole-name wildcard match, byte for byte: '*' takes any run of bytes, '?'
// one byte, every other byte itself.
bool wildcardFits(const char* pattern, const char* name);

// Starts a search for a pattern in engine form ("Rara\*.img"): the last
// component may hold '*' and '?' and matches names ignoring case; "*.*"
// matches every name and "name.*" also the bare name. Below a drive's root,
// and at the root of one that stands for a host folder (nameHostFolder),
// the entries "." and ".." come first when the pattern takes them, then the
// names in case-insensitive order. Returns a handle (0 or more) with the
// first entry in `data`, or -1 when nothing matches.
int findFirst(const std::string& enginePattern, FindData* data);
// The next entry of a search: 0, or -1 when there is none.
int findNext(int handle, FindData* data);
// Ends a search and frees what it holds; an unknown handle is ignored.
void findClose(int handle);

// Makes a folder named in engine form; true when it is there afterwards
// (made now or before). Its parent must exist.
bool makeDirectory(const std::string& enginePath);

} // namespace platform
