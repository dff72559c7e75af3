/*
 * Makes GROUP a script object type by registering factories for building it from a scene element,
 * restoring it from a snapshot and running its methods, and installs hooks so other code can
 * create groups and add members. CMC_Groupped keeps an ordered member list and a marker that NEXT,
 * PREV and SETMARKERPOS move. Every membership change through append, remove and removeAll is
 * reported to CMC_Groups. CMC_Groupped_Runner maps the group's own method names to ids. A name it
 * does not know is broadcast to each member through that member's runner.
 */
#include "objects/Group.h"

#include "base/XArray.h"
#include "collections/Array.h"
#include "script/BehaviourBase.h"
#include "script/Disposal.h"
#include "script/ObjectsContainer.h"
#include "script/RunnerFactory.h"
#include "script/Scene.h"
#include "script/SceneSnapshot.h"
#include "script/String.h"
#include "script/TypeRegistry.h"
#include "script/Values.h"

#include <vector>

namespace {

// Built from a scene element, so the group's script behaviours are set up from that element.
CMC_Object* makeGroup(CMC_ObjectsContainer* container, CMElement* element)
{
    return new CMC_Groupped(container, element);
}
// A group restored from a snapshot starts with an empty name and no members.
CMC_Object* restoreGroup(CMC_Scene* scene) { return new CMC_Groupped(CXString(), scene); }
CMC_Object* scratchGroup(const CXString& name, CMC_ObjectsContainer* container)
{
    return new CMC_Groupped(name, container);
}
// The static_cast assumes the object passed is a group; nothing here checks its type.
CMC_GroupMembers* membersOf(CMC_Object* group) { return static_cast<CMC_Groupped*>(group); }
// ADDTOGROUP: any object can be a member.
void addMember(CMC_Object* group, CMC_Object* member) { static_cast<CMC_Groupped*>(group)->add(member); }

CMC_RegisterType typeRegistration("GROUP", 6, &makeGroup);
CMC_RegisterSnapshotType snapshotRegistration(MC_GROUP, &restoreGroup);
CMC_RegisterRunner<CMC_Groupped_Runner> runnerRegistration({MC_GROUP});

// Runs during static initialization, so the hooks are installed before any script code runs.
struct Registration {
    Registration()
    {
        CMC_Groups::install(&scratchGroup, &membersOf);
        CMC_Runner::setMemberAdder(MC_GROUP, &addMember);
    }
} registration;

// A null member gives a null result, so an index or marker outside the list returns no value
// instead of a name.
CMC_Variable* memberNameOf(CMC_Object* member) { return member ? CMC_String::temporary(member->getName()) : nullptr; }

} // namespace

// A marker of -1 sits before the first member.
CMC_Groupped::CMC_Groupped(CMC_ObjectsContainer* container, CMElement* element)
    : CMC_Object(container, element, MC_GROUP), marker(-1)
{
    initializeBehaviours(container, element);
}

// No element here, so no behaviours are set up; the group just keeps the container as its scene.
CMC_Groupped::CMC_Groupped(const CXString& n, CMC_ObjectsContainer* container) : CMC_Object(n, MC_GROUP), marker(-1)
{
    scene = container;
}

// Goes through removeAll so that CMC_Groups is told each member has left before the group is gone.
CMC_Groupped::~CMC_Groupped() { removeAll(); }

CXString** CMC_Groupped::getBehavioursList()
{
    static const char* const names[] = {"ONINIT", "ONDONE", "ONSIGNAL", nullptr};
    return makeEventList(names);
}

CXObject* CMC_Groupped::clone()
{
    // The clone gets the same member objects, not copies, in the same order. Because append skips
    // the membership check, any repeated members stay repeated.
    CMC_Groupped* copy = new CMC_Groupped(CXString("cloned"), scene);
    members.forEach([copy](CMC_Object* member) { copy->append(member); });
    return copy;
}

CXString CMC_Groupped::toString()
{
    CXString text;
    bool first = true;
    members.forEach([&text, &first](CMC_Object* member) {
        if (!first)
            text += ',';
        first = false;
        text += member->toString();
    });
    return text;
}

