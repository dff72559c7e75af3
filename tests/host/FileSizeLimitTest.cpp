// The program's writers under a file-size limit (RLIMIT_FSIZE, `ulimit -f`)
// below what they write, the program started with SIGXFSZ at its default,
// as a shell starts it: each write fails as on a full disk. The reason is
// said once, the file that was there is kept, no temporary is left, and
// the title goes on with its next statement (-2bin ends with the exit
// code 1, having written none of its files). Without the limit, what
// stands at "<name>.tmp" beside a file each writer writes is left alone.
#include "net/NetTitle.h"
#include "objects/ImageFiles.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

// Below every file the cases write, above the settings file.
const unsigned long LIMIT = 8192;
const std::string OLD = "old bytes";

struct Writer {
    const char* what;
    std::vector<std::string> arguments; // beside -nogfx -frames 300
    std::string objects;                // S's objects beside those of every case
    std::string code;                   // run at a timer's tick; DONE^SET(1) and the title's end follow
    std::vector<std::string> kept;      // files below the title's folder that hold OLD before and after
    std::string told;                   // the whole output; "%T" stands for the title's folder
    int exitCode;
    std::set<std::string> made; // files the run makes beside the settings file
    std::string done;           // DONE in the settings file: "1", the statement after the write ran
    std::string copied;         // COPIED in the settings file
};

using testsupport::filesBelow;

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

const std::string SETTINGS = "Quarnel.ini";
const std::string LOCK = "Quarnel.ini.lock";

