// Texts a title builds piece by piece, played by the program itself: a
// STRING emptied and filled again by ADD, an ARRAY's SAVEINI, and a
// definition line joined from many lines ending in "/". Each comes out
// whole, as the title built it.
#include "net/NetTitle.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Plays a title whose scene S is defined by `scene` and whose behaviour GO
// runs `code` at ONINIT, then ends; the values of keys in the settings
// file after.
std::vector<std::string> play(const std::string& scene, const std::string& code, std::vector<std::string> keys)
{
    testsupport::TempDir tmp;
    testsupport::writeTitle(tmp, {{"Rara/application.def", testsupport::oneScene()},
                                  {"Rara/S/S.cnv", scene + "OBJECT=GO\nGO:TYPE=BEHAVIOUR\nGO:CODE={" + code +
                                                       "GAME^EXIT();}\nOBJECT=S\nS:ONINIT=GO\n"}});
    testsupport::ChildProgram host(QUARNEL_HOST_PROGRAM, {"-path", tmp.path(), "-nogfx"}, tmp.path(),
                                   tmp.file("said.txt"));
    EXPECT_EQ(host.waitStatus(testsupport::PATIENCE_MS), 0) << tmp.read("said.txt");
    EXPECT_EQ(tmp.read("said.txt"), "");
    for (std::string& key : keys)
        key = nettest::iniValue(tmp.file("Quarnel.ini"), "S", key);
    return keys;
}

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(BuildingTextsTest, AStringEmptiedAndFilledAgainByAddHoldsWhatWasAdded)
{
    const std::string piece(40, 'p');
    const std::vector<std::string> values =
        play("OBJECT=P\nP:TYPE=STRING\nP:VALUE=" + piece +
                 "\nOBJECT=T\nT:TYPE=STRING\n"
                 "OBJECT=R\nR:TYPE=STRING\nR:TOINI=TRUE\nOBJECT=U\nU:TYPE=STRING\nU:TOINI=TRUE\n",
             "@LOOP({T^SET(\"\");@LOOP({T^ADD(P);},0,640,1);},0,30,1);R^SET(T);T^SET(\"\");"
             "@LOOP({U^SET(T^ADD(\"ab\"));},0,1000,1);", {"R", "U"});
    EXPECT_EQ(values[0], repeated(piece, 640));
    EXPECT_EQ(values[1], repeated("ab", 1000));
}

TEST(BuildingTextsTest, SaveINIWritesEveryElement)
{
    const std::vector<std::string> values =
        play("OBJECT=A\nA:TYPE=ARRAY\n", "@LOOP({A^ADD(_I_);},0,20000,1);A^ADD(\"last\");A^SAVEINI();", {"A"});
    std::string expected;
    for (int i = 0; i < 20000; ++i)
        expected += std::to_string(i) + ",";
    EXPECT_EQ(values[0], expected + "last");
}

// Each line's tabs are dropped and the "/" that joins it to the next.
TEST(BuildingTextsTest, ADefinitionLineOfManyContinuationLinesIsReadWhole)
{
    const int Pieces = 100000;
    const std::vector<std::string> values = play("OBJECT=C\nC:TYPE=STRING\nC:VALUE=" + repeated("a\tb/\r\n", Pieces) +
                                                     "end\r\nOBJECT=R\nR:TYPE=STRING\nR:TOINI=TRUE\n",
                                                 "R^SET(C);", {"R"});
    EXPECT_EQ(values[0], repeated("ab", Pieces) + "end");
}

} // namespace
