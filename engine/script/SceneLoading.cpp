// Loading a scene's objects from its snapshot or definition file, writing
// the snapshot, and the plug-ins bound for a visit.
#include "script/Scene.h"

#include "base/Archive.h"
#include "base/File.h"
#include "base/FileReport.h"
#include "base/FileStream.h"
#include "base/Folder.h"
#include "base/LoadBounds.h"
#include "base/Path.h"
#include "base/ReplacingFile.h"
#include "base/StringTokenizer.h"
#include "base/WindowPaths.h"
#include "platform/Cp1250.h"
#include "platform/Debug.h"
#include "platform/Drives.h"
#include "platform/FileIO.h"
#include "script/Behaviour.h"
#include "script/Condition.h"
#include "script/DLLExModule.h"
#include "script/Element.h"
#include "script/ElementsLoader.h"
#include "script/Expression.h"
#include "script/SceneSnapshot.h"
#include "script/String.h"
#include "script/Values.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace {
std::map<int, CMC_SnapshotTypes::Restorer>& restorers()
{
    static std::map<int, CMC_SnapshotTypes::Restorer> table;
    return table;
}

std::map<int, CMC_SnapshotTypes::StateIO>& states()
{
    static std::map<int, CMC_SnapshotTypes::StateIO> table;
    return table;
}

// Null clears the entry.
template <class F>
void setEntry(std::map<int, F>& table, int typeId, F f)
{
    if (f)
        table[typeId] = f;
    else
        table.erase(typeId);
}

template <class F>
F entryOf(const std::map<int, F>& table, int typeId)
{
    auto it = table.find(typeId);
    return it == table.end() ? nullptr : it->second;
}

CMC_Object* restoreInteger(CMC_Scene*) { return new CMC_Integer(CXString()); }
CMC_Object* restoreString(CMC_Scene*) { return new CMC_String(CXString()); }
CMC_Object* restoreBool(CMC_Scene*) { return new CMC_Bool(CXString()); }
CMC_Object* restoreDouble(CMC_Scene*) { return new CMC_Double(CXString()); }
CMC_Object* restoreBehaviour(CMC_Scene* scene) { return new CMC_Behaviour(scene); }
CMC_Object* restoreCondition(CMC_Scene* scene) { return new CMC_Condition(scene); }
CMC_Object* restoreComplexCondition(CMC_Scene* scene) { return new CMC_ComplexCondition(scene); }
// An expression's record holds no operands: it comes back empty.
CMC_Object* restoreExpression(CMC_Scene* scene) { return new CMC_Expression(scene, CXString()); }

CMC_RegisterSnapshotType registerInteger(MC_INTEGER, &restoreInteger);
CMC_RegisterSnapshotType registerString(MC_STRING, &restoreString);
CMC_RegisterSnapshotType registerBool(MC_BOOL, &restoreBool);
CMC_RegisterSnapshotType registerDouble(MC_DOUBLE, &restoreDouble);
CMC_RegisterSnapshotType registerBehaviour(MC_BEHAVIOUR, &restoreBehaviour);
CMC_RegisterSnapshotType registerCondition(MC_CONDITION, &restoreCondition);
CMC_RegisterSnapshotType registerComplexCondition(MC_COMPLEXCONDITION, &restoreComplexCondition);
CMC_RegisterSnapshotType registerExpression(MC_EXPRESSION, &restoreExpression);

CMC_DLLExModuleInterface* moduleAt(CXVector* list, int i) { return static_cast<CMC_DLLExModuleInterface*>((*list)[i]); }

CMC_SnapshotFiles* openSet = nullptr;

// The title folder a scene's files are looked for in last, and written to:
// the installation medium's, which is the root's unless the title was
// started elsewhere.
CXString lastTitleFolder()
{
    CXString medium = CWindowPaths::getCDPath();
    return medium.IsString() ? medium : CWindowPaths::getRootPath();
}
} // namespace

void CMC_SnapshotTypes::registerType(int typeId, Restorer restorer) { setEntry(restorers(), typeId, restorer); }

CMC_SnapshotTypes::Restorer CMC_SnapshotTypes::getRestorer(int typeId) { return entryOf(restorers(), typeId); }

void CMC_SnapshotTypes::registerState(int typeId, StateIO io) { setEntry(states(), typeId, io); }

CMC_SnapshotTypes::StateIO CMC_SnapshotTypes::getState(int typeId) { return entryOf(states(), typeId); }

CMC_SnapshotTypes::StateIO CMC_SnapshotTypes::stateOf(CMC_Object* object)
{
    if (!object)
        return nullptr;
    StateIO io = getState(object->getType());
    return io ? io : object->getSnapshotState();
}

