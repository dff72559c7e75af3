/*
 * Keeps a table of rows, each a nameless copy of a structure, plus a cursor structure that the
 * scene owns under the database's name with "_CURSOR" appended. The cursor is mapped onto the row
 * at cursorPos, and shownRow records which row that is, so that deleting that row or the database
 * first flushes the cursor. The structure named by "MODEL" is looked up in init and is the
 * template for each row read from a text file. Pointers to the model and the cursor are checked
 * through stillNamed before each use. Script calls reach the table through CMC_Database_Runner,
 * which dispatches by method id.
 */
#include "collections/Database.h"

#include "base/Archive.h"
#include "base/File.h"
#include "base/LoadBounds.h"
#include "base/ReplacingFile.h"
#include "base/TextJoin.h"
#include "collections/Structure.h"
#include "script/Element.h"
#include "script/ObjectsContainer.h"
#include "script/RunnerFactory.h"
#include "script/String.h"
#include "script/TypeRegistry.h"
#include "script/Values.h"

#include <cstdio>
#include <vector>

namespace {

CMC_Object* makeDatabase(CMC_ObjectsContainer* container, CMElement* element)
{
    return new CMC_Database(container, element);
}

CMC_RegisterType typeRegistration("DATABASE", 3, &makeDatabase);
CMC_RegisterRunner<CMC_Database_Runner> runnerRegistration({MC_DATABASE});

CMC_Structure* rowAt(CXVector* rows, int i) { return static_cast<CMC_Structure*>(rows->at(i)); }

CMC_Structure* copyOf(CMC_Structure* source)
{
    CMC_Structure* row = static_cast<CMC_Structure*>(source->clone());
    // Held rows carry an empty name; callers find them by position, not by name.
    row->setName(CXString());
    return row;
}

// The structure still found under its name from the container: an object
// that a script deleted or replaced is never reached through an old pointer.
CMC_Structure* stillNamed(CMC_ObjectsContainer* container, const CXString& objectName, CMC_Structure* kept)
{
    // For example, if a script deleted the cursor and made another object under the same name,
    // found differs from kept and the result is null.
    CMC_Object* found = kept && container ? container->getObject(objectName) : nullptr;
    return found && found == kept && found->getType() == MC_STRUCTURE ? kept : nullptr;
}

} // namespace

CMC_Database::CMC_Database(CMC_ObjectsContainer* container, CMElement* element)
    : CMC_Object(container, element, MC_DATABASE), model(nullptr), cursorPos(0), cursor(nullptr),
      shownRow(nullptr), rows(new CXVector(101, 0.75f))
{
    if (element)
        modelName = element->getPropertyValue(CXString("MODEL"));
    initializeBehaviours(container, element);
}

CMC_Database::~CMC_Database()
{
    // A cursor that outlives the rows must not keep their fields.
    CMC_Structure* c = getCursor();
    if (c && shownRow)
        c->flush();
    // The database owns every row; the cursor is the scene's and is only flushed, not deleted.
    for (int i = 0; i < rows->getSize(); ++i)
        delete rowAt(rows, i);
    delete rows;
}

CXString** CMC_Database::getBehavioursList()
{
    static const char* const names[] = {"ONINIT", "ONDONE", "ONSIGNAL", nullptr};
    return makeEventList(names);
}

void CMC_Database::init()
{
    if (scene) {
        // A missing model, or one that is not a structure, leaves model null, so load later reads
        // no rows.
        CMC_Object* found = scene->getObject(modelName);
        model = found && found->getType() == MC_STRUCTURE ? static_cast<CMC_Structure*>(found) : nullptr;
        // The scene owns the cursor from here on.
        cursor = new CMC_Structure(name + "_CURSOR");
        // A fresh cursor shows no row yet.
        shownRow = nullptr;
        scene->addObject(cursor);
    }
    CMC_Object::init();
}

void CMC_Database::serializeState(CXArchive* ar)
{
    if (ar->isStoring()) {
        *ar << modelName << cursorPos << rows->getSize();
        for (int i = 0; i < rows->getSize(); ++i)
            rowAt(rows, i)->serializeFields(ar);
        return;
    }
    int n = 0;
    *ar >> &modelName;
    *ar >> &cursorPos;
    *ar >> &n;
    // Loaded rows are appended after any rows already held; an archive error stops the reading.
    for (int i = 0; i < n && !ar->LastError(); ++i) {
        CMC_Structure* row = new CMC_Structure(CXString());
        row->serializeFields(ar);
        // A row broken part way is dropped, and nothing after it is read.
        if (ar->LastError()) {
            delete row;
            return;
        }
        // Past what the file being loaded may ask for, rows are read, not
        // kept. A row holds its structure and a table of 101 fields.
        if (!CLoadBounds::claim(int64_t(sizeof(CMC_Structure)) + 101 * int64_t(sizeof(void*)))) {
            delete row;
            continue;
        }
        rows->add(row);
    }
}

