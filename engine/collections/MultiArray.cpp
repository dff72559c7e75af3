/*
 * Keeps a script grid of basic values addressed by integer coordinates, with storage only for the
 * first two: a value sits at c0 + c1 * sizes[0] in a flat vector of owned clones. set grows the
 * sizes by doubling before it places a value, while get and count only read. save, load and
 * serializeState share one record format, written by writeGrid and read by readGrid, which
 * replaces the grid only after a complete read. The runner turns script calls into these methods
 * and reads the coordinates from the arguments.
 */
#include "collections/MultiArray.h"

#include "base/Archive.h"
#include "base/File.h"
#include "base/LoadBounds.h"
#include "base/ReplacingFile.h"
#include "script/Element.h"
#include "script/ObjectsContainer.h"
#include "script/RunnerFactory.h"
#include "script/String.h"
#include "script/TypeRegistry.h"
#include "script/Values.h"
#include "script/VariableFactory.h"

#include <cstdint>

namespace {

// Factory handed to the type registration; builds the grid from its definition record.
CMC_Object* makeMultiArray(CMC_ObjectsContainer* container, CMElement* element)
{
    return new CMC_MultiArray(container, element);
}

CMC_RegisterType typeRegistration("MULTIARRAY", 3, &makeMultiArray);
CMC_RegisterRunner<CMC_MultiArray_Runner> runnerRegistration({MC_MULTIARRAY});

// Deletes every owned value and nulls its slot but keeps the vector's length, so indexes stay
// valid and the slots can be filled again.
void deleteAll(std::vector<CMC_Variable*>& cells)
{
    for (CMC_Variable*& v : cells) {
        delete v;
        v = nullptr;
    }
}

// Sizes within the limits: each at least 1, the product within MAX_CELLS
// and the first two within MAX_SLOTS.
bool fits(const std::vector<int>& sizes, int64_t* product)
{
    int64_t p = 1;
    for (int s : sizes) {
        if (s < 1)
            return false;
        p *= s;
        // Checked after each multiply, so the product is rejected at the first size that takes it
        // past MAX_CELLS, before later sizes multiply it further.
        if (p > CMC_MultiArray::MAX_CELLS)
            return false;
    }
    *product = p;
    // Reads sizes[0] and sizes[1], so callers pass at least two sizes; *product is set whenever
    // the loop passes, even when this last check fails.
    return int64_t(sizes[0]) * sizes[1] <= CMC_MultiArray::MAX_SLOTS;
}

} // namespace

CMC_MultiArray::CMC_MultiArray(CMC_ObjectsContainer* container, CMElement* element)
    : CMC_Object(container, element, MC_MULTIARRAY), cellCount(0), dimensions(0)
{
    // Without a record the grid gets MIN_DIMENSIONS; a DIMENSIONS value outside the limits is
    // clamped by reset.
    reset(element ? element->getPropertyIntValue(CXString("DIMENSIONS")) : MIN_DIMENSIONS);
    initializeBehaviours(container, element);
}

CMC_MultiArray::CMC_MultiArray(CMC_ObjectsContainer* container, const CXString& n)
    : CMC_Object(n, MC_MULTIARRAY), cellCount(0), dimensions(0)
{
    // This base constructor takes no container, so the scene is set here; save and load use it for
    // the window.
    scene = container;
    reset(MIN_DIMENSIONS);
}

CMC_MultiArray::~CMC_MultiArray() { deleteAll(cells); }