CMC_SnapshotFiles::CMC_SnapshotFiles() : previous(openSet) { openSet = this; }

CMC_SnapshotFiles::~CMC_SnapshotFiles()
{
    files.clear();
    if (openSet == this)
        openSet = previous;
}

CMC_SnapshotFiles* CMC_SnapshotFiles::current() { return openSet; }

void CMC_SnapshotFiles::keep(std::unique_ptr<CReplacingFile> file) { files.push_back(std::move(file)); }

void CMC_SnapshotFiles::fail(const CXString& reason)
{
    if (!failed())
        failure = reason.IsString() ? reason : CXString("the snapshot cannot be written");
}

namespace {
// "/games/demo/Rara/S/S.bin" cannot be written (Permission denied)
CXString notDone(const CXString& enginePath, const char* what, int error)
{
    return CXString(("\"" + platform::toHostPath(enginePath.c_str()) + "\" " + what + " (" +
                     platform::fileErrorText(error ? error : EIO) + ")")
                        .c_str());
}
} // namespace

bool CMC_SnapshotFiles::writeFile(CWindow* window, const CXString& enginePath,
                                  const std::function<void(CXArchive*)>& write)
{
    std::unique_ptr<CReplacingFile> file(new CReplacingFile);
    const int mode = CFile::MODE_WRITE | CFile::MODE_UPDATE | CFile::MODE_BINARY;
    bool written = file->Open(window, enginePath, mode) == 0;
    if (written) {
        CXArchive out(file.get(), true);
        write(&out);
        // Finished first: a write that failed leaves its reason there.
        written = file->finish() && out.LastError() == 0;
    }
    CMC_SnapshotFiles* set = current();
    if (written && set) {
        set->keep(std::move(file));
        return true;
    }
    if (written && file->commit())
        return true;
    const CXString reason = notDone(enginePath, written ? "cannot be put in place" : "cannot be written",
                                    file->getError());
    platform::OutputDebugString((CXString("Snapshot file not written: ") + reason).c_str());
    if (set)
        set->fail(reason);
    return false;
}

// Each file put in place keeps the one it replaced until all are: one that
// cannot be put in place takes back those before it.
bool CMC_SnapshotFiles::commit()
{
    size_t placed = 0;
    for (; placed < files.size() && !failed(); ++placed)
        if (!files[placed]->commitKeepingOld()) {
            fail(notDone(files[placed]->getTargetName(), "cannot be put in place", files[placed]->getError()));
            break;
        }
    while (placed > 0) {
        CReplacingFile* file = files[--placed].get();
        if (failed())
            file->restoreOld();
        else
            file->dropOld();
    }
    // The temporaries not put in place go with them.
    files.clear();
    return !failed();
}

bool CMC_SnapshotTypes::isSaved(int typeId)
{
    switch (typeId) {
    case MC_APPLICATION:
    case MC_EPISODE:
    case MC_SCENE:
    case MC_RANDOM:
    case MC_SYSTEM:
    case MC_CNVLOADER:
        return false;
    default:
        return true;
    }
}

bool CMC_Scene::loadCnv()
{
    ownFileFailure = CXString();
    return isBinary() ? loadSnapshotFile() : loadDefinitions();
}

const char* CMC_Scene::kindWord() const
{
    const int type = getType();
    return type == MC_APPLICATION ? "application" : type == MC_EPISODE ? "episode" : "scene";
}

std::string CMC_Scene::ownFileKind(const char* file) const { return std::string(kindWord()) + " " + file; }

void CMC_Scene::ownFileNotOpened(const std::string& kind, const CXString& fileName, const CFileFailure& failure,
                                 const CXString& notFoundAt)
{
    const bool there = !failure.notThere();
    if (getType() != MC_SCENE && !there)
        return;
    CFileReport::notOpened(kind.c_str(), fileName, failure, notFoundAt);
    ownFileUnused(kind, fileName, there ? "cannot be read" : "is missing");
}

void CMC_Scene::ownFileUnused(const std::string& kind, const CXString& fileName, const char* problem)
{
    ownFileFailure =
        CXString(("the " + kind + " \"" + platform::cp1250ToUtf8(fileName.c_str()) + "\" " + problem).c_str());
    if (CMC_SnapshotFiles* files = CMC_SnapshotFiles::current())
        files->fail(ownFileFailure);
}

