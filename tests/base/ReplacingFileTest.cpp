#include "SystemCallSeams.h"
#include "base/ReplacingFile.h"
#include "platform/Cp1250.h"
#include "platform/Drives.h"
#include "platform/FileIO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::namesIn;

// The two ways a temporary is made: unnamed, where the file system has
// unnamed files, or at a name of its own where it has none (as this test
// makes it have none, by refusing O_TMPFILE).
enum class Made { UNNAMED, NAMED };
const Made BOTH_WAYS[] = {Made::UNNAMED, Made::NAMED};

const char* said(Made made) { return made == Made::UNNAMED ? "unnamed temporaries" : "named temporaries"; }

// While it lives, temporaries are made as asked; it sets seams::onOpenat.
struct Making {
    explicit Making(Made made)
    {
        if (made == Made::NAMED)
            seams::onOpenat = [](int folder, const char* path, int flags, mode_t mode) {
                if ((flags & O_TMPFILE) == O_TMPFILE) {
                    errno = EOPNOTSUPP;
                    return -1;
                }
                return seams::realOpenat(folder, path, flags, mode);
            };
    }
    ~Making() { seams::onOpenat = nullptr; }
    Making(const Making&) = delete;
    Making& operator=(const Making&) = delete;
};

class CReplacingFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::mapDrive('T', tmp.path(), platform::DriveKind::FixedDisk);
        tmp.write("save.dat", "old bytes");
    }

    // Writes text to T:\save.dat through a replacing file; the commit's answer.
    bool save(const std::string& text, bool commit)
    {
        CReplacingFile f;
        EXPECT_EQ(f.Open(nullptr, "T:\\save.dat", 0x16), 0);
        f.Write(text.data(), int(text.size()));
        return commit ? f.commit() : false;
    }

    // Each way a file is written in the place of T:\\save.dat: its answer,
    // and the bytes it leaves there. T:\\source is copied.
    struct Writer {
        const char* what;
        std::function<bool()> write;
        std::string bytes;
    };
    std::vector<Writer> writers()
    {
        return {
            {"commit", [this] { return save("new bytes", true); }, "new bytes"},
            {"commit keeping the old",
             [] {
                 CReplacingFile f;
                 bool done = f.Open(nullptr, "T:\\save.dat", 0x16) == 0 && f.Write("kept", 4) && f.commitKeepingOld();
                 f.dropOld();
                 return done;
             },
             "kept"},
            {"copy", [] { return CReplacingFile::copy("T:\\source", "T:\\save.dat", "source", "save.dat"); }, "copied"},
        };
    }

    testsupport::TempDir tmp;
    platform::ScopedDriveMap drives;
};

// While it is written, the temporary is the only thing beside the file,
// and only where it has a name (a program killed then leaves nothing
// else); once committed, only the file is there.
TEST_F(CReplacingFileTest, CommitPutsTheNewFileInPlaceOfTheOld)
{
    // This machine's temporary folder has unnamed files (ext4, tmpfs), so
    // the first way is the one the program takes.
    const int probe = open(tmp.path().c_str(), O_TMPFILE | O_RDWR, 0600);
    ASSERT_GE(probe, 0) << "no unnamed files in " << tmp.path();
    close(probe);
    seams::Clear clear;
    for (const Made made : BOTH_WAYS) {
        SCOPED_TRACE(said(made));
        Making making(made);
        CReplacingFile f;
        ASSERT_EQ(f.Open(nullptr, "T:\\save.dat", 0x16), 0);
        f.Write("new bytes", 9);
        const std::set<std::string> meanwhile = namesIn(tmp.path());
        if (made == Made::UNNAMED) {
            EXPECT_EQ(meanwhile, std::set<std::string>{"save.dat"});
        } else {
            ASSERT_EQ(meanwhile.size(), 2u);
            const std::string temporary = *meanwhile.rbegin();
            EXPECT_EQ(temporary.size(), std::string("save.dat.123456789abc.tmp").size()) << temporary;
            EXPECT_EQ(temporary.compare(0, 9, "save.dat."), 0) << temporary;
            EXPECT_EQ(temporary.substr(temporary.size() - 4), ".tmp") << temporary;
        }
        EXPECT_EQ(tmp.read("save.dat"), "old bytes");
        EXPECT_TRUE(f.commit());
        EXPECT_EQ(tmp.read("save.dat"), "new bytes");
        EXPECT_EQ(namesIn(tmp.path()), std::set<std::string>{"save.dat"});
        tmp.write("save.dat", "old bytes");
    }
}

