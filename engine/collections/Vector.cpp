/*
 * Implements the script VECTOR type: a resizable list of doubles with arithmetic on it. It is
 * registered as a type named VECTOR, which makeVector builds from a scene element, and as a runner
 * for MC_VECTOR objects. The runner's run method maps each script method id to one member
 * operation on the vector it was called on, and takes vector arguments only through
 * vectorArgument. Sizes stay within 0 to MAX_SIZE, and storage read from an element or a file is
 * first claimed from CLoadBounds. add, sub and dot need equal sizes and otherwise do nothing,
 * while assign and reflect work over the shorter vector.
 */
#include "collections/Vector.h"

#include "base/Archive.h"
#include "base/LoadBounds.h"
#include "script/Element.h"
#include "script/RunnerFactory.h"
#include "script/TypeRegistry.h"
#include "script/Values.h"

#include <cmath>
#include <vector>

namespace {

// Factory the type registry calls to build a vector from a scene element.
CMC_Object* makeVector(CMC_ObjectsContainer* c, CMElement* e) { return new CMC_Vector(c, e); }

CMC_RegisterType typeRegistration("VECTOR", 5, &makeVector);
CMC_RegisterRunner<CMC_Vector_Runner> runnerRegistration({MC_VECTOR});

// Script names mapped to runner ids, registered in prepareMthHashSet after the base runner's
// methods.
const struct {
    const char* name;
    int id;
} methodNames[] = {
    {"ADD", CMC_Vector_Runner::ADD},
    {"GET", CMC_Vector_Runner::GET},
    {"GETSIZE", CMC_Vector_Runner::GETSIZE},
    {"VMUL", CMC_Vector_Runner::VMUL},
    {"SMUL", CMC_Vector_Runner::SMUL},
    {"MUL", CMC_Vector_Runner::MUL},
    {"LEN", CMC_Vector_Runner::LEN},
    {"NORMALIZE", CMC_Vector_Runner::NORMALIZE},
    {"REFLECT", CMC_Vector_Runner::REFLECT},
    {"EXPAND", CMC_Vector_Runner::EXPAND},
    {"SET", CMC_Vector_Runner::SET},
    {"ASSIGN", CMC_Vector_Runner::ASSIGN},
    {"SUB", CMC_Vector_Runner::SUB},
    {"NEG", CMC_Vector_Runner::NEG},
};

// Clamps to 0 to MAX_SIZE: -3 gives 0, and anything above MAX_SIZE gives MAX_SIZE.
int limitedSize(int n) { return n < 0 ? 0 : (n > CMC_Vector::MAX_SIZE ? int(CMC_Vector::MAX_SIZE) : n); }

} // namespace

CMC_Vector::CMC_Vector(CMC_ObjectsContainer* container, CMElement* element)
    : CMC_Object(container, element, MC_VECTOR)
{
    if (element) {
        // A missing or negative SIZE gives an empty vector; the zeroed storage is made only if
        // CLoadBounds grants size doubles, else the vector stays empty.
        const int size = limitedSize(element->getPropertyIntValue(CXString("SIZE")));
        if (CLoadBounds::claim(size, sizeof(double)))
            values.assign(size_t(size), 0.0);
        // VALUE entries are parsed as numbers into the leading components; extra entries are
        // dropped, missing ones stay 0.0, and the list is handed back through releaseToVector.
        if (CXArray* list = element->getPropertyListValue(CXString("VALUE"))) {
            for (int i = 0; i < list->getSize() && i < getSize(); ++i)
                values[size_t(i)] = static_cast<CXString*>((*list)[i])->toDouble();
            CXString::releaseToVector(list);
        }
    }
    initializeBehaviours(container, element);
}

// Copy used for cloning, with the same scene and components; a null source leaves an empty vector.
CMC_Vector::CMC_Vector(CMC_Vector* source) : CMC_Object(CXString("clone"), MC_VECTOR)
{
    if (source) {
        scene = source->scene;
        values = source->values;
    }
}

