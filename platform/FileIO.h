#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct stat;

namespace platform {

// Opens a file named in engine form (see Drives.h) with a Windows C library
// mode: 'r', 'w' or 'a', then '+' for update, then 't' or 'b'. Without 'b'
// the file is in text mode, the Windows default: CR LF reads as LF, a lone
// CR stays, the byte 0x1A ends the file for reading, and LF is written as
// CR LF. Positions (ftell, fseek, the length) count the bytes on disk in
// both modes. Only plain files open, at once: a folder fails with EISDIR,
// and a FIFO, socket or device with the errors below, without waiting for
// a FIFO's other end. Null on failure, with errno set (ENOENT for a name
// that names no place here).
FILE* openFile(const std::string& enginePath, const char* mode);

// A temporary that is to take the place of a file: the write's own, which
// no other write, of this program or another copy of it, can take, rename
// or remove. Where the file system has unnamed files (O_TMPFILE) it has no
// name until it is given one (settleTemporary), so that a program killed
// while it writes leaves nothing; elsewhere it is made anew (O_EXCL, never
// through a link) at a name of its own beside the file (temporaryName).
// Nothing that stands at any name is removed to make it.
struct Temporary {
    int fd = -1;      // open for reading and writing until it is settled or dropped
    std::string name; // its host path once it has one; empty while it has none
};

// Makes the temporary for the file at a host path, in that file's folder,
// with the permissions given (less the umask): 0, or the system's error
// (ENOENT when the folder is not there).
int makeTemporary(const std::string& targetHostPath, unsigned permissions, Temporary* temporary);

// As makeTemporary, for a file that is to take the place of the one at a
// host path: where a plain file stands there, the temporary is made its
// owner's alone (privateMode) and given that file's group and then its
// permission bits (takePermissionsOf) before its first byte, so that the
// file keeps them and nobody who may not read it reads the new one at any
// moment. Elsewhere it has the permissions given.
// `target`: what stands at the path when the caller has looked already (a
// plain file, not a link to one); else it is looked at.
int makeReplacement(const std::string& targetHostPath, unsigned permissions, Temporary* temporary,
                    const struct stat* target = nullptr);

// Gives a file of this user, open at fd, the group and then the permission
// bits of a file it replaces: 0, or the system's error when the file
// cannot be looked at. Where the group cannot be had (the user is not of
// it), the file's group and the others each get only the bits that both
// the replaced file's group and its others had. Bits that cannot be set (a
// file system without permissions, a refused fchmod) leave the file as it
// was made, which is no failure: made with privateMode, it is then read by
// no more people than the file it replaces.
int takePermissionsOf(int fd, unsigned replacedMode, unsigned replacedGroup);

// The mode a file that is to replace another is made with until it has
// that file's permissions: its owner's alone, and no more than the
// replaced file's owner bits allowed.
unsigned privateMode(unsigned replacedMode);

// Puts the temporary's bytes on the disk, then gives an unnamed one a name
// of its own beside the file at a host path, and closes it: 0, or the
// system's error (the temporary is then to be dropped). Synced before it
// has a name, an unnamed temporary is never left whole under a name by a
// program killed before it is put in place (placeTemporary) but in the
// instant between the two.
int settleTemporary(Temporary& temporary, const std::string& targetHostPath);

// Settles the temporary and puts it in the place of the file at a host
// path in one step: after a crash that file holds its old bytes or all the
// new ones, never a part. 0, or the system's error; the temporary then
// stays, to be dropped.
int placeTemporary(Temporary& temporary, const std::string& targetHostPath);

// Gives the open temporary a second name, a host path in its folder,
// without going over anything that stands there: 0, EEXIST when something
// does, or the system's error. Where the file system has no hard links a
// named temporary is moved to that name instead (its own name is then
// empty); where it has no rename that keeps a taken name either, the name
// is first claimed with an empty file made anew, which the temporary then
// replaces, so that no other write can take it meanwhile. A program killed
// between the claim and the move leaves that empty file at the name.
int linkTemporary(Temporary& temporary, const std::string& hostPath);

// Closes the temporary and removes the name it still has; 0, or the error
// of the close (a write that had not reached the file after all).
int dropTemporary(Temporary& temporary);

// A name for a temporary beside the file at a host path, unique to this
// call: the path, a dot, 12 hex digits and the suffix (".tmp"). When the
// last part leaves no room for that in the longest file name the host
// allows (NAME_MAX bytes), the part is cut before a whole UTF-8 character.
std::string temporaryName(const std::string& hostPath, const char* suffix);

// Opens, as openFile would open the file at a name, the temporary that is
// to replace that file (makeTemporary) in a write mode. The name is resolved
// as openFile resolves it; the temporary is never looked up, so that the
// folder is not listed to make it. The stream writes to the temporary and
// closing it leaves the temporary open. *targetHost: the host path of the
// file. Null on failure, with errno set and *temporary closed.
FILE* openReplacement(const std::string& targetEnginePath, const char* mode, std::string* targetHost,
                      Temporary* temporary);

// The errors (errno) of openFile and copyFile for a name at which something
// other than a plain file or folder stands; beyond the system's numbers.
enum : int { ERROR_FIFO = 0x10001, ERROR_SOCKET, ERROR_DEVICE };
// The words for a system error number or one of the above ("Is a FIFO").
const char* fileErrorText(int error);

// Writes all the bytes to a file open at fd: 0, or the system's error
// (errno; ENOSPC for a write that took nothing).
int writeWhole(int fd, const char* bytes, size_t size);

// Copies a file's bytes to another file, replacing it when it exists, as
// the Windows CopyFile does. False when the source cannot be read, the
// target cannot be written, either is not a plain file (as openFile), or
// both name the same file. The copy is made in a temporary of its own
// beside the target (makeReplacement) and put in its place once whole,
// keeping the permissions of the file it replaces: one that fails leaves
// the target as it was. *writeError, when given: the system's error (errno)
// when the target may not be replaced (a read-only file, a folder) or the
// copy's bytes could not be written or put in place (a full disk, a
// file-size limit), else 0 (a folder that is not there included).
// *readError: that of a read of the source that failed once it had
// opened, else 0.
bool copyFile(const std::string& sourceEnginePath, const std::string& targetEnginePath, int* writeError = nullptr,
              int* readError = nullptr);

// Puts a finished file in the place of another in one step: after a crash
// the target holds its old bytes or all the new ones, never a part. The
// source's bytes reach the disk before its name changes. Both are host
// paths in the same folder. False when the move fails, with errno set; the
// source then stays.
bool replaceHostFile(const std::string& sourceHostPath, const std::string& targetHostPath);

// Gives the file at a host path a second name of its own beside it, which
// keeps the file's bytes when the first name is then replaced: a hard link
// (temporaryName with ".old"), or where the file system has none a copy
// (made as a temporary is, so named as one where it is named). Nothing that stands at any name is removed. False with errno set
// when it cannot: ENOENT when nothing is at the first name, EISDIR when a
// folder is.
bool keepUnderSecondName(const std::string& hostPath, std::string* secondHostPath);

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