void CMC_Scene::restoreOwnBindings()
{
    if (snapshotRecord.empty())
        return;
    removeAllBehaviours();
    std::string bytes = snapshotRecord;
    CFile_Stream stream(&bytes[0], int(bytes.size()));
    CXArchive archive(&stream, false);
    CXString ownName = name;
    CMC_Object::serialize(&archive);
    name = ownName;
}

bool CMC_Scene::loadSnapshotFile()
{
    restoreOwnBindings();
    // Where the folder is not below the root, the folder entered before
    // (on the medium) stays current.
    CFile::chDir(CFolder::dataPath(CWindowPaths::getRootPath(), path));
    const CXString fileName = getName() + ".bin";
    const std::string kind = ownFileKind("snapshot");
    CFile file(getWindow(), fileName, CFile::MODE_READ | CFile::MODE_BINARY);
    if (file.LastError()) {
        platform::OutputDebugString((CXString("Scene snapshot not opened: ") + fileName).c_str());
        ownFileNotOpened(kind, fileName, file.getFailure());
        return false;
    }
    CXArchive archive(&file, false);
    if (readSnapshot(&archive))
        return true;
    ownFileUnused(kind, fileName, "cannot be read to its end");
    return false;
}

bool CMC_Scene::loadDefinitions()
{
    // Episodes and the application need no definition file of their own;
    // a scene without one would wait for ever. A file that is there but
    // cannot be used is told, whichever it is.
    CXString fileName = getName() + ".cnv";
    const std::string kind = ownFileKind("definition");
    if (!CFile::fileExists(fileName)) {
        // Why: a file that is there but does not open is told with the
        // system's reason; one that is not there is looked for last in the
        // scene's folder on the medium.
        CFile file(getWindow(), fileName, CFile::MODE_READ | CFile::MODE_BINARY);
        ownFileNotOpened(kind, fileName, file.getFailure(), CFolder::dataPath(lastTitleFolder(), path, fileName));
        return false;
    }
    CFileFailure why;
    CMElements* records = CMElementsLoader::load(getWindow(), fileName, &why);
    if (!records) {
        // Told with the reason where the file could not be had (no memory
        // for its text).
        if (why.error)
            CFileReport::notOpened(kind.c_str(), fileName, why);
        else
            CFileReport::failed(getWindow(), kind.c_str(), fileName, "cannot be read");
        ownFileUnused(kind, fileName, "cannot be read");
        return false;
    }
    // What can be read of a damaged file is used: the title plays on.
    if (records->isDamaged())
        CFileReport::failedAt(kind.c_str(), fileName, "is damaged (not definition text)", records->getSource());
    CMElements* used = unit ? unit->resolveObjects(this, records) : records;
    if (!used)
        used = records;
    if (used != records)
        used->setSource(records->getSource());
    delete resolveObjects(used);
    initializeBehaviours(this, used->get(getName()));
    if (used != records)
        delete used;
    delete records;
    return true;
}

CMC_Object* CMC_Scene::restoreObject(CXArchive* archive, int typeId)
{
    if (CMC_SnapshotTypes::Restorer restorer = CMC_SnapshotTypes::getRestorer(typeId))
        return restorer(this);
    return serializeEx(archive, typeId);
}