// Two writes of one file at once (two copies of a title saving, or one
// saving twice): each has a temporary of its own, so each lands whole in
// its turn, whichever is committed first, and neither fails.
TEST_F(CReplacingFileTest, TwoWritesOfOneFileEachLandWholeInTheirTurn)
{
    seams::Clear clear;
    for (const Made made : BOTH_WAYS)
        for (const bool firstCommitsFirst : {true, false}) {
            SCOPED_TRACE(std::string(said(made)) + (firstCommitsFirst ? ", the first committed first" : ", the second committed first"));
            Making making(made);
            CReplacingFile first, second;
            ASSERT_EQ(first.Open(nullptr, "T:\\save.dat", 0x16), 0);
            ASSERT_EQ(second.Open(nullptr, "T:\\save.dat", 0x16), 0);
            const std::string one(70000, '1'), two(50000, '2');
            EXPECT_TRUE(first.Write(one.data(), int(one.size())));
            EXPECT_TRUE(second.Write(two.data(), int(two.size())));
            CReplacingFile& earlier = firstCommitsFirst ? first : second;
            CReplacingFile& later = firstCommitsFirst ? second : first;
            EXPECT_TRUE(earlier.commit());
            EXPECT_EQ(tmp.read("save.dat"), firstCommitsFirst ? one : two);
            EXPECT_TRUE(later.commit());
            EXPECT_EQ(tmp.read("save.dat"), firstCommitsFirst ? two : one);
            EXPECT_EQ(namesIn(tmp.path()), std::set<std::string>{"save.dat"});
        }
}

// Each writer's temporary reaches the disk before it has any name: while
// its bytes are synced nothing new stands beside the file, so a program
// killed before the file is put in place leaves nothing of it.
TEST_F(CReplacingFileTest, ATemporaryReachesTheDiskBeforeItHasAName)
{
    tmp.write("source", "copied");
    seams::Clear clear;
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        const std::set<std::string> before = namesIn(tmp.path());
        int synced = 0;
        seams::onFsync = [&](int fd) {
            struct stat st;
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                seams::pathOf(fd).compare(0, tmp.path().size() + 1, tmp.path() + "/") == 0) {
                ++synced;
                EXPECT_EQ(namesIn(tmp.path()), before);
            }
            return seams::realFsync(fd);
        };
        EXPECT_TRUE(w.write());
        seams::onFsync = nullptr;
        EXPECT_EQ(synced, 1);
        EXPECT_EQ(tmp.read("save.dat"), w.bytes);
        tmp.write("save.dat", "old bytes");
    }
}

