// The program's writers on a disk that fails them at each step (the
// temporary cannot be made, its sync fails, the rename into place fails,
// a COPYFILE's source cannot be read to its end), with unnamed temporaries
// and with named ones: the file that was there is kept whole, one line
// tells the system's own reason, no temporary is left, and the title goes
// on with its next statement. A write that fails is FileSizeLimitTest's.
#include "WriterTitles.h"
#include "net/NetTitle.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace writertitles;
using testsupport::filesBelow;

enum class Step { CREATE, FSYNC, RENAME, READ, FOLDER_AT_THE_NAME, NO_FOLDER };

struct Failure {
    const char* what;
    Step step;
    const char* call; // the call the preloaded disk fails (FailingDisk.c); null where it fails none
    int error;        // the system's error of the step
};

const Failure FAILURES[] = {
    {"no temporary can be made", Step::CREATE, "create", EROFS},
    {"the sync fails", Step::FSYNC, "fsync", ENOSPC},
    {"the rename into place fails", Step::RENAME, "rename", EDQUOT},
    {"a read of the source fails midway", Step::READ, "read", EIO},
    {"a folder stands at the name", Step::FOLDER_AT_THE_NAME, nullptr, EISDIR},
    {"the folder is not there", Step::NO_FOLDER, nullptr, 0},
};

bool copies(const Writer& w) { return w.code.find("COPYFILE") != std::string::npos; }

bool applies(const Failure& f, const Writer& w)
{
    return (f.step != Step::READ || copies(w)) && (f.step != Step::NO_FOLDER || !w.target.empty());
}

// Whether a file the writer keeps is one its failure is made at.
bool failsAt(const Writer& w, const std::string& kept)
{
    for (const std::string& folder : w.folders)
        if (kept.compare(0, folder.size() + 1, folder + "/") == 0 && kept.find('/', folder.size() + 1) == std::string::npos)
            return true;
    return false;
}