// Fewer than two dimensions would leave the second coordinate without a
// size; more than the maximum would make the grid too large.
void CMC_MultiArray::reset(int dimensionCount)
{
    dimensions = dimensionCount < MIN_DIMENSIONS ? MIN_DIMENSIONS
                 : dimensionCount > MAX_DIMENSIONS ? MAX_DIMENSIONS
                                                   : dimensionCount;
    sizes.assign(size_t(dimensions), INITIAL_SIZE);
    // cellCount is the product of all sizes, for example INITIAL_SIZE cubed for three dimensions,
    // while the storage below holds slots for the first two dimensions only.
    cellCount = 1;
    for (int d = 0; d < dimensions; ++d)
        cellCount *= INITIAL_SIZE;
    // Old values are deleted before the slots are reassigned, because assign alone would drop the
    // pointers without freeing them.
    deleteAll(cells);
    cells.assign(size_t(INITIAL_SIZE) * INITIAL_SIZE, nullptr);
}

CXString** CMC_MultiArray::getBehavioursList()
{
    static const char* const names[] = {"ONINIT", "ONDONE", "ONSIGNAL", nullptr};
    return makeEventList(names);
}

// Empties every cell but leaves the sizes and the storage length as they are.
void CMC_MultiArray::removeAll() { deleteAll(cells); }

int CMC_MultiArray::coordinate(const int* coords, int count, int dimension)
{
    // A coordinate the caller did not pass reads as 0, so a call with one coordinate addresses c1
    // = 0.
    return coords && dimension < count ? coords[dimension] : 0;
}

bool CMC_MultiArray::validateSize(const int* coords, int count)
{
    // Works on a copy of the sizes, so a refusal at any dimension leaves the grid untouched.
    std::vector<int> grown(sizes);
    bool changed = false;
    for (int d = 0; d < dimensions; ++d) {
        int c = coordinate(coords, count, d);
        if (c < 0)
            return false;
        int64_t s = grown[size_t(d)];
        // Doubles the size until it exceeds the coordinate: a size of 4 with coordinate 9 becomes
        // 8, then 16.
        while (s <= c && s <= MAX_CELLS)
            s *= 2;
        if (s > MAX_CELLS)
            return false;
        changed = changed || s != grown[size_t(d)];
        grown[size_t(d)] = int(s);
    }
    // Coordinates already inside the grid need no move and no limit check.
    if (!changed)
        return true;
    int64_t product = 0;
    if (!fits(grown, &product))
        return false;
    // Each value keeps its first two coordinates under the new row length.
    std::vector<CMC_Variable*> moved(size_t(grown[0]) * size_t(grown[1]), nullptr);
    size_t oldRow = size_t(sizes[0]), newRow = size_t(grown[0]);
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i])
            moved[i % oldRow + i / oldRow * newRow] = cells[i];
    // After the swap, moved holds the old vector, whose pointers now also sit in cells, and it is
    // destroyed without deleting the values.
    cells.swap(moved);
    sizes.swap(grown);
    cellCount = int(product);
    return true;
}

int CMC_MultiArray::getIndex(const int* coords, int count)
{
    // Only the first two coordinates pick the slot; any further ones are checked for sign alone.
    int c0 = coordinate(coords, count, 0);
    int c1 = coordinate(coords, count, 1);
    for (int d = 0; d < count && d < dimensions; ++d)
        if (coords[d] < 0)
            return -1;
    int64_t index = int64_t(c0) + int64_t(c1) * sizes[0];
    // An index past the storage gives -1 rather than reading outside it.
    return index < int64_t(cells.size()) ? int(index) : -1;
}

void CMC_MultiArray::set(const int* coords, int count, CMC_Variable* value)
{
    // Cells hold basic values only: anything else has no file form.
    if (!value || isStopValue(value) || !CMC_Variable::isBasicType(value->getType()))
        return;
    // The grid grows before the index is taken, so the index uses the new row length.
    if (!validateSize(coords, count))
        return;
    int index = getIndex(coords, count);
    if (index < 0)
        return;
    // The grid keeps its own clone and deletes the value it replaces; the caller's value is not
    // stored.
    delete cells[size_t(index)];
    cells[size_t(index)] = static_cast<CMC_Variable*>(value->clone());
}