int CMC_Groupped::getSize() { return members.getSize(); }

CMC_Object* CMC_Groupped::get(int i) { return i >= 0 && i < members.getSize() ? members.at(i) : nullptr; }

// When the group is empty, the marker is left unchanged and no member is returned.
CMC_Object* CMC_Groupped::next(int step)
{
    if (members.getSize() == 0)
        return nullptr;
    marker = CMC_Array::movedMarker(marker, step, members.getSize());
    return members.at(marker);
}

CMC_Object* CMC_Groupped::prev(int step)
{
    if (members.getSize() == 0)
        return nullptr;
    // The step is widened before it is negated, so a step equal to INT_MIN does not overflow an
    // int.
    marker = CMC_Array::movedMarker(marker, -int64_t(step), members.getSize());
    return members.at(marker);
}

void CMC_Groupped::setMarkerPos(int position) { marker = CMC_Array::clampedMarker(position, members.getSize()); }

// No duplicate check is made here; add makes one, while clone and addClones call this directly.
void CMC_Groupped::append(CMC_Object* member)
{
    members.add(member, 0, member);
    CMC_Groups::joined(member, this);
}

void CMC_Groupped::add(CMC_Object* member)
{
    if (member && !members.contains(member))
        append(member);
}

void CMC_Groupped::addClones(const CXString& n, int from, int to)
{
    // The counter is 64-bit, so a `to` of INT_MAX still ends the loop. With n "ball", from 1 and
    // to 3, it looks up ball_1, ball_2 and ball_3 and skips any that are not found.
    for (int64_t i = from; scene && i <= to; ++i)
        if (CMC_Object* clone = scene->getObject(n + "_" + CXString::toString(int(i))))
            append(clone);
}

void CMC_Groupped::remove(CMC_Object* member)
{
    // CMC_Groups is told only when remove reports that a member was actually removed.
    if (members.remove(member))
        CMC_Groups::left(member, this);
}

void CMC_Groupped::removeAll()
{
    members.forEach([this](CMC_Object* member) { CMC_Groups::left(member, this); });
    members.removeAll();
}

// Removes every copy of the member and does not report to CMC_Groups, unlike remove.
void CMC_Groupped::forget(CMC_Object* member)
{
    while (members.remove(member)) {
    }
}

void CMC_Groupped_Runner::prepareMthHashSet()
{
    CMC_Runner::prepareMthHashSet();
    static const char* const names[] = {"ADD",          "REMOVE",      "REMOVEALL",   "GETSIZE",
                                        "GETNAME",      "PREV",        "NEXT",        "ADDCLONES",
                                        "RESETMARKER",  "GETMARKERPOS", "SETMARKERPOS", "CLONE",
                                        "GETCLONEINDEX", "GETNAMEATMARKER"};
    // Each name gets the id ADD + i, so this list must follow the order of the ids that start at
    // ADD. A name inserted out of place would shift every id after it.
    for (int i = 0; i < int(sizeof names / sizeof names[0]); ++i)
        registerMethod(names[i], ADD + i);
}

