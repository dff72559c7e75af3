#pragma once
// The program's writers of the player's files, each run by a small title
// of its own that the program plays: what each writes, what it tells when
// the write fails, and what the run leaves.
#include "objects/ImageFiles.h"
#include <gtest/gtest.h>
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace writertitles {

const std::string OLD = "old bytes";
const std::string SETTINGS = "Quarnel.ini";
const std::string LOCK = "Quarnel.ini.lock";

struct Writer {
    const char* what;
    std::vector<std::string> arguments; // beside -nogfx -frames 300
    std::string objects;                // S's objects beside those of every case
    std::string code;                   // run at a timer's tick; DONE^SET(1) and the title's end follow
    std::vector<std::string> kept;      // files below the title's folder that hold OLD before and after
    // The whole output when the write fails; "%T" stands for the title's
    // folder, "%R" for the system's reason.
    std::string told;
    int exitCode;
    std::set<std::string> made; // files the run makes beside the settings file
    std::string done;           // DONE in the settings file: "1", the statement after the write ran
    std::string copied;         // COPIED in the settings file after a failed write
    std::vector<std::string> folders; // where the files told are, below the title's folder
    std::string target;               // the name the title gives the file it writes; empty where the program names it
};

inline std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The bytes of the files the COPYFILEs copy: numbered lines, so that a part
// missing, repeated or out of place shows, and several times the copy's
// buffer.
inline const std::string& sourceBytes()
{
    static const std::string bytes = [] {
        std::string text;
        char line[16];
        for (int i = 0; i < 37500; ++i) {
            std::snprintf(line, sizeof line, "%07d\n", i);
            text += line;
        }
        return text;
    }();
    return bytes;
}

// The program's writers, each run by a title of its own (writeTitle).
inline const std::vector<Writer>& writers()
{
    static const std::string notWritten = " cannot be written (%R): %T/";
    static const std::vector<Writer> all = {
        {"ARRAY SAVE",
         {},
         "OBJECT=A\nA:TYPE=ARRAY\n",
         "@WHILE(N,<,16,{A^ADD(PAD);N^INC();});A^SAVE(\"big.arr\");",
         {"Rara/S/big.arr"},
         "Quarnel: array file \"big.arr\"" + notWritten + "Rara/S/big.arr\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "TRUE",
         {"Rara/S"},
         "big.arr"},
        {"DATABASE SAVE",
         {},
         "OBJECT=P\nP:TYPE=STRUCT\nP:FIELDS=NAME<STRING>\nOBJECT=DB\nDB:TYPE=DATABASE\nDB:MODEL=P\n",
         "P^SETFIELD(\"NAME\",PAD);DB^ADD(\"P\");DB^ADD(\"P\");DB^SAVE(\"rows.db\");",
         {"Rara/S/rows.db"},
         "Quarnel: database file \"rows.db\"" + notWritten + "Rara/S/rows.db\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "TRUE",
         {"Rara/S"},
         "rows.db"},
        {"MULTIARRAY SAVE",
         {},
         "OBJECT=MA\nMA:TYPE=MULTIARRAY\nMA:DIMENSIONS=3\n",
         "MA^SET(1,2,3,PAD);MA^SAVE(\"big.marr\");",
         {"Rara/S/big.marr"},
         "Quarnel: array file \"big.marr\"" + notWritten + "Rara/S/big.marr\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "TRUE",
         {"Rara/S"},
         "big.marr"},
        {"IMAGE SAVE",
         {},
         "OBJECT=I\nI:TYPE=IMAGE\nI:FILENAME=pic.img\n",
         "I^SAVE(\"copy.img\");",
         {"Rara/S/copy.img"},
         "Quarnel: picture \"copy.img\"" + notWritten + "Rara/S/copy.img\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "TRUE",
         {"Rara/S"},
         "copy.img"},
        {"CANVAS SAVE",
         {},
         "OBJECT=C\nC:TYPE=CANVAS\nC:WIDTH=200\nC:HEIGHT=150\n",
         "C^SAVE(\"canvas.img\");",
         {"Rara/S/canvas.img"},
         "Quarnel: picture \"canvas.img\"" + notWritten + "Rara/S/canvas.img\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "TRUE",
         {"Rara/S"},
         "canvas.img"},
        {"CANVAS_OBSERVER SAVE",
         {},
         "OBJECT=O\nO:TYPE=CANVAS_OBSERVER\n",
         "O^SAVE(\"shot.img\");",
         {"Rara/S/shot.img"},
         "Quarnel: picture \"shot.img\"" + notWritten + "Rara/S/shot.img\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "TRUE",
         {"Rara/S"},
         "shot.img"},
        {"a variable's COPYFILE",
         {},
         "",
         "COPIED^SET(N^COPYFILE(\"big.src\",\"copy.dat\"));",
         {"Rara/S/copy.dat"},
         "Quarnel: copy \"copy.dat\"" + notWritten + "Rara/S/copy.dat\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "FALSE",
         {"Rara/S"},
         "copy.dat"},
        {"SYSTEM's COPYFILE",
         {},
         "",
         "COPIED^SET(SYSTEM^COPYFILE(\"big.src\",\"copy.dat\"));",
         {"Rara/S/copy.dat"},
         "Quarnel: copy \"copy.dat\"" + notWritten + "Rara/S/copy.dat\n",
         0,
         {SETTINGS, LOCK},
         "1",
         "FALSE",
         {"Rara/S"},
         "copy.dat"},
        // The application's copy is small enough to be written. A class
        // file's copy is named by its file's name, as a scene file's is.
        {"-decode",
         {"-decode"},
         "OBJECT=BK\nBK:TYPE=CLASS\nBK:DEF=BOOK.def\n",
         "BK^NEW(\"B1\");",
         {"Rara/S/S.cnv.decoded", "COMMON/CLASSES/BOOK.def.decoded"},
         "Quarnel: decoded copy \"S.cnv.decoded\"" + notWritten + "Rara/S/S.cnv.decoded\n"
         "Quarnel: decoded copy \"BOOK.def.decoded\"" + notWritten + "COMMON/CLASSES/BOOK.def.decoded\n",
         0,
         {SETTINGS, LOCK, "Rara/application.def.decoded"},
         "1",
         "TRUE",
         {"Rara/S", "COMMON/CLASSES"},
         ""},
        {"-code",
         {"-code"},
         "",
         "",
         {"Rara/S/S.cnv.coded"},
         "Quarnel: coded copy \"S.cnv.coded\"" + notWritten + "Rara/S/S.cnv.coded\n",
         0,
         {SETTINGS, LOCK, "Rara/application.def.coded"},
         "1",
         "TRUE",
         {"Rara/S"},
         ""},
        // It plays nothing and writes no settings.
        {"-2bin",
         {"-forceCNV", "-2bin"},
         "",
         "",
         {"Rara/application.bin", "Rara/GAME.bin", "Rara/E.bin", "Rara/S/S.bin"},
         "Quarnel: \"application.bin\" was not written: \"%T/Rara/S/S.bin\" cannot be written (%R)\n",
         1,
         {},
         "",
         "",
         {"Rara/S"},
         ""},
    };
    return all;
}

// Writes a writer's title into tmp/title, with its code as given; its
// folder. Its scene S (whose definition, and snapshot, PAD makes larger
// than 8 KiB) runs the code at a timer's tick, sets DONE and ends;
// BOOK.def is the class file the scene's CLASS objects read, big.src
// (sourceBytes) the file the COPYFILEs copy.
inline std::string writeTitle(const testsupport::TempDir& tmp, const Writer& w, const std::string& code)
{
    const std::string folder = tmp.file("title");
    const std::string pad = "OBJECT=PAD\nPAD:TYPE=STRING\nPAD:VALUE=" + std::string(9000, 'p') + "\n";
    testsupport::writeTitle(
        tmp, {{"title/Rara/application.def", testsupport::oneScene()},
              {"title/Rara/S/S.cnv",
               pad + "OBJECT=N\nN:TYPE=INTEGER\nN:VALUE=0\n"
                     "OBJECT=DONE\nDONE:TYPE=INTEGER\nDONE:VALUE=0\nDONE:TOINI=TRUE\n"
                     "OBJECT=COPIED\nCOPIED:TYPE=BOOL\nCOPIED:VALUE=TRUE\nCOPIED:TOINI=TRUE\n" +
                   w.objects + "OBJECT=T\nT:TYPE=TIMER\nT:ELAPSE=20\nT:TICKS=1\nT:ENABLED=TRUE\nT:ONTICK={" + code +
                   "DONE^SET(1);GAME^EXIT();}\n"},
              {"title/COMMON/CLASSES/BOOK.def", pad}});
    EXPECT_TRUE(imagetest::writeImage(folder + "/Rara/S/pic.img", 200, 150, imagetest::plain(0x1234)));
    tmp.write("title/Rara/S/big.src", sourceBytes());
    return folder;
}

inline std::string writeTitle(const testsupport::TempDir& tmp, const Writer& w) { return writeTitle(tmp, w, w.code); }

// Starts the program on the title in tmp/title, under a file-size limit
// unless it is 0, with the environment variables given beside this
// process's; its output goes to tmp/output.txt.
inline std::unique_ptr<testsupport::ChildProgram>
play(const testsupport::TempDir& tmp, const Writer& w, unsigned long limit,
     const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    std::vector<std::string> arguments{"-nogfx", "-frames", "300"};
    arguments.insert(arguments.end(), w.arguments.begin(), w.arguments.end());
    // The program starts with SIGXFSZ at its default, whatever this
    // process does with it.
    std::unique_ptr<testsupport::FileSizeLimit> limited;
    if (limit)
        limited = std::make_unique<testsupport::FileSizeLimit>(limit);
    std::unique_ptr<testsupport::KeptVariables> kept;
    if (!environment.empty())
        kept = std::make_unique<testsupport::KeptVariables>();
    for (const auto& variable : environment) {
        kept->keep(variable.first);
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
    }
    return std::make_unique<testsupport::ChildProgram>(QUARNEL_HOST_PROGRAM, arguments, tmp.file("title"),
                                                       tmp.file("output.txt"));
}

} // namespace writertitles
