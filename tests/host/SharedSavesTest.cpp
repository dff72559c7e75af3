// Two copies of one title, a server and its client played from one
// folder, each saving the same three files every frame and loading each
// back at once: whatever either loads is one of the saves, whole, though
// the other copy is writing the file meanwhile; neither says a thing, and
// no temporary is left beside the files.
#include "TwoCopies.h"
#include "objects/ImageFiles.h"
#include "support/ChildProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every file below a folder by its path from there, but the settings file
// and its lock, which both copies share.
std::set<std::string> filesBelow(const std::string& folder)
{
    return testsupport::filesBelow(folder, {"Quarnel.ini", "Quarnel.ini.lock"});
}

// A load that was not whole leaves "<role>-<kind>.bad" in the scene's
// folder, an array of the round and what the load gave; each copy has its
// own.
std::string tellBad(const std::string& kind)
{
    return "{BAD^ADD(ROUNDS);BAD^ADD(GOT);BADNAME^SET(ROLE);BADNAME^ADD(\"-" + kind +
           ".bad\");BAD^SAVE(BADNAME);}";
}

TEST(SharedSavesTest, TwoCopiesSavingOneFileEachFrameLoadEverySaveWhole)
{
    testsupport::TempDir tmp;
    const std::string folder = tmp.file("title");
    // An array of 64 texts of 16,384 characters (1 MiB), an 800x600
    // picture (960,040 bytes) and a database of 40 rows whose last field
    // tells a whole last row from a cut one: a row read without it takes
    // the model's "cut".
    const std::string prepare =
        "CNVLOADER^LOAD(\"objects.cnv\");PAD^ADD(PAD);PAD^ADD(PAD);PAD^ADD(PAD);PAD^ADD(PAD);"
        "@WHILE(K,\"<\",64,{A^ADD(PAD);K^INC();});K^SET(0);"
        "P^SETFIELD(\"NAME\",\"row\");P^SETFIELD(\"MARK\",\"end\");"
        "@WHILE(K,\"<\",40,{P^SETFIELD(\"N\",K);DB^ADD(\"P\");K^INC();});P^SETFIELD(\"MARK\",\"cut\");";
    // Each load into an emptied object, so that one that reads nothing
    // shows.
    const std::string round =
        "A^SAVE(\"save.arr\");B^REMOVEALL();B^LOAD(\"save.arr\");GOT^SET(B^GETSIZE());LAST^SET(\"none\");"
        "@IF(GOT,\"_\",64,{LAST^SET(B^GET(63));},\"\");@IF(LAST,\"!_\",PAD," +
        tellBad("array") +
        ",\"\");"
        "C^SAVE(\"save.img\");I^LOAD(\"save.img\");GOT^SET(I^GETWIDTH());GOT^MUL(10000);GOT^ADD(I^GETHEIGHT());"
        "@IF(GOT,\"!_\",8000600," +
        tellBad("picture") +
        ",\"\");"
        "DB^SAVE(\"save.db\");DB2^REMOVEALL();DB2^LOAD(\"save.db\");GOT^SET(DB2^GETROWSNO());LAST^SET(\"none\");"
        "@IF(GOT,\"_\",40,{DB2^SELECT(39);LAST^SET(DB2_CURSOR^GETFIELD(\"MARK\"));},\"\");@IF(LAST,\"!_\",\"end\"," +
        tellBad("database") + ",\"\");";
    testsupport::writeTitle(
        tmp, {{"title/Rara/application.def", testsupport::oneScene()},
              {"title/Rara/S/S.cnv",
               "OBJECT=PAD\nPAD:TYPE=STRING\nPAD:VALUE=" + std::string(1024, 'p') +
                   "\nOBJECT=K\nK:TYPE=INTEGER\nK:VALUE=0\n"
                   "OBJECT=GOT\nGOT:TYPE=INTEGER\nGOT:VALUE=0\n"
                   "OBJECT=LAST\nLAST:TYPE=STRING\nLAST:VALUE=none\n"
                   "OBJECT=BADNAME\nBADNAME:TYPE=STRING\nBADNAME:VALUE=none\n"
                   "OBJECT=BAD\nBAD:TYPE=ARRAY\nOBJECT=A\nA:TYPE=ARRAY\nOBJECT=B\nB:TYPE=ARRAY\n" +
                   twocopies::pairedScene(prepare, round, 200)},
              {"title/Rara/S/objects.cnv",
               "OBJECT=P\nP:TYPE=STRUCT\nP:FIELDS=NAME<STRING>,N<INTEGER>,MARK<STRING>\n"
                   "OBJECT=DB\nDB:TYPE=DATABASE\nDB:MODEL=P\nOBJECT=DB2\nDB2:TYPE=DATABASE\nDB2:MODEL=P\n"
                   "OBJECT=C\nC:TYPE=CANVAS\nC:WIDTH=800\nC:HEIGHT=600\n"
                   "OBJECT=I\nI:TYPE=IMAGE\nI:FILENAME=start.img\n"}});
    ASSERT_TRUE(imagetest::writeImage(folder + "/Rara/S/start.img", 8, 8, imagetest::plain(0x1234)));
    twocopies::addNetworkObjects(folder);
    std::set<std::string> expected = filesBelow(folder);

    twocopies::Pair pair;
    twocopies::start(folder, tmp.path(), &pair);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(pair.server->wait(testsupport::PATIENCE_MS), 0) << testsupport::readFile(pair.serverOutput);
    EXPECT_EQ(pair.client->wait(testsupport::PATIENCE_MS), 0) << testsupport::readFile(pair.clientOutput);
    EXPECT_EQ(testsupport::readFile(pair.serverOutput), "");
    EXPECT_EQ(testsupport::readFile(pair.clientOutput), "");
    // No "<role>-<kind>.bad", and no temporary.
    for (const char* saved : {"save.arr", "save.img", "save.db", "server.up"})
        expected.insert(std::string("Rara/S/") + saved);
    EXPECT_EQ(filesBelow(folder), expected);
}

} // namespace
