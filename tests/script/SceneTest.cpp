/*
 * Runs scenes through a test application and a fixture that record events as text steps: plug-ins
 * created, resolving and released, the screen unit initialised and done, and behaviour runs. Each
 * test compares these with steps() after entering or leaving a scene, and data files are written
 * into a temporary tree first. The tests cover the order of a visit and its play statistics, an
 * object removed by an earlier init, and binary snapshots written, read and damaged, with their
 * messages. They also cover plug-in binding from the DLLS list, the definition folder on disk or
 * on the medium, default properties and the shared default unit, and lookups, pending switches and
 * event fallback in the scene tree.
 */
#include "SceneSupport.h"
#include "base/File.h"
#include "base/Version.h"

#include <fstream>
#include <memory>

using namespace scripttest;

namespace {

using Steps = std::vector<std::string>;

// Definition text: an OBJECT line starts each object, and NAME:KEY=VALUE lines set its properties.
// COUNT runs OBJINIT on init, and G1 is resolved by the scene's plug-in. ROOM's own record binds
// ONINIT to ROOMINIT and ONDONE to APPDONE, which the application defines.
const char* roomDefinitions = "OBJECT=ROOMINIT\nROOMINIT:TYPE=BEHAVIOUR\n"
                              "OBJECT=OBJINIT\nOBJINIT:TYPE=BEHAVIOUR\n"
                              "OBJECT=COUNT\nCOUNT:TYPE=INTEGER\nCOUNT:VALUE=7\nCOUNT:ONINIT=OBJINIT\n"
                              "OBJECT=NAME\nNAME:TYPE=STRING\nNAME:VALUE=Ann\n"
                              "OBJECT=G1\nG1:TYPE=GADGET\nG1:POWER=5\n"
                              "OBJECT=ROOM\nROOM:ONINIT=ROOMINIT\nROOM:ONDONE=APPDONE\n";

std::string snapshotHeader(int count)
{
    // A snapshot header in the order serialize writes it for a scene: the plug-in list, background
    // and music texts, then the object count, which callers set freely, even to values no file
    // holds.
    return archived([count](CXArchive* a) { *a << CXString("") << CXString("bg") << CXString("") << count; });
}

std::string integerRecord(const char* n, int v)
{
    // One snapshot record: the type id, followed by what the integer's own serialize writes.
    return archived([n, v](CXArchive* a) {
        CMC_Integer i{CXString(n)};
        i.setValue(v);
        *a << MC_INTEGER;
        i.serialize(a);
    });
}

class CMC_SceneTest : public SceneFixture {
protected:
    CMC_Scene* addRoom(TestApp& app)
    {
        // Registers ROOM with its folder, one plug-in, a background and a music file.
        return app.addScene("ROOM", {{"PATH", "\\ROOM"},
                                     {"DLLS", "QuarnelTestPlugin"},
                                     {"BACKGROUND", "room.img"},
                                     {"MUSIC", "room.ogg"}});
    }
    // Reads a per-scene statistic from the settings section ROOM; atoi gives 0 when the key is
    // absent.
    int stat(const char* key) { return std::atoi(settings.get("ROOM", key).c_str()); }
    static int valueOf(CMC_Scene* s, const char* n) { return static_cast<CMC_Integer*>(s->getObject(n))->getValue(); }
};

TEST_F(CMC_SceneTest, EachVisitLoadsRunsTheInitialisersOnceAndLeavesInOrder)
{
    writeData("ROOM/ROOM.cnv", roomDefinitions);
    {
        TestApp app("GAME");
        appBehaviour(&app, "__INIT__");
        appBehaviour(&app, "APPDONE");
        CMC_Scene* room = addRoom(app);

        // Entering: the plug-in is created for the scene and resolves G1, and the unit
        // initialises. Then the object ONINITs run in list order, then the application's __INIT__,
        // and last the scene's own ONINIT.
        app._goto(room, nullptr);
        EXPECT_EQ(steps(), (Steps{"plugin create QuarnelTestPlugin.so ROOM", "plugin resolve QuarnelTestPlugin.so G1",
                                  "unit initialize ROOM default", "run OBJINIT@COUNT", "run __INIT__@ROOM",
                                  "run ROOMINIT@ROOM"}));
        EXPECT_EQ(valueOf(room, "COUNT"), 7);
        EXPECT_EQ(static_cast<CMC_String*>(room->getObject("NAME"))->getValue(), "Ann");
        EXPECT_EQ(room->getObject("G1")->getType(), 10050);
        EXPECT_EQ(room->getObject("ROOM"), room);
        // One shared default unit serves the scene and takes its name and background.
        CMC_ScreenUnit* unit = CMC_Scene::getDefUnit();
        EXPECT_EQ(room->getUnit(), unit);
        EXPECT_EQ(unit->getUnitName(), "ROOM");
        EXPECT_EQ(static_cast<CMC_PlainUnit*>(unit)->getBackgroundFileName(), "room.img");
        EXPECT_EQ(app.getScene(), room);
        EXPECT_TRUE(room->shouldMusicBeStarted());

        // Going to the running scene leaves and enters it again; the music
        // file is the same, so the music plays on.
        clockNow.advance(2500);
        // Naming the running scene only sets a target. domodal then leaves the scene and enters it
        // again. Leaving destroys the plug-in objects, runs ONDONE, releases the plug-in and marks
        // the unit done with "default", where an unload gives "null".
        app._goto(CXString("ROOM"));
        app.domodal();
        EXPECT_EQ(steps(), (Steps{"plugin ~gadget G1 5", "run APPDONE@ROOM", "plugin release QuarnelTestPlugin.so",
                                  "unit done ROOM default", "plugin create QuarnelTestPlugin.so ROOM",
                                  "plugin resolve QuarnelTestPlugin.so G1", "unit initialize ROOM default",
                                  "run OBJINIT@COUNT", "run __INIT__@ROOM", "run ROOMINIT@ROOM"}));
        EXPECT_FALSE(room->shouldMusicBeStarted());
        EXPECT_EQ(app.getHistory()->getSize(), 2);
        // Leaving after the clock advanced 2500 counted one play and a Time of 2.
        EXPECT_EQ(stat("Played"), 1);
        EXPECT_EQ(stat("Time"), 2);

        // Left within the second: a visit, no time.
        clockNow.advance(500);
        app.unload(nullptr);
        EXPECT_EQ(steps(), (Steps{"plugin ~gadget G1 5", "run APPDONE@ROOM", "plugin release QuarnelTestPlugin.so",
                                  "unit done ROOM null", "unit stopMusic"}));
        EXPECT_EQ(unit->getUnitName(), "Default");
        // Unloading empties the scene, drops its plug-in bindings and returns the unit to
        // "Default".
        EXPECT_EQ(room->getElementsNo(), 0);
        EXPECT_EQ(room->getModules(), nullptr);
        EXPECT_EQ(stat("Played"), 2);
        EXPECT_EQ(stat("Time"), 2);
    }
    // Deleting the application leaves every scene once more, untimed.
    EXPECT_EQ(stat("Played"), 2);
    EXPECT_EQ(stat("Time"), 2);
}

// A TEXT whose record names a "VICTIM": its init takes that object out of
// the scene and deletes it.
class Remover : public Thing {
public:
    Remover(CMC_ObjectsContainer* c, CMElement* e) : Thing(c, e), victim(e->getPropertyValue("VICTIM")) {}
    void init() override
    {
        // Removes and deletes the named object before its own init, while the scene is still
        // initialising its list.
        if (CMC_Object* v = scene->getObject(victim)) {
            scene->removeObject(v);
            delete v;
        }
        Thing::init();
    }

private:
    CXString victim;
};

CMC_Object* makeRemoverOrThing(CMC_ObjectsContainer* c, CMElement* e)
{
    return e->isPropertyAvailable("VICTIM") ? new Remover(c, e) : new Thing(c, e);
}

// Entering a scene initialises its objects in list order; one that an
// earlier object's init took out is neither initialised nor reached.
TEST_F(CMC_SceneTest, AnObjectTakenOutByAnEarlierInitIsNotInitialised)
{
    types.add("TEXT", &makeRemoverOrThing);
    writeData("ROOM/ROOM.cnv", "OBJECT=OBJINIT\nOBJINIT:TYPE=BEHAVIOUR\n"
                               "OBJECT=CUT\nCUT:TYPE=TEXT\nCUT:VICTIM=GONE\nCUT:ONINIT=OBJINIT\n"
                               "OBJECT=GONE\nGONE:TYPE=TEXT\nGONE:ONINIT=OBJINIT\n"
                               "OBJECT=KEPT\nKEPT:TYPE=TEXT\nKEPT:ONINIT=OBJINIT\n");
    TestApp app("GAME");
    CMC_Scene* room = app.addScene("ROOM", {{"PATH", "\\ROOM"}});
    lifecycle().clear();
    app._goto(room, nullptr);
    // CUT deletes GONE during its init. So only CUT and KEPT run OBJINIT, and GONE's destructor is
    // the one lifecycle entry.
    EXPECT_EQ(steps(), (Steps{"unit initialize ROOM default", "run OBJINIT@CUT", "run OBJINIT@KEPT"}));
    EXPECT_EQ(lifecycle(), (Steps{"~GONE"}));
    EXPECT_EQ(room->getObject("GONE"), nullptr);
    app.unload(nullptr);
}

TEST_F(CMC_SceneTest, SnapshotHoldsTheObjectsAndRestoresThem)
{
    writeData("ROOM/ROOM.cnv", roomDefinitions);
    TestApp app("GAME");
    appBehaviour(&app, "APPDONE");
    CMC_Scene* room = addRoom(app);
    app._goto(room, nullptr);

    // Changes into the save folder, which the temporary tree holds as hdd/title/Rara.
    ASSERT_EQ(CFile::chDir("H:\\title\\Rara"), 0);
    // Serializing the scene gives its application record and also writes ROOM.bin into the current
    // folder, which stays unchanged.
    std::string appRecord = archived([&](CXArchive* a) { room->serialize(a); });
    EXPECT_EQ(CFile::getCurrentDirectory(), "H:\\title\\Rara\\");
    // The scene and its application are not saved; the rest in list order,
    // each behind its type id.
    std::string expected = archived([&](CXArchive* a) {
        *a << CXString("QuarnelTestPlugin") << CXString("room.img") << CXString("room.ogg") << 5;
        for (const char* n : {"ROOMINIT", "OBJINIT", "COUNT", "NAME", "G1"}) {
            CMC_Object* o = room->getObject(n);
            *a << o->getType();
            o->serialize(a);
        }
    });
    EXPECT_EQ(tmp.read("hdd/title/Rara/ROOM/ROOM.bin"), expected);
    std::string recordStart = archived([](CXArchive* a) { *a << CXString("ROOM"); });
    EXPECT_EQ(appRecord.substr(0, recordStart.size()), recordStart);

    app.unload(nullptr);
    app.drop(room);
    steps();

    // Rebuilds a scene from the application record alone; its objects come from ROOM.bin when it
    // is entered.
    CMC_Scene* snap = app.adopt([&] {
        CMC_Scene* s = new CMC_Scene(nullptr, MC_SCENE);
        EXPECT_EQ(unarchive(appRecord, [s](CXArchive* a) { s->serialize(a); }), 0);
        return s;
    }());
    EXPECT_EQ(snap->getName(), "ROOM");
    EXPECT_EQ(snap->getPath(), "\\ROOM");
    EXPECT_EQ(snap->getObject("ROOM"), snap);
    // A scene restored this way has no version.
    EXPECT_EQ(snap->getVersion(), nullptr);

    // Its plug-in is known only once the file names it.
    app._goto(snap, nullptr);
    // Unlike the first visit, no "plugin resolve" step appears, and no __INIT__ runs, since this
    // application defines only APPDONE.
    EXPECT_EQ(steps(), (Steps{"plugin create QuarnelTestPlugin.so ROOM", "unit initialize ROOM default",
                              "run OBJINIT@COUNT", "run ROOMINIT@ROOM"}));
    EXPECT_EQ(valueOf(snap, "COUNT"), 7);
    EXPECT_EQ(static_cast<CMC_String*>(snap->getObject("NAME"))->getValue(), "Ann");
    EXPECT_EQ(snap->getBackground(), "room.img");
    EXPECT_EQ(snap->getMusicFilename(), "room.ogg");
    app.unload(nullptr);
    EXPECT_EQ(steps(), (Steps{"plugin ~gadget G1 5", "run APPDONE@ROOM", "plugin release QuarnelTestPlugin.so",
                              "unit done ROOM null", "unit stopMusic"}));
    // The scene's own bindings hold on every visit.
    app._goto(snap, nullptr);
    app.unload(nullptr);
    EXPECT_EQ(steps(), (Steps{"plugin create QuarnelTestPlugin.so ROOM", "unit initialize ROOM default",
                              "run OBJINIT@COUNT", "run ROOMINIT@ROOM", "plugin ~gadget G1 5", "run APPDONE@ROOM",
                              "plugin release QuarnelTestPlugin.so", "unit done ROOM null", "unit stopMusic"}));

    // A scene without objects is three empty strings and a zero count.
    std::unique_ptr<CMElement> e(record("EMPTY", {}));
    CMC_Scene empty(nullptr, nullptr, e.get(), MC_SCENE);
    std::string bytes = archived([&](CXArchive* a) { empty.writeSnapshot(a); });
    EXPECT_EQ(bytes, std::string(16, '\0'));
    CMC_Scene reread(nullptr, MC_SCENE);
    EXPECT_EQ(unarchive(bytes, [&](CXArchive* a) { EXPECT_TRUE(reread.readSnapshot(a)); }), 0);
    EXPECT_EQ(reread.getElementsNo(), 1);
}

TEST_F(CMC_SceneTest, DamagedSnapshotKeepsWhatCameBeforeTheDamage)
{
    auto header = snapshotHeader;
    std::string a = integerRecord("A", 1), b = integerRecord("B", 2);
    // A record of type 9999, which, as the messages below say, neither the engine nor the scene's
    // plug-in makes.
    std::string unknown = archived([](CXArchive* ar) { *ar << 9999 << CXString("X"); });
    // Each case reads the snapshot of a container of its own name, said
    // once on standard error when it could not be read to its end.
    struct Case {
        const char* what;
        std::string bytes;
        bool complete;
        std::vector<std::string> objects;
        std::string told;
        int type = MC_SCENE;
    } cases[] = {
        {"whole", header(2) + a + b, true, {"A", "B"}, ""},
        {"unknown type", header(3) + a + unknown + b, false, {"A"},
         "Quarnel: record 2 of 3 (type 9999) of the snapshot of the scene \"C2\" is made by nothing (no engine type, "
         "no plug-in of the scene); it and the records after it are left out\n"},
        {"unknown type in an episode's", header(3) + a + unknown + b, false, {"A"},
         "Quarnel: record 2 of 3 (type 9999) of the snapshot of the episode \"C3\" is made by nothing (no engine "
         "type, no plug-in of the episode); it and the records after it are left out\n",
         MC_EPISODE},
        {"cut inside a record", (header(2) + a + b).substr(0, (header(2) + a + b).size() - 3), false, {"A"},
         "Quarnel: scene snapshot \"C4.bin\" cannot be read to its end; 1 of its 2 objects is left out\n"},
        {"count beyond the file", header(1000000) + a, false, {"A"},
         "Quarnel: scene snapshot \"C5.bin\" cannot be read to its end; 999999 of its 1000000 objects are left out\n"},
        {"negative count", header(-4) + a, false, {},
         "Quarnel: scene snapshot \"C6.bin\" cannot be read to its end; its objects are left out\n"},
        {"cut inside the header", header(2).substr(0, 7), false, {},
         "Quarnel: scene snapshot \"C7.bin\" cannot be read to its end; its objects are left out\n"},
        {"application's cut inside a record", header(2) + a + b.substr(0, 5), false, {"A"},
         "Quarnel: application snapshot \"C8.bin\" cannot be read to its end; 1 of its 2 objects is left out\n",
         MC_APPLICATION},
    };
    // Worked: a count of 1000000 with one readable record leaves 999999 out. A negative count, or
    // a header cut at 7 bytes, keeps no object. Cutting 3 bytes off the end breaks record B and
    // keeps A. An unknown type stops reading there, so the B after it is lost.
    int n = 0;
    for (const Case& c : cases) {
        CMC_Scene scene(nullptr, c.type);
        // Containers are named C1, C2 and so on in case order, which the expected messages use.
        scene.setName(CXString(("C" + std::to_string(++n)).c_str()));
        bool complete = false;
        testing::internal::CaptureStderr();
        // Read twice, as a scene entered again: said the first time only.
        for (int twice = 0; twice < 2; ++twice)
            unarchive(c.bytes, [&](CXArchive* ar) { complete = scene.readSnapshot(ar); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told) << c.what;
        EXPECT_EQ(complete, c.complete) << c.what;
        std::vector<std::string> made;
        // Lists every object except the container itself, which getObject also returns.
        for (int i = 0; CMC_Object* o = scene.getObject(i); ++i)
            if (o != &scene)
                made.push_back(o->getName().c_str());
        EXPECT_EQ(made, c.objects) << c.what;
    }
    bool reported = false;
    // The unknown record is also reported to the debug log.
    for (const std::string& l : debug.lines)
        reported = reported || l.find("(type 9999) cannot be read") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(CMC_SceneTest, PluginsAreBoundInListOrderAndReleasedAfterTheObjects)
{
    // Two copies of the test plug-in under other names beside the program.
    testsupport::makeDirs(tmp.file("bin"));
    // Copies the test plug-in twice beside the program, so DLLS names can find it under new names.
    std::string library = testsupport::readFile(QUARNEL_TEST_PLUGIN);
    testsupport::writeFile(tmp.file("bin/Gadgets.so"), library);
    testsupport::writeFile(tmp.file("bin/Widgets.so"), library);
    CWindowPaths::setExePath(platform::toEnginePath(tmp.file("bin")).c_str());
    writeData("ROOM/ROOM.cnv", "OBJECT=G1\nG1:TYPE=GADGET\n");

    TestApp app("GAME");
    // "Widgets.dll" loads Widgets.so, while NoSuch and ..\Gadgets load nothing. G1 is resolved by
    // Gadgets, the first in the list.
    CMC_Scene* room = app.addScene("ROOM", {{"PATH", "\\ROOM"}, {"DLLS", "Gadgets,Widgets.dll,NoSuch,..\\Gadgets"}});
    app._goto(room, nullptr);
    EXPECT_EQ(steps(), (Steps{"plugin create Gadgets.so ROOM", "plugin create Widgets.so ROOM",
                              "plugin resolve Gadgets.so G1", "unit initialize ROOM default"}));
    ASSERT_NE(room->getModules(), nullptr);
    // One binding a name, those that load nothing included.
    EXPECT_EQ(room->getModules()->getSize(), 4);
    app.unload(nullptr);
    // Leaving destroys G1 (POWER unset, logged as 0) before releasing the plug-ins in list order.
    EXPECT_EQ(steps(), (Steps{"plugin ~gadget G1 0", "plugin release Gadgets.so", "plugin release Widgets.so",
                              "unit done ROOM null", "unit stopMusic"}));

    // Without "DLLS" nothing is bound and nobody makes plug-in types.
    CMC_Scene* plain = app.addScene("PLAIN", {});
    app._goto(plain, nullptr);
    EXPECT_EQ(plain->getModules(), nullptr);
    std::unique_ptr<CMElement> gadget(record("G2", {{"TYPE", "GADGET"}}));
    EXPECT_EQ(plain->resolveEx(gadget.get()), nullptr);
}

TEST_F(CMC_SceneTest, FolderOnDiskElseOnTheMedium)
{
    // The definition file only on the medium.
    writeData("AWAY/AWAY.cnv", "OBJECT=N\nN:TYPE=INTEGER\nN:VALUE=3\n", true);
    // The disk folder exists but is empty, so the definition on the medium is loaded, and the
    // current folder ends up there.
    testsupport::makeDirs(tmp.file("hdd/title/Rara/AWAY"));
    TestApp app("GAME");
    CMC_Scene* away = app.addScene("AWAY", {{"PATH", "AWAY"}});
    app._goto(away, nullptr);
    EXPECT_EQ(valueOf(away, "N"), 3);
    EXPECT_EQ(CFile::getCurrentDirectory(), "M:\\Rara\\AWAY\\");

    // A scene restored from a snapshot looks for its own ".bin", which a
    // title installed from snapshots has on the disk alone.
    tmp.write("hdd/title/Rara/HERE/HERE.bin", snapshotHeader(1) + integerRecord("N", 4));
    CMC_Scene* here = new CMC_Scene(nullptr, MC_SCENE);
    // A hand-made application record naming HERE, read into a new scene that the application
    // adopts.
    std::string appRecord = archived([](CXArchive* a) { *a << CXString("HERE") << 0 << CXString("HERE"); });
    unarchive(appRecord, [here](CXArchive* a) { here->serialize(a); });
    app.adopt(here);
    app._goto(here, away);
    // N is 4, taken from HERE.bin on the disk.
    EXPECT_EQ(valueOf(here, "N"), 4);
    EXPECT_EQ(app.getCurrentScene(), here);
}

TEST_F(CMC_SceneTest, PropertiesDefaultUnitAndEvents)
{
    std::unique_ptr<CMElement> bare(record("BARE", {}));
    std::unique_ptr<CMElement> full(record("FULL", {{"DEAMON", "TRUE"}, {"VERSION", "1.2.3"}, {"DESCRIPTION", "d"}}));
    // The first scene made creates the shared default unit, and later scenes reuse it.
    CMC_Scene a(nullptr, nullptr, bare.get(), MC_SCENE);
    CMC_ScreenUnit* unit = CMC_Scene::getDefUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getUnitName(), "Default");
    CMC_Scene b(nullptr, nullptr, full.get(), MC_SCENE);
    EXPECT_EQ(CMC_Scene::getDefUnit(), unit);
    EXPECT_FALSE(a.isDeamon());
    ASSERT_NE(a.getVersion(), nullptr);
    // Without VERSION a version still exists, with major 0; "1.2.3" gives minor 2.
    EXPECT_EQ(a.getVersion()->getMajor(), 0);
    EXPECT_TRUE(b.isDeamon());
    EXPECT_EQ(b.getVersion()->getMinor(), 2);
    EXPECT_EQ(b.getDesc(), "d");
    EXPECT_FALSE(a.isBinary());
    EXPECT_EQ(a.getObject("BARE"), &a);

    // After doneDefUnit frees the unit, the next scene made creates one again. A scene made
    // without a record is binary.
    CMC_Scene::doneDefUnit();
    EXPECT_EQ(CMC_Scene::getDefUnit(), nullptr);
    CMC_Scene c(nullptr, MC_SCENE);
    EXPECT_NE(CMC_Scene::getDefUnit(), nullptr);
    EXPECT_TRUE(c.isBinary());

    // Each call returns a new event-name array with equal contents, which the caller frees with
    // freeEventList.
    CXString** first = a.getBehavioursList();
    CXString** second = a.getBehavioursList();
    EXPECT_NE(first, second);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(first[i] == nullptr, second[i] == nullptr);
        if (first[i]) {
            EXPECT_EQ(*first[i], *second[i]);
        }
    }
    EXPECT_EQ(*first[CMC_Scene::EVENT_ONUPGRADED], "ONUPGRADED");
    CMC_Object::freeEventList(first);
    CMC_Object::freeEventList(second);

    // A scene does not own its children.
    CMC_Scene* parent = new CMC_Scene(nullptr, nullptr, bare.get(), MC_SCENE);
    parent->getSubScenes()->add(&c);
    EXPECT_EQ(parent->getSubId(&c), 0);
    EXPECT_EQ(parent->getSubId(&a), -1);
    delete parent;
    EXPECT_EQ(c.getSubScenes()->getSize(), 0);
}

TEST_F(CMC_SceneTest, TreeLookupsSwitchesAndEventFallback)
{
    writeData("FIRST.cnv", "OBJECT=FIRST\nFIRST:ONRESTART=RESTARTED\n");
    TestApp app("GAME");
    CMC_Scene* first = app.addScene("FIRST", {});
    TestApp* episode = new TestApp("EP", MC_EPISODE);
    app.adopt(episode);
    CMC_Scene* deep = episode->addScene("DEEP", {});
    appBehaviour(&app, "__ONACTIVATE__");
    appBehaviour(&app, "RESTARTED");

    // getScene searches descendants at any depth and also matches the application's own name; find
    // sees only direct children.
    EXPECT_EQ(app.getScene(CXString("DEEP")), deep);
    EXPECT_EQ(app.find(CXString("DEEP")), nullptr);
    EXPECT_EQ(app.find(CXString("EP")), episode);
    EXPECT_EQ(app.getScene(CXString("GAME")), &app);
    // The application is found from any depth.
    EXPECT_EQ(first->getMCApplication(), &app);
    EXPECT_EQ(deep->getMCApplication(), &app);
    EXPECT_EQ(app.getMCApplication(), &app);

    // A pending target switches on the next frame step; a name that is no
    // child clears it.
    app._goto(CXString("EP"));
    // Only the last pending name counts: NOSUCH clears the EP target, so domodal switches to no
    // scene.
    app._goto(CXString("NOSUCH"));
    app.domodal();
    EXPECT_EQ(app.getCurrentScene(), nullptr);
    app._goto(CXString("EP"));
    app.domodal();
    EXPECT_EQ(app.getCurrentScene(), episode);

    // Restart: the first child becomes the target.
    app.restart();
    app.domodal();
    EXPECT_EQ(app.getCurrentScene(), first);
    steps();

    // On a scene without children only "ONRESTART" is raised; an event
    // without a binding runs "__<event>__" when there is one.
    first->restart();
    // ONACTIVATE has no binding on FIRST, so the application's __ONACTIVATE__ runs and onSignal
    // gives true. ONDEACTIVATE has neither a binding nor a fallback and gives false.
    EXPECT_TRUE(first->onSignal(CXString("ONACTIVATE")));
    EXPECT_FALSE(first->onSignal(CXString("ONDEACTIVATE")));
    EXPECT_EQ(steps(), (Steps{"run RESTARTED@FIRST", "run __ONACTIVATE__@FIRST"}));
    EXPECT_EQ(app.getCurrentScene(), first);
}

} // namespace