// The program's writers, each run by a title of its own (writeTitle).
const std::vector<Writer>& writers()
{
    static const std::string tooLarge = " cannot be written (File too large): %T/";
    static const std::vector<Writer> all = {
        {"ARRAY SAVE",
         {},
         "OBJECT=A\nA:TYPE=ARRAY\n",
         "@WHILE(N,<,16,{A^ADD(PAD);N^INC();});A^SAVE(\"big.arr\");",
         {"Rara/S/big.arr"},
         "Quarnel: array file \"big.arr\"" + tooLarge + "Rara/S/big.arr\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "TRUE"},
        {"DATABASE SAVE",
         {},
         "OBJECT=P\nP:TYPE=STRUCT\nP:FIELDS=NAME<STRING>\nOBJECT=DB\nDB:TYPE=DATABASE\nDB:MODEL=P\n",
         "P^SETFIELD(\"NAME\",PAD);DB^ADD(\"P\");DB^ADD(\"P\");DB^SAVE(\"rows.db\");",
         {"Rara/S/rows.db"},
         "Quarnel: database file \"rows.db\"" + tooLarge + "Rara/S/rows.db\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "TRUE"},
        {"MULTIARRAY SAVE",
         {},
         "OBJECT=MA\nMA:TYPE=MULTIARRAY\nMA:DIMENSIONS=3\n",
         "MA^SET(1,2,3,PAD);MA^SAVE(\"big.marr\");",
         {"Rara/S/big.marr"},
         "Quarnel: array file \"big.marr\"" + tooLarge + "Rara/S/big.marr\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "TRUE"},
        {"IMAGE SAVE",
         {},
         "OBJECT=I\nI:TYPE=IMAGE\nI:FILENAME=pic.img\n",
         "I^SAVE(\"copy.img\");",
         {"Rara/S/copy.img"},
         "Quarnel: picture \"copy.img\"" + tooLarge + "Rara/S/copy.img\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "TRUE"},
        {"CANVAS SAVE",
         {},
         "OBJECT=C\nC:TYPE=CANVAS\nC:WIDTH=200\nC:HEIGHT=150\n",
         "C^SAVE(\"canvas.img\");",
         {"Rara/S/canvas.img"},
         "Quarnel: picture \"canvas.img\"" + tooLarge + "Rara/S/canvas.img\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "TRUE"},
        {"CANVAS_OBSERVER SAVE",
         {},
         "OBJECT=O\nO:TYPE=CANVAS_OBSERVER\n",
         "O^SAVE(\"shot.img\");",
         {"Rara/S/shot.img"},
         "Quarnel: picture \"shot.img\"" + tooLarge + "Rara/S/shot.img\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "TRUE"},
        {"a variable's COPYFILE",
         {},
         "",
         "COPIED^SET(N^COPYFILE(\"big.src\",\"copy.dat\"));",
         {"Rara/S/copy.dat"},
         "Quarnel: copy \"copy.dat\"" + tooLarge + "Rara/S/copy.dat\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "FALSE"},
        {"SYSTEM's COPYFILE",
         {},
         "",
         "COPIED^SET(SYSTEM^COPYFILE(\"big.src\",\"copy.dat\"));",
         {"Rara/S/copy.dat"},
         "Quarnel: copy \"copy.dat\"" + tooLarge + "Rara/S/copy.dat\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "FALSE"},
        // The application's copy is small enough to be written. A class
        // file's copy is named by its file's name, as a scene file's is.
        {"-decode",
         {"-decode"},
         "OBJECT=BK\nBK:TYPE=CLASS\nBK:DEF=BOOK.def\n",
         "BK^NEW(\"B1\");",
         {"Rara/S/S.cnv.decoded", "COMMON/CLASSES/BOOK.def.decoded"},
         "Quarnel: decoded copy \"S.cnv.decoded\"" + tooLarge + "Rara/S/S.cnv.decoded\n"
         "Quarnel: decoded copy \"BOOK.def.decoded\"" + tooLarge + "COMMON/CLASSES/BOOK.def.decoded\n",
         0,
         {SETTINGS, LOCK, "Rara/application.def.decoded"},
         "1",
         "TRUE"},
        {"-code",
         {"-code"},
         "",
         "",
         {"Rara/S/S.cnv.coded"},
         "Quarnel: coded copy \"S.cnv.coded\"" + tooLarge + "Rara/S/S.cnv.coded\n",
         0,
         {SETTINGS, LOCK, "Rara/application.def.coded"},
         "1",
         "TRUE"},
        // It plays nothing and writes no settings.
        {"-2bin",
         {"-forceCNV", "-2bin"},
         "",
         "",
         {"Rara/application.bin", "Rara/GAME.bin", "Rara/E.bin", "Rara/S/S.bin"},
         "Quarnel: \"application.bin\" was not written: \"%T/Rara/S/S.bin\" cannot be written (File too large)\n",
         1,
         {},
         "",
         ""},
    };
    return all;
}

// Writes a writer's title into tmp/title; its folder. Its scene S (whose
// definition, and snapshot, PAD makes larger than the limit) runs the
// writer's code at a timer's tick, sets DONE and ends; BOOK.def is the
// class file the scene's CLASS objects read.
std::string writeTitle(const testsupport::TempDir& tmp, const Writer& w)
{
    const std::string folder = tmp.file("title");
    const std::string pad = "OBJECT=PAD\nPAD:TYPE=STRING\nPAD:VALUE=" + std::string(9000, 'p') + "\n";
    testsupport::writeTitle(
        tmp, {{"title/Rara/application.def", testsupport::oneScene()},
              {"title/Rara/S/S.cnv",
               pad + "OBJECT=N\nN:TYPE=INTEGER\nN:VALUE=0\n"
                     "OBJECT=DONE\nDONE:TYPE=INTEGER\nDONE:VALUE=0\nDONE:TOINI=TRUE\n"
                     "OBJECT=COPIED\nCOPIED:TYPE=BOOL\nCOPIED:VALUE=TRUE\nCOPIED:TOINI=TRUE\n" +
                   w.objects + "OBJECT=T\nT:TYPE=TIMER\nT:ELAPSE=20\nT:TICKS=1\nT:ENABLED=TRUE\nT:ONTICK={" + w.code +
                   "DONE^SET(1);GAME^EXIT();}\n"},
              {"title/COMMON/CLASSES/BOOK.def", pad}});
    EXPECT_TRUE(imagetest::writeImage(folder + "/Rara/S/pic.img", 200, 150, imagetest::plain(0x1234)));
    tmp.write("title/Rara/S/big.src", std::string(20000, 's'));
    return folder;
}

// Starts a writer's title, under a file-size limit unless it is 0; its
// output goes to tmp/output.txt.
std::unique_ptr<testsupport::ChildProgram> play(const testsupport::TempDir& tmp, const Writer& w, unsigned long limit)
{
    std::vector<std::string> arguments{"-nogfx", "-frames", "300"};
    arguments.insert(arguments.end(), w.arguments.begin(), w.arguments.end());
    // The program starts with SIGXFSZ at its default, whatever this
    // process does with it.
    std::unique_ptr<testsupport::FileSizeLimit> limited;
    if (limit)
        limited = std::make_unique<testsupport::FileSizeLimit>(limit);
    return std::make_unique<testsupport::ChildProgram>(QUARNEL_HOST_PROGRAM, arguments, tmp.file("title"),
                                                       tmp.file("output.txt"));
}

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
        EXPECT_EQ(tmp.read("output.txt"), replaced(w.told, "%T", folder));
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

// A player's file that a writer replaces keeps its permission bits, a
// private one (0600) as one its group may read (0640), whatever the
// program's umask: the new bytes are never readable by more people than
// the old ones were.
TEST(FileSizeLimitTest, AFileAWriterReplacesKeepsItsPermissions)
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

} // namespace