CMC_Variable* CMC_Groupped_Runner::run(int id, CMC_Object* object, CMC_ObjectsContainer* container, CXVector* args)
{
    if (!object || object->getType() != MC_GROUP)
        return CMC_Runner::run(id, object, container, args);
    CMC_Groupped* group = static_cast<CMC_Groupped*>(object);
    int argc = getArgCount(args);
    // Called only by PREV and NEXT, so only they read argument 0 as an integer; with no argument
    // the step is 1.
    auto step = [this, args, argc]() { return argc > 0 ? getParameterInteger(args, 0)->getValue() : 1; };
    switch (id) {
    case ADD: return addNamed(group, container, args);
    case REMOVE:
        if (argc > 0 && container)
            group->remove(container->getObject(getParameterString(args, 0)->getValue()));
        return nullptr;
    case REMOVEALL: group->removeAll(); return nullptr;
    case GETSIZE: return CMC_Integer::temporary(group->getSize());
    case GETNAME: return argc > 0 ? memberNameOf(group->get(getParameterInteger(args, 0)->getValue())) : nullptr;
    case PREV: return memberNameOf(group->prev(step()));
    case NEXT: return memberNameOf(group->next(step()));
    case ADDCLONES: return addClones(group, container, args);
    case RESETMARKER: group->resetMarker(); return nullptr;
    case GETMARKERPOS: return CMC_Integer::temporary(group->getMarkerPos());
    case SETMARKERPOS:
        if (argc > 0)
            group->setMarkerPos(getParameterInteger(args, 0)->getValue());
        return nullptr;
    // These two go to the base runner under its own ids, because the group's ids for these names
    // differ from the base ones.
    case CLONE: return CMC_Runner::run(CMC_Runner::CLONE, object, container, args);
    case GETCLONEINDEX: return CMC_Runner::run(CMC_Runner::GETCLONEINDEX, object, container, args);
    // A marker before the first member, or left beyond the end, names none.
    case GETNAMEATMARKER: return memberNameOf(group->get(group->getMarkerPos()));
    default: return CMC_Runner::run(id, object, container, args);
    }
}

CMC_Variable* CMC_Groupped_Runner::run(const CXString& name, CMC_Object* object, CMC_ObjectsContainer* container,
                                       CXVector* args)
{
    int id = resolveMethod(name);
    // A known name, or any object that is not a group, goes through the id switch; an unknown id
    // reaches the base runner through the default case.
    if (id >= 0 || !object || object->getType() != MC_GROUP)
        return run(id, object, container, args);
    return broadcast(name, static_cast<CMC_Groupped*>(object), container, args);
}

// Names that find no object are skipped.
CMC_Variable* CMC_Groupped_Runner::addNamed(CMC_Groupped* group, CMC_ObjectsContainer* container, CXVector* args)
{
    for (int i = 0; container && i < getArgCount(args); ++i)
        group->add(container->getObject(getParameterString(args, i)->getValue()));
    return nullptr;
}

// A name that finds no object adds nothing, even when clones with that
// stem exist.
CMC_Variable* CMC_Groupped_Runner::addClones(CMC_Groupped* group, CMC_ObjectsContainer* container, CXVector* args)
{
    int argc = getArgCount(args);
    if (argc < 1 || !container)
        return nullptr;
    CXString n = getParameterString(args, 0)->getValue();
    CMC_Object* found = container->getObject(n);
    if (!found)
        return nullptr;
    int from = argc > 1 ? getParameterInteger(args, 1)->getValue() : 1;
    // Without bounds, the range runs from 1 to the found object's clone count; for "ball" with 3
    // clones, that is ball_1 to ball_3.
    int to = argc > 2 ? getParameterInteger(args, 2)->getValue() : found->getClonesNo();
    group->addClones(n, from, to);
    return nullptr;
}

// A member's method may change the group, and its script may pass a call
// on to the group again: the members are walked (CMC_Groupped). A call
// that comes back through script without end is ended by the engine's
// bound on nested script (CMC_Behaviour::Nesting). A member without a
// runner of its own type answers through its own (plug-in types), and one
// without any is skipped.
CMC_Variable* CMC_Groupped_Runner::broadcast(const CXString& name, CMC_Groupped* group,
                                             CMC_ObjectsContainer* container, CXVector* args)
{
    CMC_Groupped::Passing passing(*group, CMC_BehaviourBase::nestingDepth());
    // When the nesting guard refuses, nothing is called and the broadcast yields no value.
    if (!passing.ok())
        return nullptr;
    CMC_Groupped::Members::Walk walk(group->getMembers());
    while (CMC_Object** place = walk.next()) {
        CMC_Object* member = *place;
        CMC_Runner* runner = CMC_RunnerFactory::getRunner(member);
        CMC_Hold hold(member);
        if (runner)
            CMC_Object::flush(runner->run(name, member, container, args), false);
    }
    return nullptr;
}