bool CMC_Scene::readSnapshot(CXArchive* archive)
{
    if (!archive)
        return false;
    int count = 0;
    *archive >> &dllsList;
    *archive >> &background;
    *archive >> &music;
    musicKnown = true;
    *archive >> &count;
    bool complete = archive->LastError() == 0 && count >= 0;
    // A scene restored from the application snapshot learns its plug-ins
    // only here, and its records may need them.
    if (complete && !modules)
        bindPlugins();
    // What each record asks for is bounded (the header holds the file's own
    // bytes only). A record refused is read to its end, and its state too,
    // keeping nothing more; its object is then left out.
    CFile* file = archive->GetFileHandle();
    const std::string kind = ownFileKind("snapshot");
    CLoadBounds bounds(kind.c_str(), getName() + ".bin", file ? file->getFileName() : CXString());
    // The objects join the scene once the state trailer is read, in record
    // order, so that a later record of the same name replaces an earlier
    // one as before and no state reaches an object already replaced.
    std::vector<CMC_Object*> read;
    // A record nobody restores is told by tellUnrestored; a file that
    // cannot be read to its end, by how many objects it loses.
    bool unrestored = false;
    for (int i = 0; complete && i < count; ++i) {
        int typeId = 0;
        *archive >> &typeId;
        CMC_Object* obj = archive->LastError() ? nullptr : restoreObject(archive, typeId);
        if (obj) {
            bounds.setObject(obj);
            obj->setScene(this);
            obj->serialize(archive);
            if (archive->LastError()) {
                bounds.leaveOut(obj, obj->getName());
                delete obj;
                obj = nullptr;
            }
        }
        if (!obj) {
            // Records carry no length: what follows one that cannot be read
            // cannot be found.
            unrestored = !archive->LastError();
            if (unrestored)
                tellUnrestored(archive, typeId, i, count);
            char text[160];
            std::snprintf(text, sizeof text, "Scene %s: snapshot record %d of %d (type %d) cannot be read; the rest is skipped",
                          getName().c_str(), i + 1, count, typeId);
            platform::OutputDebugString(text);
            complete = false;
            break;
        }
        read.push_back(obj);
    }
    std::string lost;
    if (complete) {
        if (const int stateless = readState(archive, read))
            lost = "the contents of " + (stateless > 0 ? std::to_string(stateless) + " of its" : std::string("its")) +
                   " objects are left out";
    } else if (!unrestored) {
        const int left = count - int(read.size());
        lost = count > 0 ? std::to_string(left) + " of its " + std::to_string(count) + " objects " +
                               (left == 1 ? "is" : "are") + " left out"
                         : std::string("its objects are left out");
    }
    if (!lost.empty())
        CFileReport::failedAt(kind.c_str(), getName() + ".bin", ("cannot be read to its end; " + lost).c_str(),
                              file ? file->getOpenedName() : CXString());
    for (CMC_Object* obj : read) {
        if (bounds.refused(obj)) {
            bounds.leaveOut(obj, obj->getName());
            delete obj;
        } else {
            addObject(obj);
        }
    }
    bindRestoredBehaviours();
    return complete;
}

// The trailer is optional: a file that ends after its records (then the
// archive is left without an error), or whose trailer is damaged, keeps what
// its records restored (an object may keep part of its state).
int CMC_Scene::readState(CXArchive* archive, const std::vector<CMC_Object*>& read)
{
    CFile* file = archive->GetFileHandle();
    if (!file || file->Tell() >= file->Length())
        return 0;
    int mark = 0, n = 0;
    *archive >> &mark;
    if (archive->LastError() || mark != CMC_SnapshotTypes::STATE_MARK)
        return 0;
    *archive >> &n;
    if (archive->LastError() || n < 0)
        return -1;
    // A count past the entries the file holds is damaged: no more objects
    // can have lost their contents than those read that keep some and have
    // not had them yet.
    int waiting = 0;
    for (CMC_Object* o : read)
        waiting += CMC_SnapshotTypes::stateOf(o) != nullptr;
    std::vector<bool> given(read.size());
    auto leftFrom = [&](int i) { return std::min(n - i, waiting); };
    for (int i = 0; i < n; ++i) {
        int index = -1, typeId = 0;
        *archive >> &index;
        *archive >> &typeId;
        CMC_SnapshotTypes::StateIO io = nullptr;
        if (!archive->LastError() && index >= 0 && size_t(index) < read.size() &&
            read[size_t(index)]->getType() == typeId)
            io = CMC_SnapshotTypes::stateOf(read[size_t(index)]);
        if (!io)
            return leftFrom(i);
        if (CLoadBounds* bounds = CLoadBounds::current())
            bounds->setObject(read[size_t(index)]);
        io(read[size_t(index)], archive);
        // The object keeps what it read of its state.
        if (archive->LastError())
            return leftFrom(i);
        if (!given[size_t(index)]) {
            given[size_t(index)] = true;
            --waiting;
        }
    }
    return 0;
}

// Placeholders left by the records become the behaviours of their names.
// The containers listed in the scene bind their own. Behaviours then find
// their conditions, as after the creation passes of a definition file.
void CMC_Scene::bindRestoredBehaviours()
{
    initializeBehaviours(this, nullptr);
    for (int i = 0; CMC_Object* o = getObject(i); ++i) {
        int t = o->getType();
        if (o != this && t != MC_APPLICATION && t != MC_EPISODE && t != MC_SCENE)
            o->initializeBehaviours(this, nullptr);
    }
    for (int i = 0; CMC_Object* o = getObject(i); ++i)
        if (o->getType() == MC_BEHAVIOUR)
            static_cast<CMC_BehaviourBase*>(o)->resolveCondition();
}