CMC_Variable* CMC_MultiArray::get(const int* coords, int count)
{
    int index = getIndex(coords, count);
    // The stored value itself, still owned by the grid; the runner hands scripts a copy.
    return index < 0 ? nullptr : cells[size_t(index)];
}

int CMC_MultiArray::count(CMC_Variable* value)
{
    int n = 0;
    // Empty cells are skipped, so a null cell never adds to the count.
    for (CMC_Variable* cell : cells)
        if (cell && cell->equals(value))
            ++n;
    return n;
}

int CMC_MultiArray::getSize(int dimension)
{
    return dimension >= 0 && dimension < dimensions ? sizes[size_t(dimension)] : 0;
}

void CMC_MultiArray::save(const CXString& fileName)
{
    CReplacingFile file;
    // When the open fails, tellNotMade reports it and nothing is written.
    if (file.Open(scene ? scene->getWindow() : nullptr, fileName,
                  CFile::MODE_WRITE | CFile::MODE_UPDATE | CFile::MODE_BINARY) != 0)
        return file.tellNotMade("array file", fileName);
    CXArchive ar(&file, true);
    writeGrid(ar);
    // Whether the archive reported no error is passed to commitOrTell.
    file.commitOrTell("array file", fileName, ar.LastError() == 0);
}

void CMC_MultiArray::load(const CXString& fileName)
{
    CFile file;
    // A file that cannot be opened leaves the grid as it was, with no report.
    if (file.Open(scene ? scene->getWindow() : nullptr, fileName, CFile::MODE_READ | CFile::MODE_BINARY) != 0)
        return;
    CXArchive ar(&file, false);
    readGrid(ar);
}

void CMC_MultiArray::serializeState(CXArchive* ar)
{
    // Both directions carry the name before the grid, so a snapshot reads back in the order it was
    // written.
    if (ar->isStoring()) {
        *ar << name;
        writeGrid(*ar);
        return;
    }
    *ar >> &name;
    readGrid(*ar);
}

void CMC_MultiArray::writeGrid(CXArchive& ar)
{
    // Record layout: the dimension count, each size, then an index and a typed value for each
    // filled cell only.
    ar << dimensions;
    for (int s : sizes)
        ar << s;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i]) {
            ar << int(i);
            cells[i]->store(&ar);
        }
    }
    // cellCount is at least every index written, since the storage has sizes[0] * sizes[1] slots
    // and every other size is at least 1, so readGrid takes it as the end mark.
    ar << cellCount;
}

// The grid is read into one of its own, which takes the place of this one
// only when every record was read.
void CMC_MultiArray::readGrid(CXArchive& ar)
{
    int d = 0;
    ar >> &d;
    // A dimension count outside the limits, or a failed read, leaves the grid unchanged.
    if (ar.LastError() || d < MIN_DIMENSIONS || d > MAX_DIMENSIONS)
        return;
    std::vector<int> read(size_t(d), 0);
    for (int& s : read)
        ar >> &s;
    int64_t product = 0;
    if (ar.LastError() || !fits(read, &product))
        return;
    // Past what the file being loaded may ask for, the cells are read and
    // not kept.
    bool kept = CLoadBounds::claim(int64_t(read[0]) * read[1], sizeof(CMC_Variable*));
    // When the claim is refused, fresh stays empty, so every record is still consumed but none is
    // stored.
    std::vector<CMC_Variable*> fresh(kept ? size_t(read[0]) * size_t(read[1]) : 0, nullptr);
    bool complete = false;
    // At most product records are read, so a longer stream cannot run past the grid's cell count.
    for (int64_t k = 0; k < product; ++k) {
        int index = -1;
        ar >> &index;
        if (ar.LastError() || index < 0)
            break;
        // Any index at or above product is taken as the end mark, where writeGrid writes
        // cellCount.
        if (index >= product) {
            complete = true; // the end mark
            break;
        }
        CMC_Variable* value = CMC_VariableFactory::restore(&ar);
        if (!value)
            break;
        // Slots past the first two dimensions are never written; such a
        // record is skipped.
        kept = kept && CLoadBounds::claim(CLoadBounds::VALUE_BYTES);
        if (kept && size_t(index) < fresh.size()) {
            delete fresh[size_t(index)];
            // The grid keeps a clone, and the restored value goes to CMC_Object::flush below in
            // every case.
            fresh[size_t(index)] = static_cast<CMC_Variable*>(value->clone());
        }
        CMC_Object::flush(value);
        // Reading product records without an end mark also counts as complete.
        complete = k + 1 == product;
    }
    // On any failure the values read so far are freed and the grid keeps its old contents.
    if (!complete || !kept) {
        deleteAll(fresh);
        return;
    }
    // Only now are the old values freed, and the new cells, sizes and counts put in place
    // together.
    deleteAll(cells);
    cells.swap(fresh);
    sizes.swap(read);
    dimensions = d;
    cellCount = int(product);
}

