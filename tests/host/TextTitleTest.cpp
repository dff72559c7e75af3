// A title with a TEXT in a FONT played by the host: the text is justified
// into its rectangle, coloured by the scene's script and drawn on the
// screen pixel for pixel, from the definitions and from the scene's
// snapshot alike.
#include "HostTitle.h"
#include "platform/headless/Headless.h"
#include "support/ChildProgram.h"
#include "ui/TextSupport.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using CMC_TextTitle = testsupport::HostTitle;

const int AREA_W = 120, AREA_H = 60;
const uint32_t RED = 0xF800;

// The top left of the screen as last shown.
struct Shown {
    std::vector<uint32_t> pixels;
    static void feed(platform::HeadlessPlatform& platform, uint64_t, void* data)
    {
        Shown* s = static_cast<Shown*>(data);
        const platform::Surface* shown = platform.shownFrame(0);
        if (!shown)
            return;
        s->pixels.clear();
        for (int y = 0; y < AREA_H; ++y)
            for (int x = 0; x < AREA_W; ++x)
                s->pixels.push_back(shown->pixelAt(x, y));
    }
};

// "aa" (9 wide, one line 7 high) at the right and bottom of (0, 0, 100,
// 50) stands at (91, 43); its two letters ink columns 91 to 93 and 95 to
// 97 over rows 44 to 48, in the red the scene's "ONINIT" gave it. The rest
// is the screen's background.
TEST_F(CMC_TextTitle, AJustifiedTextInItsFontFromTheDefinitionsAndFromTheSnapshot)
{
    title({{"Rara/application.def", oneScene()},
           {"Rara/S/S.cnv", onInit("T^SETCOLOR(255,0,0);") +
                                "OBJECT=F\nF:TYPE=FONT\nF:DEF_Blocks_STANDARD_7=standard.fnt\n"
                                "OBJECT=T\nT:TYPE=TEXT\nT:FONT=F\nT:TEXT=aa\nT:RECT=0,0,100,50\n"
                                "T:HJUSTIFY=RIGHT\nT:VJUSTIFY=BOTTOM\nT:TOCANVAS=TRUE\nT:VISIBLE=TRUE\nT:PRIORITY=5\n"
                                "OBJECT=QUIT\nQUIT:TYPE=TIMER\nQUIT:ELAPSE=300\nQUIT:ONTICK={GAME^EXIT();}\n"}});
    texttest::compileBlocks(nullptr, platform::toEnginePath(tmp.file("Rara/S/standard.fnt")),
                            texttest::standardInk(), "STANDARD");
    fromDefinitionsThenSnapshot("Rara/S/S.cnv", [this](bool fromSnapshot) {
        Shown shown;
        testsupport::FeedInUse feed(&Shown::feed, &shown);
        EXPECT_EQ(run("-nogfx -frames 1000"), 0) << "from the snapshot " << fromSnapshot;
        ASSERT_EQ(shown.pixels.size(), size_t(AREA_W * AREA_H)) << "from the snapshot " << fromSnapshot;
        const uint32_t background = shown.pixels[0];
        EXPECT_NE(background, RED);
        int wrong = 0;
        for (int y = 0; y < AREA_H; ++y)
            for (int x = 0; x < AREA_W; ++x) {
                const bool ink = y >= 44 && y <= 48 && ((x >= 91 && x <= 93) || (x >= 95 && x <= 97));
                const uint32_t pixel = shown.pixels[size_t(y * AREA_W + x)];
                if (pixel != (ink ? RED : background) && ++wrong <= 5)
                    ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << pixel << ", from the snapshot "
                                  << fromSnapshot;
            }
        EXPECT_EQ(wrong, 0) << "from the snapshot " << fromSnapshot;
    });
}

// A font file that is missing, damaged or not a plain file (a FIFO, which
// is never waited on) leaves its texts empty and is named once on standard
// error by the program, however often its scene is entered and its font
// asked for, from the definitions and from the scene's snapshot alike.
TEST_F(CMC_TextTitle, AFontFileThatCannotBeUsedIsNamedOnce)
{
    // S is entered three times (R sends the player back), each time with
    // two FONT objects of the one file and a text given each of them.
    const std::string application =
        "OBJECT=GAME\nGAME:TYPE=APPLICATION\nGAME:EPISODES=E\nOBJECT=E\nE:TYPE=EPISODE\nE:SCENES=S,R\n"
        "E:STARTWITH=S\nOBJECT=S\nS:TYPE=SCENE\nS:PATH=\\S\nOBJECT=R\nR:TYPE=SCENE\nR:PATH=\\R\n";
    const std::string scene =
        kept("V") + "OBJECT=F\nF:TYPE=FONT\nF:DEF_Blocks_STANDARD_7=standard.fnt\n"
                    "OBJECT=G\nG:TYPE=FONT\nG:DEF_Blocks_STANDARD_7=standard.fnt\n"
                    "OBJECT=T\nT:TYPE=TEXT\nT:FONT=F\nT:TEXT=aa\nT:RECT=0,0,100,50\nT:TOCANVAS=TRUE\nT:VISIBLE=TRUE\n" +
        onInit("T^SETFONT(\"G\");T^SETFONT(\"F\");V^INC();@IF(\"V'3\",{GAME^EXIT();},{E^GOTO(\"R\");});");
    const std::string font = tmp.file("Rara/S/standard.fnt");
    const struct {
        const char* what;
        const char* problem; // empty: nothing is said
    } cases[] = {
        {"usable", ""},
        {"missing", "not found"},
        {"a FIFO", "cannot be read (Is a FIFO)"},
        {"damaged", "cannot be read: damaged or not a font file"},
    };
    for (const auto& c : cases)
        for (bool fromSnapshot : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromSnapshot ? " from the snapshot" : " from the definitions"));
            for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
                std::filesystem::remove_all(entry.path());
            title({{"Rara/application.def", application},
                   {"Rara/S/S.cnv", scene},
                   {"Rara/R/R.cnv", "OBJECT=BACK\nBACK:TYPE=BEHAVIOUR\nBACK:CODE={E^GOTO(\"S\");}\nOBJECT=R\nR:ONINIT=BACK\n"}});
            texttest::compileBlocks(nullptr, platform::toEnginePath(font), texttest::standardInk(), "STANDARD");
            if (fromSnapshot) {
                ASSERT_EQ(run("-nogfx -2bin"), 0);
                ASSERT_EQ(std::remove(tmp.file("Rara/S/S.cnv").c_str()), 0);
            }
            const std::string what = c.what;
            if (what != "usable") {
                ASSERT_EQ(std::remove(font.c_str()), 0);
            }
            if (what == "a FIFO") {
                ASSERT_EQ(mkfifo(font.c_str(), 0644), 0);
            }
            if (what == "damaged")
                tmp.write("Rara/S/standard.fnt", "FNT");
            const std::string output = tmp.file("output.txt");
            int code;
            {
                testsupport::ChildEnvironment environment({});
                testsupport::ChildProgram host(QUARNEL_HOST_PROGRAM, {"-nogfx", "-frames", "1000"}, tmp.path(),
                                               output);
                code = host.wait(testsupport::PATIENCE_MS);
            }
            EXPECT_EQ(code, 0);
            EXPECT_EQ(testsupport::readFile(output),
                      *c.problem ? "Quarnel: font \"standard.fnt\" " + std::string(c.problem) + ": " + font + "\n"
                                 : std::string());
            EXPECT_EQ(setting("S", "V"), "3");
        }
}

} // namespace