CXString CMC_Vector::toString()
{
    CXString text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            text += ',';
        text += CXString::toString(values[i]);
    }
    return text;
}

CXString** CMC_Vector::getBehavioursList()
{
    static const char* const names[] = {"ONINIT", "ONDONE", "ONSIGNAL", nullptr};
    return makeEventList(names);
}

// The size comes from the file: components are read only while the file
// has them, and those beyond MAX_SIZE are read past.
void CMC_Vector::serialize(CXArchive* archive)
{
    if (!archive)
        return;
    CMC_Object::serialize(archive);
    // Stored form: the count, then each component in order.
    if (archive->isStoring()) {
        *archive << getSize();
        for (double d : values)
            *archive << d;
        return;
    }
    int size = 0;
    *archive >> &size;
    values.clear();
    // Values past what the file may ask for are read, not kept.
    const bool kept = CLoadBounds::claim(limitedSize(size), sizeof(double));
    // A read error stops the loop; a negative count reads nothing and leaves the vector empty.
    for (int i = 0; i < size && !archive->LastError(); ++i) {
        double d = 0.0;
        *archive >> &d;
        if (!archive->LastError() && kept && i < MAX_SIZE)
            values.push_back(d);
    }
}

// Out-of-range indices read as 0.0 here and are ignored by set, so script indices need no checking
// before these calls.
double CMC_Vector::get(int i) const { return i >= 0 && i < getSize() ? values[size_t(i)] : 0.0; }

void CMC_Vector::set(int i, double value)
{
    if (i >= 0 && i < getSize())
        values[size_t(i)] = value;
}

// Copies the overlap: a 3-component w copied into a 5-component vector changes components 0 to 2
// and keeps 3 and 4; a null w changes nothing.
void CMC_Vector::assign(CMC_Vector* w)
{
    for (int i = 0; w && i < getSize() && i < w->getSize(); ++i)
        values[size_t(i)] = w->values[size_t(i)];
}

void CMC_Vector::add(CMC_Vector* w)
{
    // A null or differently sized w leaves the vector unchanged; sub and dot follow the same rule,
    // with dot returning 0.0.
    if (!w || w->getSize() != getSize())
        return;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] += w->values[i];
}

void CMC_Vector::sub(CMC_Vector* w)
{
    if (!w || w->getSize() != getSize())
        return;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] -= w->values[i];
}

void CMC_Vector::neg()
{
    for (double& d : values)
        d = -d;
}

double CMC_Vector::dot(CMC_Vector* w)
{
    if (!w || w->getSize() != getSize())
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < values.size(); ++i)
        sum += values[i] * w->values[i];
    return sum;
}

void CMC_Vector::scale(double k)
{
    for (double& d : values)
        d = k * d;
}

double CMC_Vector::length()
{
    double sum = 0.0;
    for (double d : values)
        sum += d * d;
    return std::sqrt(sum);
}

void CMC_Vector::normalize()
{
    double l = length();
    for (double& d : values)
        d = d / l;
}

// r may be this vector or n: the product is taken first and each component
// of r is written after its own inputs were read.
void CMC_Vector::reflect(CMC_Vector* n, CMC_Vector* r)
{
    if (!n || !r)
        return;
    // When n's size differs, dot gives 0.0 and r becomes the negated vector over the shared
    // indices. Example: v = (1, 2) and n = (0, 1) give d = 2, so r = (0 - 1, 4 - 2) = (-1, 2).
    double d = dot(n);
    for (int i = 0; i < r->getSize() && i < getSize(); ++i)
        r->values[size_t(i)] = 2 * d * n->get(i) - values[size_t(i)];
}

// Grows only, and at the front: (1, 2) expanded to 4 becomes (0, 0, 1, 2); a target at or below
// the current size, after clamping to MAX_SIZE, changes nothing.
void CMC_Vector::expand(int n)
{
    n = limitedSize(n);
    if (n <= getSize())
        return;
    values.insert(values.begin(), size_t(n - getSize()), 0.0);
}