void CMC_MultiArray_Runner::prepareMthHashSet()
{
    CMC_Runner::prepareMthHashSet();
    static const char* const names[] = {"SET", "GET", "GETSIZE", "COUNT", "LOAD", "SAVE", "SAFEGET"};
    // Each name gets SET plus its position, so the method ids must follow the order of this list.
    for (int i = 0; i < int(sizeof names / sizeof names[0]); ++i)
        registerMethod(names[i], SET + i);
}

int CMC_MultiArray_Runner::readCoordinates(CXVector* args, int first, int last, int* coords)
{
    int n = 0;
    // Arguments past MAX_DIMENSIONS coordinates are ignored, so coords cannot overflow; the number
    // read is returned.
    for (int i = first; i < last && n < CMC_MultiArray::MAX_DIMENSIONS; ++i)
        coords[n++] = getParameterInteger(args, i)->getValue();
    return n;
}

// A call without the arguments a method needs does nothing.
CMC_Variable* CMC_MultiArray_Runner::run(int id, CMC_Object* object, CMC_ObjectsContainer* container,
                                         CXVector* args)
{
    // Objects of another type go to the base runner.
    if (!object || object->getType() != MC_MULTIARRAY)
        return CMC_Runner::run(id, object, container, args);
    CMC_MultiArray* grid = static_cast<CMC_MultiArray*>(object);
    int argc = getArgCount(args);
    int coords[CMC_MultiArray::MAX_DIMENSIONS] = {};
    switch (id) {
    case SET:
        if (argc >= 2) {
            // The last argument is the value and the rest are coordinates: SET(1, 2, 5) stores 5
            // at (1, 2).
            int n = readCoordinates(args, 0, argc - 1, coords);
            grid->set(coords, n, getParameter(args, argc - 1));
        }
        return nullptr;
    case GET:
    case SAFEGET: {
        if (argc < 1)
            return nullptr;
        int n = readCoordinates(args, 0, argc, coords);
        CMC_Variable* value = grid->get(coords, n);
        if (value)
            return CMC_VariableFactory::copyVariable(value);
        // An empty or outside cell gives the text NULL from GET and the integer 0 from SAFEGET.
        if (id == GET)
            return CMC_String::temporary(CXString("NULL"));
        return CMC_Integer::temporary(0);
    }
    case GETSIZE:
        if (argc < 1)
            return nullptr;
        // A dimension outside the grid gives 0.
        return CMC_Integer::temporary(grid->getSize(getParameterInteger(args, 0)->getValue()));
    case COUNT:
        if (argc < 1)
            return nullptr;
        return CMC_Integer::temporary(grid->count(getParameter(args, 0)));
    case LOAD:
        if (argc >= 1)
            grid->load(getParameterString(args, 0)->getValue());
        return nullptr;
    case SAVE:
        if (argc >= 1)
            grid->save(getParameterString(args, 0)->getValue());
        return nullptr;
    default:
        return CMC_Runner::run(id, object, container, args);
    }
}
