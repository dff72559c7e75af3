// A title kept in a folder whose name has letters that code page 1250, the
// engine's own, lacks (a Russian player's ~/Загрузки, a Japanese or Greek
// folder) plays as from a plain folder, however the program is started:
// in it, with -path from elsewhere, through SUBDIR, with its settings file
// named by a full path under such a folder, from its snapshot, with a
// plug-in beside a program kept in such a folder. The real program plays
// the demo each time; its settings file and what it says are compared with
// a run in a plain folder.
#include "objects/ImageFiles.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string PROGRAM = QUARNEL_HOST_PROGRAM;
const std::string BIN = PROGRAM.substr(0, PROGRAM.rfind('/'));

struct Played {
    int code;
    std::string said;
};

Played play(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
            const std::string& output)
{
    fs::remove(output);
    testsupport::ChildProgram host(program, arguments, folder, output);
    const int code = host.wait(testsupport::PATIENCE_MS);
    return {code, testsupport::readFile(output)};
}

// The demo copied to a folder below tmp, without the settings it keeps.
void copyDemo(const testsupport::TempDir& tmp, const std::string& folder)
{
    fs::create_directories(tmp.file(folder));
    fs::copy(QUARNEL_DEMO_TITLE, tmp.file(folder), fs::copy_options::recursive);
    fs::remove(tmp.file(folder + "/Demo.ini"));
}

// A folder to start the program in, beside the title: its host settings
// and the scenes' music, which are the start folder's.
void startFolder(const testsupport::TempDir& tmp, const std::string& folder, const std::string& settings)
{
    tmp.write(folder + "/Quarnel.ini", "[MAIN]\r\nTITLE=Quarnel demo\r\n" + settings);
    fs::copy_file(std::string(QUARNEL_DEMO_TITLE) + "/tune.wav", tmp.file(folder + "/tune.wav"),
                  fs::copy_options::overwrite_existing);
}

class TitleFolderTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        copyDemo(tmp, "plain");
        const Played plain = play(PROGRAM, {"-nogfx"}, tmp.file("plain"), tmp.file("said.txt"));
        ASSERT_EQ(plain.code, 0) << plain.said;
        ASSERT_EQ(plain.said, "");
        results = tmp.read("plain/Demo.ini");
        ASSERT_NE(results.find("SHELF=NOVEL,1"), std::string::npos) << results;
        copyDemo(tmp, GetParam());
    }
    // Plays from the start folder and checks that the settings file it
    // names holds what the plain folder's does and that nothing was said.
    void playsAsFromAPlainFolder(const char* how, const std::string& start, const std::vector<std::string>& arguments,
                                 const std::string& settingsFile)
    {
        SCOPED_TRACE(how);
        fs::remove(tmp.file(settingsFile));
        const Played run = play(PROGRAM, arguments, tmp.file(start), tmp.file("said.txt"));
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.said, "");
        EXPECT_EQ(testsupport::readFile(tmp.file(settingsFile)), results);
    }

    testsupport::TempDir tmp;
    std::string results;
};

TEST_P(TitleFolderTest, PlaysAsFromAPlainFolderHoweverItIsStarted)
{
    const std::string title = GetParam();
    playsAsFromAPlainFolder("started in it", title, {"-nogfx"}, title + "/Demo.ini");

    startFolder(tmp, "start", "INI=Demo.ini\r\n");
    playsAsFromAPlainFolder("-path from a plain folder", "start", {"-nogfx", "-path", tmp.file(title)},
                            "start/Demo.ini");
    // Both folders behind drives of their own, the title reached above the
    // start folder's.
    startFolder(tmp, "Старт", "INI=Demo.ini\r\n");
    playsAsFromAPlainFolder("-path from such a folder, through \"..\"", "Старт", {"-nogfx", "-path", "../" + title},
                            "Старт/Demo.ini");
    playsAsFromAPlainFolder("-path to a plain folder from such a folder, through \"..\"", "Старт",
                            {"-nogfx", "-path", "../plain"}, "Старт/Demo.ini");
    startFolder(tmp, "start", "INI=Demo.ini\r\nSUBDIR=../" + title + "\r\n");
    playsAsFromAPlainFolder("SUBDIR", "start", {"-nogfx"}, "start/Demo.ini");

    fs::create_directories(tmp.file("Сохранения"));
    fs::remove(tmp.file(title + "/Demo.ini"));
    tmp.write(title + "/Quarnel.ini", "[MAIN]\r\nINI=" + tmp.file("Сохранения/Demo.ini") + "\r\n");
    playsAsFromAPlainFolder("INI by its full path under such a folder", title, {"-nogfx"}, "Сохранения/Demo.ini");
    EXPECT_FALSE(fs::exists(tmp.file(title + "/Demo.ini")));
    fs::create_directories(tmp.file("saves"));
    startFolder(tmp, "Старт", "INI=../saves/Demo.ini\r\n");
    playsAsFromAPlainFolder("INI through \"..\" above such a start folder", "Старт", {"-nogfx", "-path", "../" + title},
                            "saves/Demo.ini");
    fs::copy_file(tmp.file("plain/Quarnel.ini"), tmp.file(title + "/Quarnel.ini"), fs::copy_options::overwrite_existing);

    const Played snapshot = play(PROGRAM, {"-nogfx", "-2bin"}, tmp.file(title), tmp.file("said.txt"));
    EXPECT_EQ(snapshot.code, 0);
    EXPECT_EQ(snapshot.said, "");
    for (const char* written : {"Rara/application.bin", "Rara/GAME.bin", "Rara/TOUR.bin", "Rara/HALL/HALL.bin"})
        EXPECT_TRUE(fs::exists(tmp.file(title + "/" + written))) << written;
    fs::remove(tmp.file(title + "/Rara/HALL/HALL.cnv"));
    playsAsFromAPlainFolder("from its snapshot", title, {"-nogfx"}, title + "/Demo.ini");
}