void CMC_Vector_Runner::prepareMthHashSet()
{
    CMC_Runner::prepareMthHashSet();
    for (const auto& m : methodNames)
        registerMethod(m.name, m.id);
}

// Null when the index is out of range, the slot is empty or a stop value, or the object is not of
// type MC_VECTOR; add, sub, dot, assign and reflect treat null as no operation.
CMC_Vector* CMC_Vector_Runner::vectorArgument(CXVector* args, int index)
{
    if (index < 0 || index >= getArgCount(args))
        return nullptr;
    CXObject* raw = (*args)[index];
    if (!raw || isStopValue(raw) || static_cast<CMC_Object*>(raw)->getType() != MC_VECTOR)
        return nullptr;
    return static_cast<CMC_Vector*>(raw);
}

CMC_Variable* CMC_Vector_Runner::run(int id, CMC_Object* object, CMC_ObjectsContainer* container, CXVector* args)
{
    // Calls on non-vector objects, and unknown ids below, go to the base runner.
    if (!object || object->getType() != MC_VECTOR)
        return CMC_Runner::run(id, object, container, args);
    CMC_Vector* v = static_cast<CMC_Vector*>(object);
    int argc = getArgCount(args);
    switch (id) {
    case ADD:
    case SUB:
        // Each argument is applied in order, so ADD(a, b) adds both; a non-vector or wrongly sized
        // argument is skipped without stopping the rest.
        for (int i = 0; i < argc; ++i) {
            CMC_Vector* w = vectorArgument(args, i);
            if (id == ADD)
                v->add(w);
            else
                v->sub(w);
        }
        return nullptr;
    case GET:
        if (argc < 1)
            return nullptr;
        // An out-of-range index gives 0.0 through get.
        return CMC_Double::temporary(v->get(getParameterInteger(args, 0)->getValue()));
    case GETSIZE: return CMC_Integer::temporary(v->getSize());
    case VMUL: v->vmul(vectorArgument(args, 0), vectorArgument(args, 1)); return nullptr;
    case SMUL:
        if (argc < 1)
            return nullptr;
        return CMC_Double::temporary(v->dot(vectorArgument(args, 0)));
    case MUL:
        if (argc > 0)
            v->scale(getParameterDouble(args, 0)->getValue());
        return nullptr;
    case LEN: return CMC_Double::temporary(v->length());
    case NORMALIZE: v->normalize(); return nullptr;
    case REFLECT: v->reflect(vectorArgument(args, 0), vectorArgument(args, 1)); return nullptr;
    case EXPAND:
        if (argc > 0)
            v->expand(getParameterInteger(args, 0)->getValue());
        return nullptr;
    case SET: return set(v, args);
    case ASSIGN:
        // Positional: argument i sets component i; arguments beyond the vector's size are ignored,
        // and a shorter list leaves the remaining components as they were.
        for (int i = 0; i < argc && i < v->getSize(); ++i)
            v->set(i, getParameterDouble(args, i)->getValue());
        return nullptr;
    case NEG: v->neg(); return nullptr;
    default: return CMC_Runner::run(id, object, container, args);
    }
}

// One VECTOR argument: its components; one value: every component; two or
// more: component (argument 0) becomes argument 1.
CMC_Variable* CMC_Vector_Runner::set(CMC_Vector* v, CXVector* args)
{
    int argc = getArgCount(args);
    // Zero arguments change nothing; a single argument that is not a vector is read as a number.
    if (argc == 1) {
        if (CMC_Vector* w = vectorArgument(args, 0)) {
            v->assign(w);
        } else {
            double d = getParameterDouble(args, 0)->getValue();
            for (int i = 0; i < v->getSize(); ++i)
                v->set(i, d);
        }
    } else if (argc >= 2) {
        // An out-of-range index is ignored by set.
        int index = getParameterInteger(args, 0)->getValue();
        v->set(index, getParameterDouble(args, 1)->getValue());
    }
    return nullptr;
}