void CMC_Scene::writeSnapshot(CXArchive* archive)
{
    if (!archive)
        return;
    *archive << dllsList << background << music;
    int count = 0;
    for (int i = 0; CMC_Object* o = getObject(i); ++i)
        if (CMC_SnapshotTypes::isSaved(o->getType()))
            ++count;
    *archive << count;
    std::vector<std::pair<int, CMC_Object*>> stated;
    int index = 0;
    for (int i = 0; CMC_Object* o = getObject(i); ++i) {
        if (!CMC_SnapshotTypes::isSaved(o->getType()))
            continue;
        *archive << o->getType();
        o->serialize(archive);
        if (CMC_SnapshotTypes::stateOf(o))
            stated.emplace_back(index, o);
        ++index;
    }
    if (stated.empty())
        return;
    *archive << int(CMC_SnapshotTypes::STATE_MARK) << int(stated.size());
    for (const auto& s : stated) {
        *archive << s.first << s.second->getType();
        CMC_SnapshotTypes::stateOf(s.second)(s.second, archive);
    }
}

void CMC_Scene::serialize(CXArchive* archive)
{
    if (!archive)
        return;
    if (!archive->isStoring()) {
        // The scene is entered under the name it reads.
        bool listed = removeObject(this);
        CFile* file = archive->GetFileHandle();
        int start = file ? file->Tell() : 0;
        CMC_Object::serialize(archive);
        int end = file ? file->Tell() : 0;
        snapshotRecord.clear();
        if (file && !archive->LastError() && end > start) {
            file->Seek(start, 0);
            snapshotRecord.resize(size_t(end - start));
            if (file->Tell() != start || file->Read(&snapshotRecord[0], end - start) != end - start)
                snapshotRecord.clear();
            file->Seek(end, 0);
        }
        *archive >> &path;
        if (listed)
            addObject(this);
        return;
    }
    CMC_Object::serialize(archive);
    *archive << path;
    // Beside the definitions it is made of. The old file is replaced only by
    // a complete one, and within a title's snapshot only once every file of
    // it is written.
    CMC_SnapshotFiles::writeFile(getWindow(), CFolder::dataPath(lastTitleFolder(), path, getName() + ".bin"),
                                 [this](CXArchive* out) { writeSnapshot(out); });
}

// Every name gets its binding, also one that cannot be loaded (the binding
// tells why, and stays without a module).
void CMC_Scene::resolveDLLs(const CXString& list)
{
    doneDLLs();
    modules = new CXVector(101, 0.75f);
    CStringTokenizer names(list, CXString(","));
    while (names.hasMoreTokens())
        modules->add(new CMC_DLLExModuleInterface(names.nextToken(), this));
}

bool CMC_Scene::bindPlugins()
{
    if (dllsList.IsString())
        resolveDLLs(dllsList);
    for (int i = 0; modules && i < modules->getSize(); ++i) {
        if (moduleAt(modules, i)->getModuleInterface())
            continue;
        // A snapshot being written would lack the plug-in's objects.
        if (CMC_SnapshotFiles* files = CMC_SnapshotFiles::current())
            files->fail(CXString(("a plug-in of the scene \"" + platform::cp1250ToUtf8(getName().c_str()) +
                                  "\" cannot be loaded")
                                     .c_str()));
        return false;
    }
    return true;
}

void CMC_Scene::tellUnrestored(CXArchive* archive, int typeId, int index, int count)
{
    CFile* file = archive->GetFileHandle();
    const std::string kind = kindWord();
    const std::string text = "record " + std::to_string(index + 1) + " of " + std::to_string(count) + " (type " +
                             std::to_string(typeId) + ") of the snapshot of the " + kind + " \"" +
                             getName().c_str() + "\" is made by nothing (no engine type, no plug-in of the " + kind +
                             "); it and the records after it are left out";
    CFileReport::mistakeAt(CXString(text.c_str()), file ? file->getFileName() : CXString());
}

void CMC_Scene::doneDLLs()
{
    if (!modules)
        return;
    for (int i = 0; i < modules->getSize(); ++i)
        delete moduleAt(modules, i);
    delete modules;
    modules = nullptr;
}

CMC_Object* CMC_Scene::resolveEx(CMElement* element)
{
    for (int i = 0; modules && i < modules->getSize(); ++i)
        if (CMC_ExternObject* m = moduleAt(modules, i)->getModuleInterface())
            if (CMC_Object* made = m->resolve(this, element))
                return made;
    return nullptr;
}

CMC_Object* CMC_Scene::serializeEx(CXArchive* archive, int typeId)
{
    for (int i = 0; modules && i < modules->getSize(); ++i)
        if (CMC_ExternObject* m = moduleAt(modules, i)->getModuleInterface())
            if (CMC_Object* made = m->serialize(typeId, archive))
                return made;
    return nullptr;
}