// The preloaded disk's variables for a failure of the writer's files in
// the title's folder.
std::vector<std::pair<std::string, std::string>> failingDisk(const Failure& f, const Writer& w,
                                                             const std::string& folder, bool unnamed)
{
    std::vector<std::pair<std::string, std::string>> environment{{"LD_PRELOAD", QUARNEL_FAILING_DISK}};
    // The checked build's runtime then comes after the preloaded disk.
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(
        {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0"});
    if (!unnamed)
        environment.push_back({"QUARNEL_TEST_NO_UNNAMED", "1"});
    if (f.call) {
        // The source read, or the folders of the files told.
        std::string at = f.step == Step::READ ? folder + "/Rara/S/big.src" : "";
        for (const std::string& place : w.folders)
            if (f.step != Step::READ)
                at += (at.empty() ? "" : ":") + folder + "/" + place;
        environment.push_back({"QUARNEL_TEST_FAIL_CALL", f.call});
        environment.push_back({"QUARNEL_TEST_FAIL_ERROR", std::to_string(f.error)});
        environment.push_back({"QUARNEL_TEST_FAIL_AT", at});
    }
    return environment;
}

// What the run tells for a failure.
std::string told(const Failure& f, const Writer& w)
{
    if (f.step == Step::NO_FOLDER)
        return "";
    if (f.step == Step::READ)
        return "Quarnel: copy \"big.src\" cannot be read (Input/output error): %T/Rara/S/big.src\n";
    // -2bin tells a file it could not put in place as such.
    const bool place = f.step == Step::RENAME || f.step == Step::FOLDER_AT_THE_NAME;
    const bool toBin = std::find(w.arguments.begin(), w.arguments.end(), "-2bin") != w.arguments.end();
    const std::string text = place && toBin ? replaced(w.told, "cannot be written", "cannot be put in place") : w.told;
    return replaced(text, "%R", std::strerror(f.error));
}

// Each writer meets each failure that can befall it, with unnamed
// temporaries and with named ones; the runs of one writer play at once,
// each in a folder of its own.
TEST(FailingDiskTest, EachWriterKeepsTheOldFileAndTellsTheReasonOnce)
{
    struct Run {
        const Failure* failure;
        bool unnamed;
        testsupport::TempDir tmp;
        std::set<std::string> before;
        std::unique_ptr<testsupport::ChildProgram> host;
    };
    for (const Writer& w : writers()) {
        std::vector<std::unique_ptr<Run>> runs;
        for (const Failure& f : FAILURES)
            for (const bool unnamed : {true, false}) {
                if (!applies(f, w))
                    continue;
                runs.push_back(std::make_unique<Run>());
                Run& r = *runs.back();
                r.failure = &f;
                r.unnamed = unnamed;
                const std::string code = f.step == Step::NO_FOLDER
                                             ? replaced(w.code, "\"" + w.target + "\"", "\"nowhere\\" + w.target + "\"")
                                             : w.code;
                const std::string folder = writeTitle(r.tmp, w, code);
                for (const std::string& k : w.kept) {
                    if (f.step == Step::FOLDER_AT_THE_NAME && failsAt(w, k))
                        r.tmp.write("title/" + k + "/inside.dat", OLD);
                    else
                        r.tmp.write("title/" + k, OLD);
                }
                r.before = filesBelow(folder);
                r.host = play(r.tmp, w, 0, failingDisk(f, w, folder, unnamed));
            }
        for (const auto& run : runs) {
            const Run& r = *run;
            const Failure& f = *r.failure;
            SCOPED_TRACE(std::string(w.what) + ", " + f.what + (r.unnamed ? ", unnamed temporaries" : ", named temporaries"));
            const std::string folder = r.tmp.file("title");
            EXPECT_EQ(r.host->wait(testsupport::PATIENCE_MS), w.exitCode) << r.tmp.read("output.txt");
            EXPECT_EQ(r.tmp.read("output.txt"), replaced(told(f, w), "%T", folder));
            for (const std::string& k : w.kept) {
                const bool folderThere = f.step == Step::FOLDER_AT_THE_NAME && failsAt(w, k);
                const std::string now = r.tmp.read("title/" + k + (folderThere ? "/inside.dat" : ""));
                EXPECT_TRUE(now == OLD) << k << " holds " << now.size() << " bytes";
            }
            std::set<std::string> expected = r.before;
            expected.insert(w.made.begin(), w.made.end());
            EXPECT_EQ(filesBelow(folder), expected);
            EXPECT_EQ(nettest::iniValue(folder + "/" + SETTINGS, "S", "DONE"), w.done);
            EXPECT_EQ(nettest::iniValue(folder + "/" + SETTINGS, "S", "COPIED"), w.copied);
        }
    }
}

// A copy of a file several times the copy's buffer holds the source byte
// for byte, and nothing is told.
TEST(FailingDiskTest, ACopyOfSeveralHundredKibHoldsTheSourceByteForByte)
{
    for (const Writer& w : writers()) {
        if (!copies(w))
            continue;
        SCOPED_TRACE(w.what);
        testsupport::TempDir tmp;
        const std::string folder = writeTitle(tmp, w);
        tmp.write("title/Rara/S/copy.dat", OLD);
        EXPECT_EQ(play(tmp, w, 0)->wait(testsupport::PATIENCE_MS), 0) << tmp.read("output.txt");
        EXPECT_EQ(tmp.read("output.txt"), "");
        const std::string copy = tmp.read("title/Rara/S/copy.dat");
        EXPECT_TRUE(copy == sourceBytes()) << "the copy holds " << copy.size() << " bytes of "
                                           << sourceBytes().size();
        EXPECT_EQ(nettest::iniValue(folder + "/" + SETTINGS, "S", "COPIED"), "TRUE");
    }
}

// A player's file that a writer replaces keeps its permission bits, a
// private one (0600) as one its group may read (0640), whatever the
// program's umask: the new bytes are never readable by more people than
// the old ones were.
TEST(FailingDiskTest, EachWriterKeepsThePermissionsOfTheFileItReplaces)
{
    const mode_t modes[] = {0600, 0640};
    const size_t MODES = sizeof modes / sizeof modes[0];
    const mode_t umaskBefore = umask(022);
    for (const Writer& w : writers()) {
        testsupport::TempDir tmps[MODES];
        std::unique_ptr<testsupport::ChildProgram> hosts[MODES];
        for (size_t m = 0; m < MODES; ++m) {
            writeTitle(tmps[m], w);
            for (const std::string& k : w.kept) {
                tmps[m].write("title/" + k, OLD);
                ASSERT_EQ(chmod(tmps[m].file("title/" + k).c_str(), modes[m]), 0);
            }
            hosts[m] = play(tmps[m], w, 0);
        }
        for (size_t m = 0; m < MODES; ++m) {
            SCOPED_TRACE(std::string(w.what) + ", mode " + std::to_string(modes[m]));
            EXPECT_EQ(hosts[m]->wait(testsupport::PATIENCE_MS), 0) << tmps[m].read("output.txt");
            EXPECT_EQ(tmps[m].read("output.txt"), "");
            for (const std::string& k : w.kept) {
                EXPECT_NE(tmps[m].read("title/" + k), OLD) << k;
                struct stat st;
                ASSERT_EQ(stat(tmps[m].file("title/" + k).c_str(), &st), 0) << k;
                EXPECT_EQ(st.st_mode & 07777, modes[m]) << k;
            }
        }
    }
    umask(umaskBefore);
}

// A player's file of a group the player is not of (the system refuses the
// player that group: fchown fails with EPERM) is replaced by one of the
// player's group, which, as the others, gets only the bits both the old
// group and the others had: a file everyone but its group could read
// (0604) is the player's alone, one its group could also write (0664) is
// read by all. Where the bits cannot be set at all (fchmod refused), the
// save succeeds and its file is the player's alone. So for every writer
// and the settings file; nothing is told.
TEST(FailingDiskTest, AFileWhoseGroupOrBitsCannotBeGivenOpensToNobodyNew)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a file of a group the player is not of is made by root";
    const gid_t own = getegid(), other = 65534;
    const struct {
        const char* call; // the call the preloaded disk refuses
        mode_t mode;
        gid_t group;
        mode_t kept;
    } cases[] = {
        {"fchown", 0604, other, 0600},
        {"fchown", 0664, other, 0644},
        {"fchmod", 0644, own, 0600},
    };
    const size_t CASES = sizeof cases / sizeof cases[0];
    const mode_t umaskBefore = umask(022);
    for (const Writer& w : writers()) {
        testsupport::TempDir tmps[CASES];
        std::unique_ptr<testsupport::ChildProgram> hosts[CASES];
        std::vector<std::string> files = w.kept;
        if (w.made.count(SETTINGS))
            files.push_back(SETTINGS);
        for (size_t i = 0; i < CASES; ++i) {
            const std::string folder = writeTitle(tmps[i], w);
            for (const std::string& k : files) {
                tmps[i].write("title/" + k, k == SETTINGS ? "[S]\r\nDONE=0\r\n" : OLD);
                ASSERT_EQ(chown(tmps[i].file("title/" + k).c_str(), uid_t(-1), cases[i].group), 0);
                ASSERT_EQ(chmod(tmps[i].file("title/" + k).c_str(), cases[i].mode), 0);
            }
            // The folders of the files, the settings file's among them.
            std::string at = folder;
            for (const std::string& k : files)
                if (k.find('/') != std::string::npos)
                    at += ":" + folder + "/" + k.substr(0, k.rfind('/'));
            const char* asan = std::getenv("ASAN_OPTIONS");
            hosts[i] = play(tmps[i], w, 0,
                            {{"LD_PRELOAD", QUARNEL_FAILING_DISK},
                             {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                                  "verify_asan_link_order=0"},
                             {"QUARNEL_TEST_FAIL_CALL", cases[i].call},
                             {"QUARNEL_TEST_FAIL_ERROR", std::to_string(EPERM)},
                             {"QUARNEL_TEST_FAIL_AT", at}});
        }
        for (size_t i = 0; i < CASES; ++i) {
            SCOPED_TRACE(std::string(w.what) + ", " + cases[i].call + " refused, mode " + std::to_string(cases[i].mode));
            EXPECT_EQ(hosts[i]->wait(testsupport::PATIENCE_MS), 0) << tmps[i].read("output.txt");
            EXPECT_EQ(tmps[i].read("output.txt"), "");
            for (const std::string& k : files) {
                EXPECT_NE(tmps[i].read("title/" + k), OLD) << k;
                struct stat st;
                ASSERT_EQ(stat(tmps[i].file("title/" + k).c_str(), &st), 0) << k;
                EXPECT_EQ(st.st_mode & 07777, cases[i].kept) << k << ": " << std::oct << (st.st_mode & 07777);
                EXPECT_EQ(st.st_gid, own) << k;
            }
            if (w.made.count(SETTINGS)) {
                EXPECT_EQ(nettest::iniValue(tmps[i].file("title/" + SETTINGS), "S", "DONE"), "1");
            }
        }
    }
    umask(umaskBefore);
}

// COPYFILE onto a file the player may not replace - the player's own
// read-only copy; another player's file in a folder they share (sticky, as
// /tmp), which this player may or may not write into - answers FALSE and
// says why in one line; the file keeps its bytes and mode, and nothing is
// left beside it. Root may replace any file, so as root the title is
// played by another user, whose title it is.
TEST(FailingDiskTest, ACopyOntoAFileThePlayerMayNotReplaceSaysWhy)
{
    const bool root = geteuid() == 0;
    const uid_t player = root ? 65534 : geteuid(), other = 60003;
    const struct {
        const char* what;
        uid_t owner;
        mode_t mode;
        const char* reason;
    } cases[] = {
        {"the player's own read-only copy", player, 0444, "Permission denied"},
        {"another player's file", other, 0644, "Permission denied"},
        {"another player's file the player may write", other, 0666, "Operation not permitted"},
    };
    const Writer& copy = *std::find_if(writers().begin(), writers().end(),
                                       [](const Writer& w) { return std::string(w.what) == "a variable's COPYFILE"; });
    for (const auto& c : cases) {
        if (c.owner != player && !root)
            continue;
        SCOPED_TRACE(c.what);
        testsupport::TempDir tmp;
        ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
        const std::string folder = writeTitle(tmp, copy);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            ASSERT_EQ(lchown(entry.path().c_str(), player, player), 0);
        ASSERT_EQ(lchown(folder.c_str(), player, player), 0);
        // The shared folder is no player's own: only a file's owner may
        // replace it there.
        if (root) {
            ASSERT_EQ(lchown((folder + "/Rara/S").c_str(), 0, 0), 0);
        }
        ASSERT_EQ(chmod((folder + "/Rara/S").c_str(), 01777), 0);
        tmp.write("title/Rara/S/copy.dat", OLD);
        ASSERT_EQ(chown((folder + "/Rara/S/copy.dat").c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod((folder + "/Rara/S/copy.dat").c_str(), c.mode), 0);
        const std::set<std::string> before = filesBelow(folder, {SETTINGS, LOCK});

        std::vector<std::string> arguments{"-nogfx", "-frames", "300"};
        std::string program = QUARNEL_HOST_PROGRAM;
        if (root)
            testsupport::runAsUser(player, &program, &arguments);
        testsupport::ChildProgram host(program, arguments, folder, tmp.file("output.txt"));
        EXPECT_EQ(host.wait(testsupport::PATIENCE_MS), 0) << tmp.read("output.txt");
        EXPECT_EQ(tmp.read("output.txt"), "Quarnel: copy \"copy.dat\" cannot be written (" + std::string(c.reason) +
                                              "): " + folder + "/Rara/S/copy.dat\n");
        EXPECT_EQ(nettest::iniValue(folder + "/" + SETTINGS, "S", "COPIED"), "FALSE");
        EXPECT_EQ(nettest::iniValue(folder + "/" + SETTINGS, "S", "DONE"), "1");
        EXPECT_TRUE(tmp.read("title/Rara/S/copy.dat") == OLD);
        struct stat st;
        ASSERT_EQ(stat((folder + "/Rara/S/copy.dat").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(filesBelow(folder, {SETTINGS, LOCK}), before);
    }
}

// COPYFILE of a source that is not there answers FALSE and says nothing:
// no read failed, and the target keeps its bytes, nothing left beside it.
TEST(FailingDiskTest, ACopyOfASourceThatIsNotThereAnswersFalseSilently)
{
    for (const Writer& w : writers()) {
        if (!copies(w))
            continue;
        SCOPED_TRACE(w.what);
        testsupport::TempDir tmp;
        const std::string folder = writeTitle(tmp, w, replaced(w.code, "big.src", "gone.src"));
        tmp.write("title/Rara/S/copy.dat", OLD);
        const std::set<std::string> before = filesBelow(folder, {SETTINGS, LOCK});
        std::unique_ptr<testsupport::ChildProgram> host = play(tmp, w, 0);
        EXPECT_EQ(host->wait(testsupport::PATIENCE_MS), 0) << tmp.read("output.txt");
        EXPECT_EQ(tmp.read("output.txt"), "");
        EXPECT_EQ(nettest::iniValue(folder + "/" + SETTINGS, "S", "COPIED"), "FALSE");
        EXPECT_EQ(nettest::iniValue(folder + "/" + SETTINGS, "S", "DONE"), "1");
        EXPECT_TRUE(tmp.read("title/Rara/S/copy.dat") == OLD);
        EXPECT_EQ(filesBelow(folder, {SETTINGS, LOCK}), before);
    }
}

} // namespace
