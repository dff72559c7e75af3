// The program's writers under a file-size limit (RLIMIT_FSIZE, `ulimit -f`)
// below what they write, the program started with SIGXFSZ at its default,
// as a shell starts it: each write fails as on a full disk. The reason is
// said once, the file that was there is kept, no temporary is left, and
// the title goes on with its next statement (-2bin ends with the exit
// code 1, having written none of its files).
#include "net/NetTitle.h"
#include "objects/ImageFiles.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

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

// Every file below a folder, by its path from there.
std::set<std::string> filesBelow(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
}

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

const std::string SETTINGS = "Quarnel.ini";
const std::string LOCK = "Quarnel.ini.lock";

TEST(FileSizeLimitTest, EachWriterFailsAsOnAFullDiskAndTheTitleGoesOn)
{
    const std::string tooLarge = " cannot be written (File too large): %T/";
    const Writer writers[] = {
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
        // The application's copy is small enough to be written.
        {"-decode",
         {"-decode"},
         "",
         "",
         {"Rara/S/S.cnv.decoded"},
         "Quarnel: decoded copy \"S.cnv.decoded\"" + tooLarge + "Rara/S/S.cnv.decoded\n",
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
         {"Rara/application.bin", "Rara/E.bin", "Rara/S/S.bin"},
         "Quarnel: \"application.bin\" was not written: \"%T/Rara/S/S.bin\" cannot be written (File too large)\n",
         1,
         {},
         "",
         ""},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        testsupport::TempDir tmp;
        const std::string folder = tmp.file("title");
        // PAD makes the scene's definitions, and its snapshot, larger than the limit.
        testsupport::writeTitle(
            tmp, {{"title/Rara/application.def", testsupport::oneScene()},
                  {"title/Rara/S/S.cnv",
                   "OBJECT=PAD\nPAD:TYPE=STRING\nPAD:VALUE=" + std::string(9000, 'p') +
                       "\nOBJECT=N\nN:TYPE=INTEGER\nN:VALUE=0\n"
                       "OBJECT=DONE\nDONE:TYPE=INTEGER\nDONE:VALUE=0\nDONE:TOINI=TRUE\n"
                       "OBJECT=COPIED\nCOPIED:TYPE=BOOL\nCOPIED:VALUE=TRUE\nCOPIED:TOINI=TRUE\n" +
                       w.objects + "OBJECT=T\nT:TYPE=TIMER\nT:ELAPSE=20\nT:TICKS=1\nT:ENABLED=TRUE\nT:ONTICK={" +
                       w.code + "DONE^SET(1);GAME^EXIT();}\n"}});
        ASSERT_TRUE(imagetest::writeImage(folder + "/Rara/S/pic.img", 200, 150, imagetest::plain(0x1234)));
        tmp.write("title/Rara/S/big.src", std::string(20000, 's'));
        for (const std::string& k : w.kept)
            tmp.write("title/" + k, OLD);
        const std::set<std::string> before = filesBelow(folder);
        std::vector<std::string> arguments{"-nogfx", "-frames", "300"};
        arguments.insert(arguments.end(), w.arguments.begin(), w.arguments.end());
        std::unique_ptr<testsupport::ChildProgram> host;
        {
            // The program starts with SIGXFSZ at its default, whatever this
            // process does with it.
            testsupport::FileSizeLimit limit(LIMIT);
            host = std::make_unique<testsupport::ChildProgram>(QUARNEL_HOST_PROGRAM, arguments, folder,
                                                               tmp.file("output.txt"));
        }
        EXPECT_EQ(host->wait(testsupport::PATIENCE_MS), w.exitCode) << tmp.read("output.txt");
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

} // namespace