INSTANTIATE_TEST_SUITE_P(FoldersOfOtherScripts, TitleFolderTest, ::testing::Values("Игры/демо", "ゲーム", "Ελληνικά"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Cyrillic" : info.index == 1 ? "Japanese" : "Greek");
                         });

// What is said of the title's files names them by their host paths, as
// the player sees them, never through the engine's drive letters; a
// settings file folder given in code page 1250 (a Quarnel.ini made on
// Windows) is read as such.
TEST(TitleFolderMessagesTest, FilesAreNamedByTheirHostPaths)
{
    testsupport::TempDir tmp;
    const std::string title = "Игры/демо";
    copyDemo(tmp, title);
    fs::remove(tmp.file(title + "/tune.wav"));
    fs::remove(tmp.file(title + "/COMMON/CLASSES/BOOK.def"));
    fs::create_directories(tmp.file("Zażółć"));
    // "Zażółć" in code page 1250.
    tmp.write(title + "/Quarnel.ini", "[MAIN]\r\nINI=" + tmp.file("Za\xBF\xF3\xB3\xE6/Demo.ini") + "\r\n");
    const Played run = play(PROGRAM, {"-nogfx"}, tmp.file(title), tmp.file("said.txt"));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.said, "Quarnel: sound \"tune.wav\" not found: " + tmp.file(title + "/tune.wav") +
                            "\nQuarnel: class definition \"BOOK.def\" not found: " +
                            tmp.file(title + "/COMMON/CLASSES/BOOK.def") + "\n");
    EXPECT_NE(tmp.read("Zażółć/Demo.ini").find("[HALL]"), std::string::npos);
}

// A title plays alike wherever it is kept, though in a folder behind a
// drive of its own it is that drive's root: DIR lists its own folder with
// "." and "..", and a picture named through ".." above it, kept beside it
// for titles to share, is found there (one that is missing is named by the
// path it leads to).
TEST(TitleFolderMessagesTest, ATitlePlaysAlikeWhereverItIsKept)
{
    testsupport::TempDir tmp;
    ASSERT_TRUE(imagetest::writeImage(tmp.file("Hall.img"), 30, 20, imagetest::plain(0x001F)));
    for (const std::string kept : {"games", "Игры"}) {
        SCOPED_TRACE(kept);
        const std::string folder = kept + "/demo";
        testsupport::writeTitle(
            tmp, {{folder + "/Rara/application.def", testsupport::oneScene()},
                  {folder + "/Rara/S/S.cnv",
                   "OBJECT=A\nA:TYPE=ARRAY\n"
                   "OBJECT=LISTED\nLISTED:TYPE=INTEGER\nLISTED:TOINI=TRUE\n"
                   "OBJECT=WIDE\nWIDE:TYPE=INTEGER\nWIDE:TOINI=TRUE\n"
                   "OBJECT=HALL\nHALL:TYPE=IMAGE\nHALL:FILENAME=..\\..\\..\\SHARED\\hall.img\n"
                   "OBJECT=GONE\nGONE:TYPE=IMAGE\nGONE:FILENAME=..\\..\\..\\shared\\gone.img\n"
                   "OBJECT=GO\nGO:TYPE=BEHAVIOUR\n"
                   "GO:CODE={A^DIR(\"$\",\"*.*\");LISTED^SET(A^GETSIZE());WIDE^SET(HALL^GETWIDTH());GAME^EXIT();}\n"
                   "OBJECT=S\nS:ONINIT=GO\n"}});
        fs::create_directories(tmp.file(kept + "/shared"));
        fs::copy_file(tmp.file("Hall.img"), tmp.file(kept + "/shared/Hall.img"));
        // Started beside it, so that its settings file is not in it.
        fs::create_directories(tmp.file(kept + "/start"));
        const Played run = play(PROGRAM, {"-nogfx", "-path", tmp.file(folder)}, tmp.file(kept + "/start"),
                                tmp.file("said.txt"));
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.said, "Quarnel: picture \"..\\..\\..\\shared\\gone.img\" not found: " +
                                tmp.file(kept + "/shared/gone.img") + "\n");
        // ".", ".." and "Rara".
        const std::string settings = tmp.read(kept + "/start/Quarnel.ini");
        EXPECT_NE(settings.find("LISTED=3"), std::string::npos) << settings;
        EXPECT_NE(settings.find("WIDE=30"), std::string::npos) << settings;
    }
}

