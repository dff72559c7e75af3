/*
 * Implements the script structure: a list of basic-value field variables, declared from a
 * definition's FIELDS property, whose value operations run over the fields by position. The
 * structure owns its fields unless map made it share another's, and in that case flush leaves them
 * alive. Text comes in through fromString or the stricter fromRow. Archives go through store and
 * restore for values only, and through serializeFields for names and types as well. A static
 * installer gives statement code fieldOf for STRUCT|FIELD access, and the runner maps SET,
 * SETFIELD and GETFIELD onto the field setters and getters.
 */
#include "collections/Structure.h"

#include "base/Archive.h"
#include "base/LoadBounds.h"
#include "base/StringTokenizer.h"
#include "script/BehaviourEntry.h"
#include "script/Element.h"
#include "script/ObjectsContainer.h"
#include "script/RunnerFactory.h"
#include "script/String.h"
#include "script/TypeRegistry.h"
#include "script/Values.h"
#include "script/VariableFactory.h"

#include <vector>

namespace {

CMC_Object* makeStructure(CMC_ObjectsContainer* container, CMElement* element)
{
    return new CMC_Structure(container, element);
}

CMC_RegisterType typeRegistration("STRUCT", 3, &makeStructure);
CMC_RegisterRunner<CMC_Structure_Runner> runnerRegistration({MC_STRUCTURE});

// Maps a type word to its type id regardless of case; any other word gives 0, which declareType
// rejects.
int fieldType(const CXString& word)
{
    static const struct {
        const char* word;
        int type;
    } words[] = {{"BOOL", MC_BOOL}, {"DOUBLE", MC_DOUBLE}, {"INTEGER", MC_INTEGER}, {"STRING", MC_STRING}};
    for (const auto& w : words)
        if (word.equalsIgnoreCase(CXString(w.word)))
            return w.type;
    return 0;
}

// The vector stores untyped pointers, and each entry is a field variable added by declareType or
// map.
CMC_Variable* fieldAt(CXVector* fields, int i) { return static_cast<CMC_Variable*>(fields->at(i)); }

// Statements read and write STRUCT|FIELD through this: the field variable
// itself, found by its short name.
CMC_Variable* fieldOf(CMC_Object* structure, const CXString& field)
{
    // The object is cast without a type check, so callers pass only structures.
    return static_cast<CMC_Structure*>(structure)->getField(field);
}
struct InstallFieldAccessor {
    // Installs the accessor when this file's statics are initialized.
    InstallFieldAccessor() { CMC_Behaviour_Entry::setFieldAccessor(&fieldOf); }
} installFieldAccessor;

} // namespace

// The variable base's record constructor would bind the events while the
// object is still a plain variable, with the variable's event list; they
// are bound here so that the structure's own list is the one used.
CMC_Structure::CMC_Structure(CMC_ObjectsContainer* container, CMElement* element)
    : CMC_Variable(element ? element->getName() : CXString(), MC_STRUCTURE), fields(new CXVector(101, 0.75f)),
      borrowed(false)
{
    scene = container;
    if (element) {
        toIni = element->getPropertyBoolValue(CXString("TOINI"));
        // TOINI implies NETNOTIFY.
        netNotify = toIni || element->getPropertyBoolValue(CXString("NETNOTIFY"));
    }
    initializeBehaviours(container, element);
    if (!element)
        return;
    CStringTokenizer declarations(element->getPropertyValue(CXString("FIELDS")), CXString(","));
    while (declarations.hasMoreTokens()) {
        CXString declaration = declarations.nextToken();
        // NAME<TYPE>: both brackets, in that order.
        int open = declaration.Find('<');
        int close = declaration.Find('>');
        // Declarations without '<', or whose first '>' comes before it, are skipped.
        if (open < 0 || close < open)
            continue;
        // The field name is the structure's name, '_' and the part before '<': structure S with
        // A<INTEGER> gets S_A.
        declare(name + "_" + declaration.Left(open), declaration.Mid(open + 1, close));
    }
}

CMC_Structure::CMC_Structure(const CXString& n)
    : CMC_Variable(n, MC_STRUCTURE), fields(new CXVector(101, 0.75f)), borrowed(false)
{
}

CMC_Structure::~CMC_Structure()
{
    // flush frees only owned fields, so a cursor mapped onto a row never deletes the row's
    // variables.
    flush();
    delete fields;
}

CXString** CMC_Structure::getBehavioursList()
{
    static const char* const names[] = {"ONINIT", "ONDONE", "ONSIGNAL", nullptr};
    return makeEventList(names);
}

void CMC_Structure::declareType(const CXString& fullName, int typeId)
{
    CMC_Variable* field = nullptr;
    switch (typeId) {
    case MC_BOOL: field = new CMC_Bool(fullName); break;
    case MC_DOUBLE: field = new CMC_Double(fullName); break;
    case MC_INTEGER: field = new CMC_Integer(fullName); break;
    case MC_STRING: field = new CMC_String(fullName); break;
    // An unknown type declares nothing, so the list holds only the four basic types.
    default: return;
    }
    fields->add(field);
}