// A file a writer replaces keeps its group and permission bits, whatever
// the umask: its temporary is made its owner's alone and given them
// before its first byte. A file made anew has 0644 less the umask.
TEST_F(CReplacingFileTest, AReplacedFileKeepsItsGroupAndPermissions)
{
    tmp.write("source", "copied");
    const gid_t own = getegid();
    const struct {
        mode_t mode;
        gid_t group;
    } cases[] = {{0600, own}, {0640, own}, {0664, own}, {0640, 65534}};
    const mode_t umaskBefore = umask(022);
    seams::Clear clear;
    for (const Writer& w : writers())
        for (const auto& c : cases) {
            if (c.group != own && geteuid() != 0)
                continue;
            SCOPED_TRACE(std::string(w.what) + ", mode " + std::to_string(c.mode) + ", group " + std::to_string(c.group));
            ASSERT_EQ(chmod(tmp.file("save.dat").c_str(), c.mode), 0);
            ASSERT_EQ(chown(tmp.file("save.dat").c_str(), uid_t(-1), c.group), 0);
            std::vector<mode_t> made;
            seams::onOpenat = [&](int folder, const char* path, int flags, mode_t mode) {
                if ((flags & O_TMPFILE) == O_TMPFILE || ((flags & O_CREAT) && seams::nameIn(path) != "save.dat"))
                    made.push_back(mode);
                return seams::realOpenat(folder, path, flags, mode);
            };
            seams::onFchmod = [&](int fd, mode_t mode) {
                struct stat st;
                EXPECT_TRUE(fstat(fd, &st) == 0 && st.st_size == 0) << "a byte is in it already";
                return seams::realFchmod(fd, mode);
            };
            EXPECT_TRUE(w.write());
            seams::onOpenat = nullptr;
            seams::onFchmod = nullptr;
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0] & 077, 0u) << std::oct << made[0];
            struct stat st;
            ASSERT_EQ(stat(tmp.file("save.dat").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(st.st_gid, c.group);
            tmp.write("save.dat", "old bytes");
        }
    umask(027);
    std::filesystem::remove(tmp.file("save.dat"));
    EXPECT_TRUE(save("new bytes", true));
    struct stat st;
    ASSERT_EQ(stat(tmp.file("save.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    umask(umaskBefore);
}

// Where a file's group cannot be given to its replacement (the player is
// not of it: fchown refused), the new file is in the player's group, and
// that group and the others each get only the bits both the old group and
// the others had. Where no bits can be set (fchmod refused), the write
// still succeeds, its file its owner's alone and no more than the old
// owner bits allowed. Nobody may read or write what they could not.
TEST_F(CReplacingFileTest, AFileWhoseGroupOrBitsCannotBeGivenOpensToNobodyNew)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a file of a group the player is not of is made by root";
    tmp.write("source", "copied");
    const gid_t own = getegid(), other = 65534;
    const struct {
        mode_t mode;
        bool groupRefused, bitsRefused;
        mode_t kept;
    } cases[] = {
        {0604, true, false, 0600}, {0640, true, false, 0600}, {0664, true, false, 0644},
        {0646, true, false, 0644}, {0666, true, false, 0666}, {0751, true, false, 0711},
        {0644, false, true, 0600}, {0664, true, true, 0600},  {0400, false, true, 0400},
    };
    const mode_t umaskBefore = umask(022);
    seams::Clear clear;
    for (const Writer& w : writers())
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.what) + ", mode " + std::to_string(c.mode) + (c.groupRefused ? ", no group" : "") +
                         (c.bitsRefused ? ", no bits" : ""));
            ASSERT_EQ(chmod(tmp.file("save.dat").c_str(), c.mode), 0);
            ASSERT_EQ(chown(tmp.file("save.dat").c_str(), uid_t(-1), c.groupRefused ? other : own), 0);
            int refused = 0;
            seams::onFchown = [&](int fd, uid_t owner, gid_t group) {
                if (!c.groupRefused)
                    return seams::realFchown(fd, owner, group);
                ++refused;
                errno = EPERM;
                return -1;
            };
            seams::onFchmod = [&](int fd, mode_t mode) {
                if (!c.bitsRefused)
                    return seams::realFchmod(fd, mode);
                ++refused;
                errno = EPERM;
                return -1;
            };
            EXPECT_TRUE(w.write());
            seams::onFchown = nullptr;
            seams::onFchmod = nullptr;
            EXPECT_EQ(refused, int(c.groupRefused) + int(c.bitsRefused));
            EXPECT_EQ(tmp.read("save.dat"), w.bytes);
            struct stat st;
            ASSERT_EQ(stat(tmp.file("save.dat").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.kept) << std::oct << (st.st_mode & 07777);
            EXPECT_EQ(st.st_gid, own);
            ASSERT_EQ(chmod(tmp.file("save.dat").c_str(), 0644), 0);
            tmp.write("save.dat", "old bytes");
        }
    umask(umaskBefore);
}

// What the player (or another program) keeps at the names a temporary
// once had, "<name>.tmp" and "<name>.old" - a file, a folder, a link -
// stays as it is: it is neither removed, nor written through, nor in the
// way of the save.
TEST_F(CReplacingFileTest, WhatStandsAtATemporarysNameIsLeftAsItIs)
{
    tmp.write("elsewhere.txt", "not a save");
    tmp.write("source", "copied");
    const struct {
        const char* what;
        std::function<void(const std::string& at)> make;
        std::function<bool(const std::string& at)> kept;
    } standing[] = {
        {"a file", [this](const std::string& at) { tmp.write(at, "the player's"); },
         [this](const std::string& at) { return tmp.read(at) == "the player's"; }},
        {"a folder", [this](const std::string& at) { std::filesystem::create_directory(tmp.file(at)); },
         [this](const std::string& at) { return std::filesystem::is_directory(tmp.file(at)); }},
        {"a link",
         [this](const std::string& at) { ASSERT_EQ(symlink(tmp.file("elsewhere.txt").c_str(), tmp.file(at).c_str()), 0); },
         [this](const std::string& at) {
             return std::filesystem::read_symlink(tmp.file(at)) == tmp.file("elsewhere.txt") &&
                    tmp.read("elsewhere.txt") == "not a save";
         }},
    };
    seams::Clear clear;
    for (const Made made : BOTH_WAYS)
        for (const auto& s : standing)
            for (const Writer& w : writers()) {
                SCOPED_TRACE(std::string(said(made)) + ", " + s.what + ", " + w.what);
                Making making(made);
                for (const char* at : {"save.dat.tmp", "save.dat.old"})
                    s.make(at);
                const std::set<std::string> before = namesIn(tmp.path());
                testing::internal::CaptureStderr();
                EXPECT_TRUE(w.write());
                EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
                EXPECT_EQ(tmp.read("save.dat"), w.bytes);
                for (const char* at : {"save.dat.tmp", "save.dat.old"}) {
                    EXPECT_TRUE(s.kept(at)) << at;
                    std::filesystem::remove(tmp.file(at));
                }
                EXPECT_EQ(namesIn(tmp.path()).size(), before.size() - 2);
                tmp.write("save.dat", "old bytes");
            }
}