// The settings file INI names is the one the title's settings go to and
// are read back from, two runs in a row: one whose own name has Polish
// letters, given in UTF-8 or in code page 1250 (named in UTF-8 on disk),
// and one in the engine's own form, a full name with its drive or one from
// the root of the start folder's drive (the start folder's own drive where
// it stands behind one), which is written where it names.
TEST(SettingsFileNameTest, TheFileININamesHoldsTheSettings)
{
    testsupport::TempDir tmp;
    std::string engineTmp = tmp.path();
    std::replace(engineTmp.begin(), engineTmp.end(), '/', '\\');
    const struct {
        const char* how;
        std::string start, ini, file;
    } cases[] = {
        {"Polish letters in UTF-8", "plain", "Zapis_g\xC4\x99si.ini", "plain/Zapis_g\xC4\x99si.ini"},
        {"Polish letters in code page 1250", "plain2", "Zapis_g\xEAsi.ini", "plain2/Zapis_g\xC4\x99si.ini"},
        {"with its drive, from such a folder", "Старт", "C:" + engineTmp + "\\saves\\Game.ini", "saves/Game.ini"},
        {"from the root of the drive of such a folder", "Старт2", "\\saves\\Game.ini", "Старт2/saves/Game.ini"},
    };
    fs::create_directories(tmp.file("saves"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        fs::create_directories(tmp.file(c.start + "/saves"));
        testsupport::writeTitle(tmp, {{c.start + "/Quarnel.ini", "[MAIN]\nINI=" + c.ini + "\n"},
                                      {c.start + "/Rara/application.def", testsupport::oneScene()},
                                      {c.start + "/Rara/S/S.cnv", "OBJECT=N\nN:TYPE=INTEGER\nN:VALUE=0\nN:TOINI=TRUE\n"
                                                                  "OBJECT=GO\nGO:TYPE=BEHAVIOUR\n"
                                                                  "GO:CODE={N^INC();GAME^EXIT();}\nOBJECT=S\nS:ONINIT=GO\n"}});
        for (int round = 0; round < 2; ++round) {
            const Played run = play(PROGRAM, {"-nogfx"}, tmp.file(c.start), tmp.file("said.txt"));
            EXPECT_EQ(run.code, 0);
            EXPECT_EQ(run.said, "");
        }
        EXPECT_NE(testsupport::readFile(tmp.file(c.file)).find("N=2"), std::string::npos) << c.file;
    }
}

// The program kept in such a folder finds the plug-ins beside it, also
// beside a folder whose name differs only in letters code page 1250 lacks.
TEST(TitleFolderMessagesTest, APluginBesideAProgramInSuchAFolderIsLoaded)
{
    testsupport::TempDir tmp;
    const std::string bin = tmp.file("Программы/bin");
    fs::create_directories(bin);
    fs::create_directories(tmp.file("Программа/bin"));
    for (const char* file : {"Quarnel", "Quarnel-host", "libQuarnelDLL.so", "World.so"})
        fs::copy_file(BIN + "/" + file, bin + "/" + file);
    testsupport::writeTitle(tmp, {{"ゲーム/Rara/application.def", testsupport::oneScene() + "S:DLLS=World.dll\n"},
                                  {"ゲーム/Rara/S/S.cnv", "OBJECT=W\nW:TYPE=WORLD\n"
                                                          "OBJECT=N\nN:TYPE=INTEGER\nN:VALUE=0\nN:TOINI=TRUE\n"
                                                          "OBJECT=GO\nGO:TYPE=BEHAVIOUR\n"
                                                          "GO:CODE={N^SET(1);GAME^EXIT();}\nOBJECT=S\nS:ONINIT=GO\n"}});
    const Played run = play(bin + "/Quarnel", {"-nogfx"}, tmp.file("ゲーム"), tmp.file("said.txt"));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.said, "");
    EXPECT_NE(tmp.read("ゲーム/Quarnel.ini").find("N=1"), std::string::npos);
}

} // namespace