void CMC_Structure::declare(const CXString& fullName, const CXString& type) { declareType(fullName, fieldType(type)); }

void CMC_Structure::flush()
{
    if (!borrowed)
        for (int i = 0; i < fields->getSize(); ++i)
            delete fieldAt(fields, i);
    // The list is emptied in both cases, so a view drops its borrowed pointers too.
    fields->removeAll();
}

void CMC_Structure::map(CMC_Structure* other)
{
    // Mapping onto itself is refused, because flush would first empty the list that is about to be
    // copied.
    if (!other || other == this)
        return;
    flush();
    for (int i = 0; i < other->fields->getSize(); ++i)
        fields->add(other->fields->at(i));
    // Stays set until serializeFields reads new fields; until then flush deletes no fields.
    borrowed = true;
}

void CMC_Structure::serializeFields(CXArchive* ar)
{
    if (ar->isStoring()) {
        *ar << fields->getSize();
        for (int i = 0; i < fields->getSize(); ++i) {
            *ar << fieldAt(fields, i)->getName();
            fieldAt(fields, i)->store(ar);
        }
        return;
    }
    flush();
    // Fields read from the archive are new and owned, whatever this structure shared before.
    borrowed = false;
    int n = 0;
    *ar >> &n;
    // Stops early at an archive error; a failed restore leaves the fields read so far.
    for (int i = 0; i < n && !ar->LastError(); ++i) {
        CXString fieldName;
        *ar >> &fieldName;
        CMC_Variable* value = CMC_VariableFactory::restore(ar);
        if (!value)
            return;
        // Past what the file being loaded may ask for, fields are read, not
        // kept.
        if (!CLoadBounds::claim(CLoadBounds::VALUE_BYTES)) {
            CMC_Object::flush(value);
            continue;
        }
        // The restored value's type picks the field type; the value is copied into the field just
        // appended, and the restored one is released.
        declareType(fieldName, value->getType());
        fieldAt(fields, fields->getSize() - 1)->set(value);
        CMC_Object::flush(value);
    }
}

CXObject* CMC_Structure::clone()
{
    // Built with the name-only constructor, so the copy owns new fields even when this one is a
    // view.
    CMC_Structure* copy = new CMC_Structure(name);
    for (int i = 0; i < fields->getSize(); ++i) {
        CMC_Variable* field = fieldAt(fields, i);
        copy->declareType(field->getName(), field->getType());
        copy->getField(i)->set(field);
    }
    return copy;
}

CXString CMC_Structure::toString()
{
    CXString text;
    // With an INTEGER 3 and a STRING x this gives 3|x.
    for (int i = 0; i < fields->getSize(); ++i) {
        if (i)
            text += '|';
        text += fieldAt(fields, i)->toString();
    }
    return text;
}

void CMC_Structure::set(CMC_Variable* other)
{
    if (!other || other == this || other->getType() != MC_STRUCTURE)
        return;
    CMC_Structure* source = static_cast<CMC_Structure*>(other);
    // Copies by position up to the shorter count; surplus fields on either side keep their values.
    for (int i = 0; i < fields->getSize() && i < source->fields->getSize(); ++i)
        fieldAt(fields, i)->set(fieldAt(source->fields, i));
}

void CMC_Structure::clear()
{
    for (int i = 0; i < fields->getSize(); ++i)
        fieldAt(fields, i)->clear();
}

bool CMC_Structure::equals(CMC_Variable* other)
{
    if (!other || other->getType() != MC_STRUCTURE)
        return false;
    CMC_Structure* o = static_cast<CMC_Structure*>(other);
    // Only this structure's fields are compared, so a longer other with an equal prefix still
    // counts as equal.
    for (int i = 0; i < fields->getSize(); ++i)
        if (i >= o->fields->getSize() || !fieldAt(fields, i)->equals(fieldAt(o->fields, i)))
            return false;
    return true;
}

void CMC_Structure::setDefault(CMC_Variable* value)
{
    for (int i = 0; i < fields->getSize(); ++i)
        fieldAt(fields, i)->setDefault(value);
}

void CMC_Structure::resetINI()
{
    for (int i = 0; i < fields->getSize(); ++i)
        fieldAt(fields, i)->resetINI();
}

void CMC_Structure::store(CXArchive* archive)
{
    for (int i = 0; i < fields->getSize(); ++i)
        fieldAt(fields, i)->store(archive);
}

void CMC_Structure::restore(CXArchive* archive)
{
    for (int i = 0; i < fields->getSize(); ++i)
        fieldAt(fields, i)->restore(archive);
}

void CMC_Structure::fromString(const CXString& text)
{
    // Splitting at line feeds too lets a whole row line, feed included, be passed in.
    CStringTokenizer values(text, CXString("|\n"));
    for (int i = 0; i < fields->getSize() && values.hasMoreTokens(); ++i)
        fieldAt(fields, i)->fromString(values.nextToken());
}

