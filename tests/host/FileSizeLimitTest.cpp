// The program's writers under a file-size limit (RLIMIT_FSIZE, `ulimit -f`)
// below what they write, the program started with SIGXFSZ at its default,
// as a shell starts it: each write fails as on a full disk. The reason is
// said once, the file that was there is kept, no temporary is left, and
// the title goes on with its next statement (-2bin ends with the exit
// code 1, having written none of its files). Without the limit, what
// stands at "<name>.tmp" beside a file each writer writes is left alone.
#include "WriterTitles.h"
#include "net/NetTitle.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace writertitles;
using testsupport::filesBelow;

// Below every file the cases write, above the settings file.
const unsigned long LIMIT = 8192;

TEST(FileSizeLimitTest, EachWriterFailsAsOnAFullDiskAndTheTitleGoesOn)
{
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        testsupport::TempDir tmp;
        const std::string folder = writeTitle(tmp, w);
        for (const std::string& k : w.kept)
            tmp.write("title/" + k, OLD);
        const std::set<std::string> before = filesBelow(folder);
        EXPECT_EQ(play(tmp, w, LIMIT)->wait(testsupport::PATIENCE_MS), w.exitCode) << tmp.read("output.txt");
        EXPECT_EQ(tmp.read("output.txt"), replaced(replaced(w.told, "%T", folder), "%R", "File too large"));
        for (const std::string& k : w.kept) {
            const std::string now = tmp.read("title/" + k);
            EXPECT_TRUE(now == OLD) << k << " holds " << now.size() << " bytes";
        }
        std::set<std::string> expected = before;
        expected.insert(w.made.begin(), w.made.end());
        EXPECT_EQ(filesBelow(folder), expected);
        EXPECT_EQ(nettest::iniValue(folder + "/" + SETTINGS, "S", "DONE"), w.done);
        EXPECT_EQ(nettest::iniValue(folder + "/" + SETTINGS, "S", "COPIED"), w.copied);
    }
}

// What stands at "<name>.tmp" beside each file a writer writes - the
// player's own file, a folder, a link to a file of the player's - is no
// temporary of the write's: it stays as it was, and the file is written
// in its place without a word.
TEST(FileSizeLimitTest, WhatStandsAtTheTemporarysNameIsLeftAsItIs)
{
    enum Thing { FILE, FOLDER, LINK, THINGS };
    const char* const things[] = {"a file", "a folder", "a link"};
    const std::string mine = "the player's own bytes";
    for (const Writer& w : writers()) {
        // The three titles play at once, each in a folder of its own.
        testsupport::TempDir tmps[THINGS];
        std::set<std::string> before[THINGS];
        std::unique_ptr<testsupport::ChildProgram> hosts[THINGS];
        for (int thing = FILE; thing < THINGS; ++thing) {
            const testsupport::TempDir& tmp = tmps[thing];
            const std::string folder = writeTitle(tmp, w);
            tmp.write("mine.dat", mine);
            for (const std::string& k : w.kept) {
                tmp.write("title/" + k, OLD);
                if (thing == FILE)
                    tmp.write("title/" + k + ".tmp", mine);
                else if (thing == FOLDER)
                    tmp.write("title/" + k + ".tmp/inside.dat", mine);
                else
                    ASSERT_EQ(symlink(tmp.file("mine.dat").c_str(), (folder + "/" + k + ".tmp").c_str()), 0);
            }
            before[thing] = filesBelow(folder);
            hosts[thing] = play(tmp, w, 0);
        }
        for (int thing = FILE; thing < THINGS; ++thing) {
            SCOPED_TRACE(std::string(w.what) + ", " + things[thing]);
            const testsupport::TempDir& tmp = tmps[thing];
            const std::string folder = tmp.file("title");
            EXPECT_EQ(hosts[thing]->wait(testsupport::PATIENCE_MS), 0);
            EXPECT_EQ(tmp.read("output.txt"), "");
            for (const std::string& k : w.kept) {
                const std::string now = tmp.read("title/" + k);
                EXPECT_TRUE(now != OLD && !now.empty()) << k << " holds " << now.size() << " bytes";
                const std::string at = folder + "/" + k + ".tmp";
                std::error_code noLink;
                if (thing == LINK)
                    EXPECT_EQ(std::filesystem::read_symlink(at, noLink), tmp.file("mine.dat")) << k;
                else
                    EXPECT_EQ(testsupport::readFile(thing == FILE ? at : at + "/inside.dat"), mine) << k;
            }
            EXPECT_EQ(tmp.read("mine.dat"), mine);
            std::set<std::string> expected = before[thing];
            expected.insert(w.made.begin(), w.made.end());
            EXPECT_EQ(filesBelow(folder), expected);
            EXPECT_EQ(nettest::iniValue(folder + "/" + SETTINGS, "S", "DONE"), w.done);
            EXPECT_EQ(nettest::iniValue(folder + "/" + SETTINGS, "S", "COPIED"), w.copied.empty() ? "" : "TRUE");
        }
    }
}

} // namespace
