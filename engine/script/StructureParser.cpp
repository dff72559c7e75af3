/*
 * Builds a title's script world from a definition file. The variable and runner factories are set
 * up before anything is built and released in the destructor. load makes a scene for each SCENE
 * record, then an episode for each EPISODE record, then the application from the last APPLICATION
 * record. This order lets episodes and the application find what they list through getNamed.
 * Scenes and episodes that nothing adopted are then deleted.
 */
#include "script/StructureParser.h"

#include "platform/Debug.h"
#include "script/Application.h"
#include "script/Element.h"
#include "script/ElementsLoader.h"
#include "script/Episode.h"
#include "script/RunnerFactory.h"
#include "script/ScriptApplication.h"
#include "script/VariableFactory.h"

#include <algorithm>
#include <vector>

namespace {
// The cast is unchecked; load adds only scenes, episodes and the application to objects.
CMC_Scene* sceneAt(CXVector* list, int i) { return static_cast<CMC_Scene*>((*list)[i]); }

bool hasType(CMElement* record, const char* type) { return record->getPropertyValue(CXString("TYPE")) == type; }
} // namespace

CMC_StructureParser::CMC_StructureParser(CWindow* w, const CXString& fileName)
    : window(w), application(nullptr), objects(new CXVector(101, 0.75f))
{
    CMC_VariableFactory::initialize();
    CMC_RunnerFactory::initialize();
    load(fileName);
}

CMC_StructureParser::~CMC_StructureParser()
{
    CMC_VariableFactory::done();
    CMC_RunnerFactory::done();
    delete objects;
    objects = nullptr;
}

CMC_Object* CMC_StructureParser::get(const CXString& name)
{
    // A linear search by exact name, so with duplicate names the first object added wins.
    for (int i = 0; i < objects->getSize(); ++i) {
        CMC_Object* o = static_cast<CMC_Object*>((*objects)[i]);
        if (o->getName() == name)
            return o;
    }
    return nullptr;
}

CMC_Object* CMC_StructureParser::getNamed(const CXString& name, CMC_Object* namedBy)
{
    CMC_Object* found = get(name);
    // An empty name returns null without a note, and each missing name with its namer is reported
    // once.
    if (!found && name.IsString()) {
        CXString note = CXString("\"") + name + "\" (named by " + (namedBy ? namedBy->getName() : CXString()) + ")";
        // An episode names its start scene twice (SCENES, STARTWITH).
        if (std::find(missing.begin(), missing.end(), note) != missing.end())
            return nullptr;
        missing.push_back(note);
        platform::OutputDebugString((CXString("No definition of ") + note + "\n").c_str());
    }
    return found;
}

CMC_Application* CMC_StructureParser::load(const CXString& fileName)
{
    CMElements* records = CMElementsLoader::load(window, fileName, &readFailure);
    // When the file cannot be read, the loader fills readFailure and no object is built.
    if (!records)
        return application;
    for (int i = 0; i < records->getSize(); ++i)
        if (hasType(records->getAt(i), "SCENE"))
            objects->add(new CMC_Scene(window, nullptr, records->getAt(i), MC_SCENE));
    for (int i = 0; i < records->getSize(); ++i)
        if (hasType(records->getAt(i), "EPISODE"))
            objects->add(new CMC_Episode(window, this, records->getAt(i)));

    // Two applications would both claim the same episodes and scenes: only
    // the last record is built.
    CMElement* appRecord = nullptr;
    for (int i = 0; i < records->getSize(); ++i)
        if (hasType(records->getAt(i), "APPLICATION")) {
            if (appRecord)
                platform::OutputDebugString(
                    (CXString("Application record ignored: ") + appRecord->getName()).c_str());
            appRecord = records->getAt(i);
        }
    if (appRecord) {
        if (appRecord->getName() == "DEMO")
            appRecord->setName(CXString("GAME"));
        CApplicationWindow* link = CApplicationWindow::of(window);
        CApplication* engineApp = link ? link->GetApplicationInterface() : nullptr;
        // Without an application link on the window, the application gets no command line.
        application = new CMC_Application(window, this, appRecord, engineApp ? engineApp->getCommandLine() : nullptr);
        objects->add(application);
    }
    // This runs after the application is built, so only what it adopted has a parent by now.
    dropUnlisted();
    if (application && application->getUpdateIfc())
        application->createUpdates();
    delete records;
    return application;
}

// Scenes and episodes that no episode and no application took have no
// owner; they go now, with the scenes of such an episode.
void CMC_StructureParser::dropUnlisted()
{
    // Orphans are collected first because removing from objects while scanning it would skip
    // entries.
    std::vector<CMC_Scene*> orphans;
    for (int i = 0; i < objects->getSize(); ++i) {
        CMC_Scene* s = sceneAt(objects, i);
        if (s != application && !s->getParent())
            orphans.push_back(s);
    }
    for (CMC_Scene* orphan : orphans) {
        objects->remove(orphan);
        // An orphan episode's scenes are also taken out of objects before the episode is deleted,
        // so the list keeps none of them.
        CXVector* children = orphan->getSubScenes();
        for (int i = 0; children && i < children->getSize(); ++i)
            objects->remove(sceneAt(children, i));
        delete orphan;
    }
}