// fromString skips empty pieces, so a row saved with an empty text came back
// with the values after it moved forward. Only a STRING gives an empty text,
// so a line with an empty value elsewhere, or with another count of values,
// was not written for a row of these fields: it reads as it always has.
void CMC_Structure::fromRow(const CXString& line)
{
    const char* text = line.c_str();
    int end = line.getLength();
    // The row's trailing line feed is dropped before splitting.
    if (end > 0 && text[end - 1] == '\n')
        --end;
    const int count = fields->getSize();
    int field = 0;
    bool asWritten = count > 0;
    for (int i = 0, start = 0; asWritten && i <= end; ++i) {
        // A line feed inside the line means it is not one row, and the scan stops.
        if (i < end && text[i] == '\n') {
            asWritten = false;
        } else if (i == end || text[i] == '|') {
            // A piece beyond the field count, or an empty piece on a field that is not a STRING,
            // fails the check.
            asWritten = field < count && (i > start || fieldAt(fields, field)->getType() == MC_STRING);
            ++field;
            start = i + 1;
        }
    }
    // Fewer pieces than fields also fall back to fromString.
    if (!asWritten || field != count) {
        fromString(line);
        return;
    }
    // Second pass: the checked pieces go to the fields in order, empty ones included.
    for (int i = 0, start = 0, k = 0; k < count; ++i) {
        if (i == end || text[i] == '|') {
            fieldAt(fields, k++)->fromString(CXString(text + start, i - start));
            start = i + 1;
        }
    }
}

CMC_Variable* CMC_Structure::getField(int position)
{
    return position >= 0 && position < fields->getSize() ? fieldAt(fields, position) : nullptr;
}

// Structures hold a handful of fields: a scan is all it takes.
CMC_Variable* CMC_Structure::getField(const CXString& fieldName)
{
    for (int i = 0; i < fields->getSize(); ++i) {
        CMC_Variable* field = fieldAt(fields, i);
        if (shortName(field->getName()) == fieldName)
            return field;
    }
    return nullptr;
}

void CMC_Structure::setField(int position, CMC_Variable* value)
{
    CMC_Variable* field = getField(position);
    if (field)
        field->set(value);
}

void CMC_Structure::setField(const CXString& fieldName, CMC_Variable* value)
{
    CMC_Variable* field = getField(fieldName);
    if (field)
        field->set(value);
}

CXString CMC_Structure::shortName(const CXString& fullName)
{
    int cut = fullName.FindLast('_');
    return cut < 0 ? fullName : fullName.Right(cut + 1);
}

CMC_Structure* CMC_Structure::named(CMC_Variable* argument, CMC_ObjectsContainer* container)
{
    // Stop values and null give null, and set ignores null, so SET with one of them does nothing.
    if (!argument || isStopValue(argument))
        return nullptr;
    if (argument->getType() == MC_STRUCTURE)
        return static_cast<CMC_Structure*>(argument);
    // Any other value is taken as a name: its text is looked up in the container, and the result
    // is kept only if it is a structure.
    CMC_Object* found = container ? container->getObject(argument->toString()) : nullptr;
    return found && found->getType() == MC_STRUCTURE ? static_cast<CMC_Structure*>(found) : nullptr;
}

void CMC_Structure_Runner::prepareMthHashSet()
{
    CMC_Runner::prepareMthHashSet();
    registerMethod("SET", SET);
    registerMethod("SETFIELD", SETFIELD);
    registerMethod("GETFIELD", GETFIELD);
}

CMC_Variable* CMC_Structure_Runner::run(int id, CMC_Object* object, CMC_ObjectsContainer* container, CXVector* args)
{
    if (!object || object->getType() != MC_STRUCTURE)
        return CMC_Runner::run(id, object, container, args);
    CMC_Structure* s = static_cast<CMC_Structure*>(object);
    int argc = getArgCount(args);
    switch (id) {
    case SET:
        // A single argument is read as a structure or its name, not as the first field's value.
        if (argc == 1) {
            s->set(CMC_Structure::named(getParameter(args, 0), container));
        } else {
            // Values go to fields by position; setField ignores arguments past the last field.
            for (int i = 0; i < argc; ++i)
                s->setField(i, getParameter(args, i));
        }
        return nullptr;
    case SETFIELD:
        if (argc >= 2)
            s->setField(getParameterString(args, 0)->getValue(), getParameter(args, 1));
        return nullptr;
    case GETFIELD: {
        if (argc < 1)
            return nullptr;
        CMC_Variable* key = getParameter(args, 0);
        // An INTEGER argument picks a field by position, anything else picks by its text as a
        // short name.
        CMC_Variable* field = key && key->getType() == MC_INTEGER
                                  ? s->getField(static_cast<CMC_Integer*>(key)->getValue())
                                  : s->getField(getParameterString(args, 0)->getValue());
        // The caller gets a copy of the field.
        return CMC_VariableFactory::copyVariable(field);
    }
    default:
        return CMC_Runner::run(id, object, container, args);
    }
}