// A temporary that cannot be made where the file's folder is (a folder
// the player may not write) is told once with the system's reason, and
// the file stays; a folder that is not there is not told.
TEST_F(CReplacingFileTest, ATemporaryThatCannotBeMadeIsToldOnce)
{
    seams::Clear clear;
    seams::onOpenat = [this](int folder, const char* path, int flags, mode_t mode) {
        // A file made in the folder itself; the folder "missing" is not there.
        const std::string at = path;
        const bool making = ((flags & O_TMPFILE) == O_TMPFILE && at == tmp.path()) ||
                            ((flags & O_CREAT) && at.substr(0, at.rfind('/')) == tmp.path());
        if (making) {
            errno = EACCES;
            return -1;
        }
        return seams::realOpenat(folder, path, flags, mode);
    };
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        CReplacingFile f;
        EXPECT_NE(f.Open(nullptr, "T:\\save.dat", 0x16), 0);
        f.tellNotMade("array file", "save.dat");
        EXPECT_FALSE(f.commit());
    }
    CReplacingFile missing;
    EXPECT_NE(missing.Open(nullptr, "T:\\missing\\save.dat", 0x16), 0);
    missing.tellNotMade("array file", "missing\\save.dat");
    EXPECT_FALSE(CReplacingFile::copy("T:\\save.dat", "T:\\copy.dat", "save.dat", "copy.dat"));
    seams::onOpenat = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Quarnel: array file \"save.dat\" cannot be written (Permission denied): " + tmp.file("save.dat") + "\n" +
                  "Quarnel: copy \"copy.dat\" cannot be written (Permission denied): " + tmp.file("copy.dat") + "\n");
    EXPECT_EQ(tmp.read("save.dat"), "old bytes");
}

TEST_F(CReplacingFileTest, TheNameIsMatchedWithoutRegardToCase)
{
    CReplacingFile f;
    ASSERT_EQ(f.Open(nullptr, "T:\\SAVE.DAT", 0x16), 0);
    f.Write("x", 1);
    EXPECT_TRUE(f.commit());
    EXPECT_EQ(tmp.read("save.dat"), "x");
}

TEST_F(CReplacingFileTest, AnUncommittedOrCutWriteLeavesTheOldFile)
{
    EXPECT_FALSE(save("abandoned", false));
    EXPECT_EQ(tmp.read("save.dat"), "old bytes");
    {
        testsupport::FileSizeLimit limit(4);
        EXPECT_FALSE(save(std::string(100000, 'x'), true));
    }
    EXPECT_EQ(tmp.read("save.dat"), "old bytes");
    // No temporary is left behind either way.
    EXPECT_EQ(namesIn(tmp.path()), std::set<std::string>{"save.dat"});
}