CMC_Structure* CMC_Database::getCursor() { return stillNamed(scene, name + "_CURSOR", cursor); }

CMC_Structure* CMC_Database::getRow(int position) const
{
    return position >= 0 && position < rows->getSize() ? rowAt(rows, position) : nullptr;
}

int CMC_Database::getRows() const { return rows->getSize(); }

void CMC_Database::mapRow(int position)
{
    // An out-of-range position or a missing cursor leaves the cursor as it was.
    CMC_Structure* row = getRow(position);
    CMC_Structure* c = getCursor();
    if (!row || !c)
        return;
    c->map(row);
    // Remembered so that deleteRow and the destructor know when the cursor shows fields of a row
    // about to go.
    shownRow = row;
}

void CMC_Database::deleteRow(int position)
{
    CMC_Structure* row = static_cast<CMC_Structure*>(rows->takeAt(position));
    // When takeAt yields no row, nothing changes.
    if (!row)
        return;
    if (row == shownRow) {
        CMC_Structure* c = getCursor();
        // Flushed before the delete, so the cursor never keeps the deleted row's fields.
        if (c)
            c->flush();
        shownRow = nullptr;
    }
    delete row;
}

void CMC_Database::add(CMC_Structure* row)
{
    if (row)
        rows->add(copyOf(row));
}

void CMC_Database::insertAt(int position, CMC_Structure* row)
{
    // Position equal to the size appends: with 3 rows, 3 appends and 4 is ignored.
    if (row && position >= 0 && position <= rows->getSize())
        rows->insertAt(position, copyOf(row));
}

bool CMC_Database::matches(CMC_Structure* row, const CXString& field, CMC_Variable* value)
{
    CMC_Variable* f = row->getField(field);
    // A row without the field, or a null value, never matches.
    return f && value && f->equals(value);
}

// Every row present at the start is tested once, in order.
void CMC_Database::remove(const CXString& field, CMC_Variable* value)
{
    // After a deletion i stays put, because the next row has moved into it: with matching A, B at
    // 0 and 1, B is tested at 0 next.
    for (int i = 0; i < rows->getSize();) {
        if (matches(rowAt(rows, i), field, value))
            deleteRow(i);
        else
            ++i;
    }
}

void CMC_Database::removeAt(int position) { deleteRow(position); }

void CMC_Database::removeAll()
{
    // Taken from the end, so no row shifts while the others go.
    while (rows->getSize() > 0)
        deleteRow(rows->getSize() - 1);
}

void CMC_Database::select(int position)
{
    if (position < 0 || position >= rows->getSize())
        return;
    cursorPos = position;
    mapRow(position);
}

void CMC_Database::next()
{
    // Wraps: with 3 rows, position 2 goes to 0.
    if (cursorPos == rows->getSize() - 1)
        cursorPos = 0;
    else
        ++cursorPos;
    mapRow(cursorPos);
}

void CMC_Database::prev()
{
    // Wraps the other way: with 3 rows, 0 becomes 3, then 2.
    if (cursorPos == 0)
        cursorPos = rows->getSize();
    --cursorPos;
    mapRow(cursorPos);
}

int CMC_Database::find(const CXString& field, CMC_Variable* value, int start)
{
    // A negative start searches from row 0.
    for (int i = start < 0 ? 0 : start; i < rows->getSize(); ++i) {
        if (matches(rowAt(rows, i), field, value)) {
            // A hit shows the row in the cursor but leaves cursorPos unchanged; no hit returns -1.
            mapRow(i);
            return i;
        }
    }
    return -1;
}

// Rows are read into a list of their own and appended only when the whole
// file was read, so that a read error leaves the table as it was.
void CMC_Database::load(const CXString& fileName)
{
    // The model is re-checked; if it is gone or the file does not open, nothing is read, yet a
    // non-empty table is still shown from row 0.
    CMC_Structure* m = stillNamed(scene, modelName, model);
    CFile file;
    if (m && file.Open(scene->getWindow(), fileName, CFile::MODE_READ | CFile::MODE_TEXT) == 0) {
        CXVector read(101, 0.75f);
        // Whole lines: each is one row as save wrote it, however long.
        CXString line;
        while (file.getWholeLine(line)) {
            // A line that begins with a NUL byte makes no row.
            if (line.getLength() == 0)
                continue;
            CMC_Structure* row = copyOf(m);
            row->fromRow(line);
            read.add(row);
        }
        // A loop that ended before end of file, or a stream error, discards every row read in this
        // call.
        const bool failed = !file.eof() || std::ferror(file.GetHandle()) != 0;
        for (int i = 0; i < read.getSize(); ++i) {
            if (failed)
                delete rowAt(&read, i);
            else
                rows->add(read.at(i));
        }
    }
    // Each load, even one that added nothing, moves the cursor back to the first row.
    if (rows->getSize() > 0) {
        cursorPos = 0;
        mapRow(0);
    }
}

