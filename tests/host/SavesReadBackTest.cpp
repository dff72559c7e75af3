// What a title saves comes back as it was at its next run, each run the
// program itself: a settings value and a database field longer than any
// line buffer, and database rows with empty texts first, in the middle and
// last; an empty database saved and loaded back stays empty.
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace {

// An array file of STRING elements, for texts no statement could hold.
std::string arrayOf(std::initializer_list<std::string> texts)
{
    auto le32 = [](size_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string bytes = le32(texts.size());
    for (const std::string& t : texts)
        bytes += le32(2) + le32(t.size()) + t;
    return bytes;
}

// A text of `n` characters that no cut or split leaves the same.
std::string longText(size_t n)
{
    std::string text;
    for (size_t i = 0; text.size() < n; ++i)
        text += std::to_string(i) + ",";
    text.resize(n);
    return text;
}

// Plays the scene S of `objects`, which end with the behaviour GO run at
// its start, with the program; it says nothing and ends well.
void play(const testsupport::TempDir& tmp, const std::string& objects)
{
    testsupport::writeTitle(tmp, {{"Rara/application.def", testsupport::oneScene()},
                                  {"Rara/S/S.cnv", objects + "OBJECT=S\nS:ONINIT=GO\n"}});
    std::remove(tmp.file("said.txt").c_str());
    testsupport::ChildProgram host(QUARNEL_HOST_PROGRAM, {"-path", tmp.path(), "-nogfx"}, tmp.path(),
                                   tmp.file("said.txt"));
    ASSERT_GT(host.id(), 0);
    EXPECT_EQ(host.wait(testsupport::PATIENCE_MS), 0);
    EXPECT_EQ(tmp.read("said.txt"), "");
}

std::string behaviour(const std::string& code) { return "OBJECT=GO\nGO:TYPE=BEHAVIOUR\nGO:CODE={" + code + "}\n"; }

TEST(SavesReadBackTest, ASettingsValueOfAnyLengthComesBackWhole)
{
    testsupport::TempDir tmp;
    const std::string value = longText(400000);
    tmp.write("Rara/S/long.arr", arrayOf({value}));
    const std::string kept = "OBJECT=V\nV:TYPE=STRING\nV:TOINI=TRUE\n";
    play(tmp, kept + "OBJECT=A\nA:TYPE=ARRAY\n" + behaviour("A^LOAD(\"long.arr\");V^SET(A^GET(0));GAME^EXIT();"));
    ASSERT_NE(tmp.read("Quarnel.ini").find("\r\nV=" + value + "\r\n"), std::string::npos);

    // The next run reads it and writes it under another key.
    play(tmp, kept + "OBJECT=W\nW:TYPE=STRING\nW:TOINI=TRUE\n" + behaviour("W^SET(V);GAME^EXIT();"));
    const std::string file = tmp.read("Quarnel.ini");
    EXPECT_NE(file.find("\r\nV=" + value + "\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\nW=" + value + "\r\n"), std::string::npos);
}

TEST(SavesReadBackTest, DatabaseRowsLoadAsTheyWereSaved)
{
    testsupport::TempDir tmp;
    const std::string wide = longText(10240), wider = longText(40001);
    tmp.write("Rara/S/long.arr", arrayOf({wide, wider}));
    const std::string table = "OBJECT=P\nP:TYPE=STRUCT\nP:FIELDS=NAME<STRING>,NICK<STRING>,SCORE<INTEGER>,"
                              "RATIO<DOUBLE>,NOTE<STRING>\nOBJECT=DB\nDB:TYPE=DATABASE\nDB:MODEL=P\n"
                              "OBJECT=A\nA:TYPE=ARRAY\n";
    play(tmp, table + behaviour("A^LOAD(\"long.arr\");"
                                "P^SET(\"\",\"Ace\",7,2.5,\"a\");DB^ADD(P);"
                                "P^SET(\"Bob\",\"\",3,1,\"b\");DB^ADD(P);"
                                "P^SET(\"Cid\",\"C\",5,0.5,\"\");DB^ADD(P);"
                                "P^SET(\"Dee\",A^GET(0),1,1,\"d\");DB^ADD(P);"
                                "P^SET(\"Eve\",\"E\",2,2,A^GET(1));DB^ADD(P);"
                                "DB^SAVE(\"rows.txt\");GAME^EXIT();"));
    const std::string saved = tmp.read("Rara/S/rows.txt");
    ASSERT_EQ(saved, "|Ace|7|2.50000|a\r\nBob||3|1.00000|b\r\nCid|C|5|0.50000|\r\nDee|" + wide +
                         "|1|1.00000|d\r\nEve|E|2|2.00000|" + wider + "\r\n");

    // The next run loads them into an empty database, its model holding
    // other values, and saves what it loaded.
    play(tmp, table + behaviour("P^SET(\"m\",\"m\",99,9.5,\"m\");DB^LOAD(\"rows.txt\");"
                                "DB^SAVE(\"back.txt\");GAME^EXIT();"));
    EXPECT_EQ(tmp.read("Rara/S/back.txt"), saved);
}

// A database without rows saves an empty file over the rows it held, and
// that file loads back no row: the next run's database stays empty.
TEST(SavesReadBackTest, AnEmptyDatabaseSavesNoLineAndLoadsBackNoRow)
{
    testsupport::TempDir tmp;
    tmp.write("Rara/S/rows.txt", "Ann|12\r\n");
    const std::string table = "OBJECT=P\nP:TYPE=STRUCT\nP:FIELDS=NAME<STRING>,SCORE<INTEGER>\n"
                              "OBJECT=DB\nDB:TYPE=DATABASE\nDB:MODEL=P\n"
                              "OBJECT=ROWS\nROWS:TYPE=INTEGER\nROWS:VALUE=-1\nROWS:TOINI=TRUE\n";
    play(tmp, table + behaviour("DB^SAVE(\"rows.txt\");GAME^EXIT();"));
    EXPECT_EQ(tmp.read("Rara/S/rows.txt"), "");

    play(tmp, table + behaviour("DB^LOAD(\"rows.txt\");ROWS^SET(DB^GETROWSNO());GAME^EXIT();"));
    EXPECT_NE(tmp.read("Quarnel.ini").find("\r\nROWS=0\r\n"), std::string::npos) << tmp.read("Quarnel.ini");
}

} // namespace