// A commit that keeps the old file: until it is dropped, the old bytes
// stand under a name of their own beside the file (a hard link, or a copy
// made as a temporary where the file system has none), and taking the commit back puts them in
// the file's place again; either way nothing else is left.
TEST_F(CReplacingFileTest, TheOldFileIsKeptUntilDroppedOrTakenBack)
{
    seams::Clear clear;
    for (const bool hardLinks : {true, false})
        for (const bool takenBack : {true, false}) {
            SCOPED_TRACE(std::string(hardLinks ? "hard links" : "no hard links") +
                         (takenBack ? ", taken back" : ", dropped"));
            Making making(hardLinks ? Made::UNNAMED : Made::NAMED);
            seams::noHardLinks = !hardLinks;
            CReplacingFile f;
            ASSERT_EQ(f.Open(nullptr, "T:\\save.dat", 0x16), 0);
            f.Write("new bytes", 9);
            EXPECT_TRUE(f.commitKeepingOld());
            EXPECT_EQ(tmp.read("save.dat"), "new bytes");
            std::set<std::string> names = namesIn(tmp.path());
            names.erase("save.dat");
            ASSERT_EQ(names.size(), 1u);
            const std::string old = *names.begin();
            EXPECT_EQ(old.compare(0, 9, "save.dat."), 0) << old;
            EXPECT_EQ(old.substr(old.size() - 4), hardLinks ? ".old" : ".tmp") << old;
            EXPECT_EQ(tmp.read(old), "old bytes");
            if (takenBack)
                f.restoreOld();
            else
                f.dropOld();
            seams::noHardLinks = false;
            EXPECT_EQ(tmp.read("save.dat"), takenBack ? "old bytes" : "new bytes");
            EXPECT_EQ(namesIn(tmp.path()), std::set<std::string>{"save.dat"});
            tmp.write("save.dat", "old bytes");
        }
}

TEST_F(CReplacingFileTest, AFolderThatDoesNotExistOpensNothing)
{
    CReplacingFile f;
    EXPECT_NE(f.Open(nullptr, "T:\\missing\\save.dat", 0x16), 0);
    EXPECT_FALSE(f.commit());
}

// A temporary's name is the program's own: it is never looked up in its
// folder (which would list the folder, just changed and so not cached,
// and cost more the more files lie beside it), and a file beside it whose
// name differs only in case is not taken for it. Each writer, over a file
// there and to a new name.
TEST_F(CReplacingFileTest, ATemporaryIsNeverLookedUpInItsFolder)
{
    for (int i = 0; i < 100; ++i)
        tmp.write("other" + std::to_string(i), "");
    tmp.write("SAVE.DAT.TMP", "the player's");
    tmp.write("source", "copied");
    seams::Clear clear;
    for (const Writer& w : writers())
        for (const bool there : {true, false}) {
            SCOPED_TRACE(std::string(w.what) + (there ? " over a file" : " to a new name"));
            if (!there)
                std::filesystem::remove(tmp.file("save.dat"));
            int listed = 0;
            seams::onOpendir = [&](const char* path) { listed += std::string(path) == tmp.path(); };
            EXPECT_TRUE(w.write());
            seams::onOpendir = nullptr;
            // A new name is looked for as the title gave it, case-blind.
            EXPECT_EQ(listed, there ? 0 : 1);
            EXPECT_EQ(tmp.read("save.dat"), w.bytes);
            EXPECT_EQ(tmp.read("SAVE.DAT.TMP"), "the player's");
        }
}

// Every name that can be a file can be replaced, up to the longest (255
// bytes on the disk, fewer letters where each takes two bytes there): a
// temporary with ".tmp" appended would not fit, so it is shorter. Names
// that begin alike keep their temporaries apart while all are open, and
// only the files are left.
TEST_F(CReplacingFileTest, TheLongestNamesAreReplacedToo)
{
    const struct {
        std::string name; // in code page 1250
        bool fits;
    } cases[] = {
        {std::string(246, 'n') + ".dat", true},          // 250 bytes
        {std::string(247, 'n') + ".dat", true},          // 251: ".tmp" still fits
        {std::string(248, 'n') + ".dat", true},          // 252
        {std::string(251, 'n') + ".dat", true},          // 255
        {std::string(251, 'n') + "a.dat", false},        // 256: no file has such a name
        {std::string(125, '\xB9') + ".dat", true},       // 125 letters a-ogonek: 254 bytes on the disk
    };
    std::vector<std::unique_ptr<CReplacingFile>> files;
    for (const auto& c : cases) {
        if (c.fits)
            tmp.write(platform::cp1250ToUtf8(c.name), "old");
        files.emplace_back(new CReplacingFile);
        ASSERT_EQ(files.back()->Open(nullptr, ("T:\\" + c.name).c_str(), 0x16), 0) << c.name.size();
        files.back()->Write(c.name.data(), int(c.name.size()));
        ASSERT_TRUE(files.back()->finish()) << c.name.size();
    }
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i]->commit(), cases[i].fits) << cases[i].name.size();
        if (cases[i].fits) {
            EXPECT_EQ(tmp.read(platform::cp1250ToUtf8(cases[i].name)), cases[i].name) << cases[i].name.size();
        }
    }
    size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
        left += entry.path().filename() != "save.dat";
    EXPECT_EQ(left, 5u);
}

} // namespace