// The rows go to a new file that replaces the old one only once it is
// complete: a failed or interrupted save leaves the old file as it was.
void CMC_Database::save(const CXString& fileName)
{
    CReplacingFile file;
    int mode = CFile::MODE_WRITE | CFile::MODE_UPDATE | CFile::MODE_TEXT;
    if (file.Open(scene ? scene->getWindow() : nullptr, fileName, mode) != 0)
        return file.tellNotMade("database file", fileName);
    std::vector<CXString> lines;
    lines.reserve(size_t(rows->getSize()));
    for (int i = 0; i < rows->getSize(); ++i)
        lines.push_back(rowAt(rows, i)->toString());
    CXString text = joinTexts(lines, '\n');
    // Every row ends with a newline: rows "a" and "b" give "a\nb\n"; an empty table writes an
    // empty file.
    if (!lines.empty())
        text += '\n';
    file.Write(text.c_str(), text.getLength());
    // Only here does the new file replace the old one, or the failure is reported.
    file.commitOrTell("database file", fileName);
}

void CMC_Database_Runner::prepareMthHashSet()
{
    CMC_Runner::prepareMthHashSet();
    static const char* const names[] = {"ADD",       "REMOVE",    "LOAD",     "SAVE",    "REMOVEALL",
                                        "FIND",      "SELECT",    "NEXT",     "PREV",    "GETROWSNO",
                                        "REMOVEAT",  "INSERTAT",  "GETCURSORPOS"};
    // Each name gets the id ADD plus its index, so FIND is ADD + 5; the ids run switches on follow
    // this order.
    for (int i = 0; i < int(sizeof names / sizeof names[0]); ++i)
        registerMethod(names[i], ADD + i);
}

// A call without the arguments a method needs does nothing.
CMC_Variable* CMC_Database_Runner::run(int id, CMC_Object* object, CMC_ObjectsContainer* container, CXVector* args)
{
    // Calls on anything other than a database go to the common runner.
    if (!object || object->getType() != MC_DATABASE)
        return CMC_Runner::run(id, object, container, args);
    CMC_Database* db = static_cast<CMC_Database*>(object);
    int argc = getArgCount(args);
    switch (id) {
    case ADD:
        if (argc >= 1)
            db->add(CMC_Structure::named(getParameter(args, 0), container));
        return nullptr;
    case REMOVE:
        if (argc >= 2)
            db->remove(getParameterString(args, 0)->getValue(), getParameter(args, 1));
        return nullptr;
    case LOAD:
        if (argc >= 1)
            db->load(getParameterString(args, 0)->getValue());
        return nullptr;
    case SAVE:
        if (argc >= 1)
            db->save(getParameterString(args, 0)->getValue());
        return nullptr;
    case REMOVEALL:
        db->removeAll();
        return nullptr;
    case FIND: {
        if (argc < 2)
            return nullptr;
        CXString field = getParameterString(args, 0)->getValue();
        // The third argument is the row the search starts from.
        int start = getParameterInteger(args, 2)->getValue();
        return CMC_Integer::temporary(db->find(field, getParameter(args, 1), start));
    }
    case SELECT:
        if (argc >= 1)
            db->select(getParameterInteger(args, 0)->getValue());
        return nullptr;
    case NEXT:
        db->next();
        return nullptr;
    case PREV:
        db->prev();
        return nullptr;
    case GETROWSNO:
        // The count is returned as a temporary integer, as are FIND's row and the cursor position.
        return CMC_Integer::temporary(db->getRows());
    case REMOVEAT:
        if (argc >= 1)
            db->removeAt(getParameterInteger(args, 0)->getValue());
        return nullptr;
    case INSERTAT:
        if (argc >= 2)
            db->insertAt(getParameterInteger(args, 0)->getValue(),
                         CMC_Structure::named(getParameter(args, 1), container));
        return nullptr;
    case GETCURSORPOS:
        return CMC_Integer::temporary(db->getCursorPos());
    default:
        return CMC_Runner::run(id, object, container, args);
    }
}
