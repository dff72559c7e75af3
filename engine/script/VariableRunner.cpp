/*
 * Carries out the methods of script variables. run takes a method id and an object; anything that
 * is not a variable, or an id not handled here, goes to the base runner. Most operations read the
 * variable through the readInteger/readDouble helpers, compute, make a temporary holding the
 * result, and then store the result converted to the variable's own type with
 * writeInteger/writeDouble. prepareMthHashSet registers the names in methodNames, which is how an
 * id can reach run. runStatement differs from run only for a STRING's ADD.
 */
#include "script/VariableRunner.h"

#include "base/Path.h"
#include "base/ReplacingFile.h"
#include "base/XArray.h"
#include "base/XRandom.h"
#include "platform/Clock.h"
#include "script/ObjectsContainer.h"
#include "script/RunnerFactory.h"
#include "script/String.h"
#include "script/Values.h"
#include "script/VariableFactory.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// A namespace-scope object, so it is constructed during static initialization, before any script
// runs; the list gives the value types this runner is tied to.
CMC_RegisterRunner<CMC_Variable_Runner> registration({MC_INTEGER, MC_STRING, MC_BOOL, MC_DOUBLE, MC_EXPRESSION});

// Degrees from radians, and radians from degrees with pi / 180 taken at
// single precision, as titles were made with.
const double DEGREES = 57.29577950560105;
const double RADIANS = 0.01745329238474369;

// Each name is registered with its id by prepareMthHashSet, so table order does not matter. A new
// method needs an entry here, an enum value and a case in run; there is no id 19.
const struct {
    const char* name;
    int id;
} methodNames[] = {
    {"SET", CMC_Variable_Runner::SET},
    {"SWITCH", CMC_Variable_Runner::SWITCH},
    {"CLEAR", CMC_Variable_Runner::CLEAR},
    {"INC", CMC_Variable_Runner::INC},
    {"DEC", CMC_Variable_Runner::DEC},
    {"ADD", CMC_Variable_Runner::ADD},
    {"MUL", CMC_Variable_Runner::MUL},
    {"RESETINI", CMC_Variable_Runner::RESETINI},
    {"SETDEFAULT", CMC_Variable_Runner::SETDEFAULT},
    {"SUB", CMC_Variable_Runner::SUB},
    {"DIV", CMC_Variable_Runner::DIV},
    {"MOD", CMC_Variable_Runner::MOD},
    {"ABS", CMC_Variable_Runner::ABS},
    {"AND", CMC_Variable_Runner::AND},
    {"OR", CMC_Variable_Runner::OR},
    {"NOT", CMC_Variable_Runner::NOT},
    {"XOR", CMC_Variable_Runner::XOR},
    {"POWER", CMC_Variable_Runner::POWER},
    {"SQRT", CMC_Variable_Runner::SQRT},
    {"CLAMP", CMC_Variable_Runner::CLAMP},
    {"LENGTH", CMC_Variable_Runner::LENGTH},
    {"ARCTAN", CMC_Variable_Runner::ARCTAN},
    {"GET", CMC_Variable_Runner::GET},
    {"MINA", CMC_Variable_Runner::MINA},
    {"MAXA", CMC_Variable_Runner::MAXA},
    {"ARCTANEX", CMC_Variable_Runner::ARCTANEX},
    {"SINUS", CMC_Variable_Runner::SINUS},
    {"COSINUS", CMC_Variable_Runner::COSINUS},
    {"UPPER", CMC_Variable_Runner::UPPER},
    {"FIND", CMC_Variable_Runner::FIND},
    {"CUT", CMC_Variable_Runner::CUT},
    {"REPLACEAT", CMC_Variable_Runner::REPLACEAT},
    {"INSERTAT", CMC_Variable_Runner::INSERTAT},
    {"REPLACE", CMC_Variable_Runner::REPLACE},
    {"ROUND", CMC_Variable_Runner::ROUND},
    {"ISUPPERLETTER", CMC_Variable_Runner::ISUPPERLETTER},
    {"SGN", CMC_Variable_Runner::SGN},
    {"COPYFILE", CMC_Variable_Runner::COPYFILE},
    {"RANDOM", CMC_Variable_Runner::RANDOM},
    {"LOG", CMC_Variable_Runner::LOG},
};

// Unchecked casts: every caller tests getType() first, and a wrong type here reads memory as the
// wrong class.
CMC_Integer* asInteger(CMC_Variable* v) { return static_cast<CMC_Integer*>(v); }
CMC_Double* asDouble(CMC_Variable* v) { return static_cast<CMC_Double*>(v); }
CMC_String* asString(CMC_Variable* v) { return static_cast<CMC_String*>(v); }

// A variable's value read as one type, without touching the pools for the
// basic types.
int readInteger(CMC_Variable* v)
{
    switch (v->getType()) {
    case MC_INTEGER: return asInteger(v)->getValue();
    case MC_DOUBLE: return CMC_Double::round(asDouble(v)->getValue());
    case MC_BOOL: return static_cast<CMC_Bool*>(v)->getValue() ? 1 : 0;
    case MC_STRING: return asString(v)->getValue().toNumber();
    default: {
        // convert may hand back v itself or a new object; only a new one is flushed. A null
        // result, or a result that is not INTEGER, reads as 0.
        CMC_Variable* c = v->convert(MC_INTEGER);
        int n = c && c->getType() == MC_INTEGER ? asInteger(c)->getValue() : 0;
        if (c != v)
            CMC_Object::flush(c);
        return n;
    }
    }
}

double readDouble(CMC_Variable* v)
{
    switch (v->getType()) {
    case MC_INTEGER: return double(asInteger(v)->getValue());
    case MC_DOUBLE: return asDouble(v)->getValue();
    case MC_BOOL: return static_cast<CMC_Bool*>(v)->getValue() ? 1.0 : 0.0;
    case MC_STRING: return asString(v)->getValue().toDouble();
    default: {
        CMC_Variable* c = v->convert(MC_DOUBLE);
        double d = c && c->getType() == MC_DOUBLE ? asDouble(c)->getValue() : 0.0;
        if (c != v)
            CMC_Object::flush(c);
        return d;
    }
    }
}

// Stores through the variable's own setValue, converted to its type; a
// value that is no basic type keeps what it has.
void writeInteger(CMC_Variable* v, int n)
{
    switch (v->getType()) {
    case MC_INTEGER: asInteger(v)->setValue(n); break;
    case MC_DOUBLE: asDouble(v)->setValue(double(n)); break;
    case MC_BOOL: static_cast<CMC_Bool*>(v)->setValue(n != 0); break;
    case MC_STRING: asString(v)->setValue(CXString::toString(n)); break;
    default: break;
    }
}

void writeDouble(CMC_Variable* v, double d)
{
    switch (v->getType()) {
    // A double stored into an INTEGER goes through CMC_Double::round rather than a cast, so it
    // matches the way readInteger reads a DOUBLE.
    case MC_INTEGER: asInteger(v)->setValue(CMC_Double::round(d)); break;
    case MC_DOUBLE: asDouble(v)->setValue(d); break;
    case MC_BOOL: static_cast<CMC_Bool*>(v)->setValue(d != 0.0); break;
    case MC_STRING: asString(v)->setValue(CXString::toString(d)); break;
    default: break;
    }
}

// start + count without overflow, held to the int range.
int endOf(int start, int count)
{
    // The sum is taken in 64 bits; for example, start INT_MAX with count 1 gives 2147483648, which
    // is held to INT_MAX instead of wrapping negative.
    int64_t end = int64_t(start) + count;
    return end > INT_MAX ? INT_MAX : (end < INT_MIN ? INT_MIN : int(end));
}

// text after put was inserted at start, one insertion after the other,
// times times: each cuts the text as it stands then, so a start past the
// end appends until the text reaches it.
CXString insertedTimes(const CXString& text, int start, const CXString& put, int times)
{
    const int n = put.getLength();
    if (n == 0)
        return text;
    CXString grown(text);
    // Example: text "ab", start 4, put "x", times 3. The text grows to "abx" and then "abxx",
    // leaving times at 1. The result is Left(4) "abxx" plus "x" plus Right(4) "", which is
    // "abxxx". This is the same result as repeating one insertion three times.
    for (; times > 0 && grown.getLength() < start; --times)
        grown += put;
    // Every insertion was spent on appending, so nothing is left to place at start.
    if (times == 0)
        return grown;
    CXString result = grown.Left(start);
    for (; times > 0; --times)
        result += put;
    result += grown.Right(start);
    return result;
}

} // namespace

void CMC_Variable_Runner::prepareMthHashSet()
{
    // The base runner's names are registered first, then this runner's names are added.
    CMC_Runner::prepareMthHashSet();
    for (const auto& m : methodNames)
        registerMethod(m.name, m.id);
}

CMC_Variable* CMC_Variable_Runner::run(int id, CMC_Object* object, CMC_ObjectsContainer* container,
                                       CXVector* args)
{
    if (!object || !CMC_Variable::isVariableType(object->getType()))
        return CMC_Runner::run(id, object, container, args);
    CMC_Variable* v = static_cast<CMC_Variable*>(object);
    int argc = getArgCount(args);
    // Decides how SUB, NOT and ISUPPERLETTER are dispatched: as string edits or as arithmetic or
    // bit operations.
    bool isString = v->getType() == MC_STRING;
    switch (id) {
    case SET: {
        CMC_Variable* value = getArgument(args, 0);
        // SET without an argument leaves the variable unchanged.
        if (value)
            v->set(value);
        return nullptr;
    }
    case SWITCH:
        v->swap(getArgument(args, 0), getArgument(args, 1));
        return nullptr;
    case CLEAR:
        v->clear();
        return nullptr;
    case INC:
        v->inc();
        return nullptr;
    case DEC:
        v->dec();
        return nullptr;
    case ADD:
        // The op codes passed to calculate are 1 add, 2 subtract, 3 multiply, 4 divide and 5
        // modulo. Only ADD asks for the result value.
        return arithmetic(v, args, 1, true);
    case MUL:
        return arithmetic(v, args, 3, false);
    case RESETINI:
        v->resetINI();
        return nullptr;
    case SETDEFAULT:
        if (argc > 0)
            v->setDefault(getParameter(args, 0));
        return nullptr;
    case SUB:
        return isString ? editString(v, args, id) : arithmetic(v, args, 2, false);
    case DIV:
        return arithmetic(v, args, 4, false);
    case MOD:
        return arithmetic(v, args, 5, false);
    case ABS: {
        if (argc < 1)
            return nullptr;
        int n = getParameterInteger(args, 0)->getValue();
        // The negation is done in unsigned arithmetic, so INT_MIN wraps back to INT_MIN rather
        // than overflowing a signed int. ABS reads its argument, not the variable.
        int a = n < 0 ? int(0u - unsigned(n)) : n;
        // The result is made from the int before it is stored. On a BOOL, ABS -5 returns 5 while
        // the variable becomes true.
        CMC_Variable* r = CMC_Integer::temporary(a);
        writeInteger(v, a);
        return r;
    }
    case AND:
    case OR:
    case XOR:
        return bitwise(v, args, id);
    case NOT:
        return isString ? editString(v, args, id) : bitwise(v, args, id);
    case POWER:
        return power(v, args);
    case SQRT: {
        // SQRT takes no argument and reads the variable itself; a negative value gives NaN.
        double d = std::sqrt(readDouble(v));
        CMC_Variable* r = CMC_Double::temporary(d);
        writeDouble(v, d);
        return r;
    }
    case CLAMP:
        return clamp(v, args);
    case LENGTH:
        return length(v, args);
    case ARCTAN:
    case ARCTANEX:
    case SINUS:
    case COSINUS:
        return angle(v, args, id);
    case GET:
        return get(v, args);
    case MINA:
    case MAXA:
        return minMax(v, args, id == MAXA);
    case UPPER:
    case FIND:
    case CUT:
    case REPLACEAT:
    case INSERTAT:
    case REPLACE:
        return editString(v, args, id);
    case ISUPPERLETTER:
        if (argc < 1)
            return nullptr;
        // Any variable that is not a STRING answers false, without looking at the argument.
        return isString ? editString(v, args, id) : CMC_Bool::temporary(false);
    case ROUND:
        return round(v);
    case SGN: {
        double d = readDouble(v);
        // SGN only returns the sign; the variable is not changed.
        return CMC_Integer::temporary(d > 0.0 ? 1 : (d < 0.0 ? -1 : 0));
    }
    case COPYFILE:
        return copyFile(container, args);
    case RANDOM:
        return random(v, args);
    case LOG:
        return log(v, args);
    default:
        return CMC_Runner::run(id, object, container, args);
    }
}

CMC_Variable* CMC_Variable_Runner::runStatement(int id, CMC_Object* object, CMC_ObjectsContainer* container,
                                                CXVector* args)
{
    // Through run, the same ADD would ask for a result; here giveResult is false, so nothing is
    // made.
    if (id == ADD && object && object->getType() == MC_STRING)
        return arithmetic(static_cast<CMC_Variable*>(object), args, 1, false);
    return run(id, object, container, args);
}

// The other value combined through the variable type's calculate, then
// assigned, so the change is reported as any assignment. The result is the
// temporary calculate made; a STRING adds in place (CMC_String::add), and
// makes it only when giveResult asks for it.
CMC_Variable* CMC_Variable_Runner::arithmetic(CMC_Variable* v, CXVector* args, int op, bool giveResult)
{
    if (getArgCount(args) < 1)
        return nullptr;
    // A STRING's ADD bypasses calculate entirely and appends through the string's own add.
    if (op == 1 && v->getType() == MC_STRING)
        return asString(v)->add(getArgument(args, 0), giveResult);
    CMC_Variable* r = v->calculate(getArgument(args, 0), op);
    // With no result, or a stop value, the variable is left untouched.
    if (!r || isStopValue(r))
        return nullptr;
    v->set(r);
    if (giveResult)
        return r;
    // When no result is wanted, the temporary is flushed here, so it is not kept.
    CMC_Object::flush(r);
    return nullptr;
}

CMC_Variable* CMC_Variable_Runner::bitwise(CMC_Variable* v, CXVector* args, int id)
{
    int x = readInteger(v);
    if (id == NOT) {
        x = ~x;
    } else {
        if (getArgCount(args) < 1)
            return nullptr;
        int n = getParameterInteger(args, 0)->getValue();
        // Example: 6 XOR 3 gives 5, and 5 AND 3 gives 1. NOT, handled above, takes no argument.
        x = id == AND ? (x & n) : (id == OR ? (x | n) : (x ^ n));
    }
    CMC_Variable* r = CMC_Integer::temporary(x);
    writeInteger(v, x);
    return r;
}

// The variable takes the value first, then the result is made.
CMC_Variable* CMC_Variable_Runner::power(CMC_Variable* v, CXVector* args)
{
    if (getArgCount(args) < 1)
        return nullptr;
    // Only INTEGER and DOUBLE variables take a power; BOOL and STRING variables give null and keep
    // their value.
    if (v->getType() == MC_INTEGER) {
        int e = getParameterInteger(args, 0)->getValue();
        int p = CMC_Double::truncate(std::pow(double(asInteger(v)->getValue()), double(e)));
        asInteger(v)->setValue(p);
        return CMC_Integer::temporary(p);
    }
    if (v->getType() == MC_DOUBLE) {
        double e = getParameterDouble(args, 0)->getValue();
        double p = std::pow(asDouble(v)->getValue(), e);
        asDouble(v)->setValue(p);
        return CMC_Double::temporary(p);
    }
    return nullptr;
}

// Low is tested first, so with low above high a value below low becomes low.
CMC_Variable* CMC_Variable_Runner::clamp(CMC_Variable* v, CXVector* args)
{
    if (getArgCount(args) < 2)
        return nullptr;
    if (v->getType() == MC_INTEGER) {
        int low = getParameterInteger(args, 0)->getValue();
        int high = getParameterInteger(args, 1)->getValue();
        int x = asInteger(v)->getValue();
        // Example with low 10 and high 5: x 7 becomes 10 because it is below low, and x 12 becomes
        // 5 because it is above high.
        x = x < low ? low : (x > high ? high : x);
        CMC_Variable* r = CMC_Integer::temporary(x);
        asInteger(v)->setValue(x);
        return r;
    }
    if (v->getType() == MC_DOUBLE) {
        double low = getParameterDouble(args, 0)->getValue();
        double high = getParameterDouble(args, 1)->getValue();
        double x = asDouble(v)->getValue();
        x = x < low ? low : (x > high ? high : x);
        CMC_Variable* r = CMC_Double::temporary(x);
        asDouble(v)->setValue(x);
        return r;
    }
    return nullptr;
}

// y squared is rounded to single precision before the sum.
CMC_Variable* CMC_Variable_Runner::length(CMC_Variable* v, CXVector* args)
{
    // For a STRING, the character count is returned without arguments and nothing is stored. For
    // numbers, the variable's own value is ignored: arguments 3 and 4 give sqrt(9 + 16) = 5, which
    // is stored.
    if (v->getType() == MC_STRING)
        return CMC_Integer::temporary(asString(v)->getValue().getLength());
    if (v->getType() != MC_INTEGER && v->getType() != MC_DOUBLE)
        return nullptr;
    if (getArgCount(args) < 2)
        return nullptr;
    double x = getParameterDouble(args, 0)->getValue();
    double y = getParameterDouble(args, 1)->getValue();
    double d = std::sqrt(x * x + double(float(y * y)));
    CMC_Variable* r = CMC_Double::temporary(d);
    writeDouble(v, d);
    return r;
}

CMC_Variable* CMC_Variable_Runner::angle(CMC_Variable* v, CXVector* args, int id)
{
    int argc = getArgCount(args);
    // ARCTANEX needs y and x; the other angle methods need one value.
    if (argc < (id == ARCTANEX ? 2 : 1))
        return nullptr;
    double a = getParameterDouble(args, 0)->getValue();
    double d;
    if (id == ARCTAN) {
        d = std::atan(a) * DEGREES;
    } else if (id == SINUS) {
        d = std::sin(a * RADIANS);
    } else if (id == COSINUS) {
        d = std::cos(a * RADIANS);
    } else {
        double x = getParameterDouble(args, 1)->getValue();
        // The first argument is y. Example: y -1 and x 0 give -90 degrees, which the step below
        // turns into 270.
        d = std::atan2(a, x) * DEGREES;
        if (d < 0.0)
            d += 360.0;
        if (argc > 2) {
            double offset = getParameterDouble(args, 2)->getValue();
            // Example: d 350 with offset 20 gives 370, truncated and then taken mod 360, which is
            // 10.
            d = double(CMC_Integer::mod(CMC_Double::truncate(offset + d), 360));
        }
    }
    CMC_Variable* r = CMC_Double::temporary(d);
    writeDouble(v, d);
    return r;
}

CMC_Variable* CMC_Variable_Runner::get(CMC_Variable* v, CXVector* args)
{
    switch (v->getType()) {
    case MC_INTEGER:
        return CMC_Integer::temporary(asInteger(v)->getValue());
    case MC_DOUBLE:
        return CMC_Double::temporary(asDouble(v)->getValue());
    case MC_STRING: {
        CXString text = asString(v)->getValue();
        int argc = getArgCount(args);
        if (argc == 0)
            return CMC_String::temporary(text);
        int start = getParameterInteger(args, 0)->getValue();
        if (argc == 1)
            return CMC_String::temporary(start >= 0 ? text.Mid(start, endOf(start, 1)) : CXString());
        int count = getParameterInteger(args, 1)->getValue();
        // A count of -1 reads to the end. "hello" GET 1, 3 is Mid(1, 4), which is "ell".
        int end = count == -1 ? text.getLength() : endOf(start, count);
        return CMC_String::temporary(start >= 0 ? text.Mid(start, end) : CXString());
    }
    default:
        // Other types get the variable itself back rather than a new temporary.
        return v;
    }
}

// Only a strictly smaller (larger) argument replaces the pick.
CMC_Variable* CMC_Variable_Runner::minMax(CMC_Variable* v, CXVector* args, bool max)
{
    int argc = getArgCount(args);
    if (argc < 1)
        return nullptr;
    // The variable's own value takes no part in the choice, though the pick is stored into it. For
    // MAXA 3, 7, 7 the first 7 stays the pick.
    double pick = getParameterDouble(args, 0)->getValue();
    for (int i = 1; i < argc; ++i) {
        double x = getParameterDouble(args, i)->getValue();
        if (max ? x > pick : x < pick)
            pick = x;
    }
    CMC_Variable* r = CMC_Double::temporary(pick);
    writeDouble(v, pick);
    return r;
}

// The integer part, plus one when the first two decimals reach 50; so
// negative values are cut toward zero.
CMC_Variable* CMC_Variable_Runner::round(CMC_Variable* v)
{
    if (v->getType() != MC_DOUBLE)
        return nullptr;
    double x = asDouble(v)->getValue();
    // Examples: 2.5 gives hundredths 50 and returns 3; 2.49 gives 49 and returns 2; 2.995 gives
    // trunc(299.5) = 299, so hundredths 99, and returns 3. Only a DOUBLE is rounded, and it is not
    // stored.
    double hundredths = std::fmod(std::trunc(x * 100.0), 100.0);
    int64_t n = int64_t(CMC_Double::truncate(x)) + (hundredths >= 50.0 ? 1 : 0);
    // Only the top is held, and only to INT_MAX.
    return CMC_Integer::temporary(n > INT_MAX ? INT_MAX : int(n));
}

CMC_Variable* CMC_Variable_Runner::copyFile(CMC_ObjectsContainer* container, CXVector* args)
{
    if (getArgCount(args) < 2)
        return nullptr;
    // With no container, both names are resolved without a window; the raw names are passed along
    // too.
    CWindow* window = container ? container->getWindow() : nullptr;
    const CXString sourceName = getParameterString(args, 0)->getValue();
    const CXString name = getParameterString(args, 1)->getValue();
    return CMC_Bool::temporary(CReplacingFile::copy(CPath::resolveFileNameEx(window, sourceName),
                                                    CPath::resolveFileNameEx(window, name), sourceName, name));
}

// The generator is seeded with the calendar second at every call, as
// titles expect.
CMC_Variable* CMC_Variable_Runner::random(CMC_Variable* v, CXVector* args)
{
    // Each call seeds and then draws once, so calls with the same bounds within one calendar
    // second give the same number.
    CXRandom::seed(uint32_t(platform::GetUnixTime()));
    int argc = getArgCount(args);
    int n = 0;
    // Without arguments the result is 0. Only an INTEGER variable stores the number.
    if (argc == 1)
        n = CXRandom::random(getParameterInteger(args, 0)->getValue());
    else if (argc >= 2) {
        int low = getParameterInteger(args, 0)->getValue();
        n = CXRandom::random(low, getParameterInteger(args, 1)->getValue());
    }
    CMC_Variable* r = CMC_Integer::temporary(n);
    if (v->getType() == MC_INTEGER)
        asInteger(v)->setValue(n);
    return r;
}

CMC_Variable* CMC_Variable_Runner::log(CMC_Variable* v, CXVector* args)
{
    if (v->getType() != MC_DOUBLE || getArgCount(args) < 1)
        return nullptr;
    // The natural log of the argument, not of the variable, replaces the DOUBLE's value.
    double d = std::log(getParameterDouble(args, 0)->getValue());
    asDouble(v)->setValue(d);
    return CMC_Double::temporary(d);
}

// Positions are held to the text; every edit is stored with setValue.
CMC_Variable* CMC_Variable_Runner::editString(CMC_Variable* v, CXVector* args, int id)
{
    if (v->getType() != MC_STRING)
        return nullptr;
    CMC_String* s = asString(v);
    CXString text = s->getValue();
    int length = text.getLength();
    int argc = getArgCount(args);
    switch (id) {
    case UPPER:
        s->upper();
        return nullptr;
    case NOT: {
        CXString reversed(text);
        char* b = reversed.GetBuffer();
        // The bytes are swapped pairwise from both ends, so "abc" becomes "cba"; an empty text has
        // j = -1 and the loop does not run.
        for (int i = 0, j = length - 1; i < j; ++i, --j) {
            char c = b[i];
            b[i] = b[j];
            b[j] = c;
        }
        CMC_Variable* r = CMC_String::temporary(reversed);
        s->setValue(reversed);
        return r;
    }
    case ISUPPERLETTER:
        // The argument count was already checked in run before this branch is reached.
        return CMC_Bool::temporary(text.IsUpper(getParameterInteger(args, 0)->getValue()));
    case FIND: {
        if (argc < 1)
            return nullptr;
        CXString what = getParameterString(args, 0)->getValue();
        // Without a second argument, the search starts at position 0.
        int start = argc > 1 ? getParameterInteger(args, 1)->getValue() : 0;
        return CMC_Integer::temporary(text.FindSubString(what, start));
    }
    case REPLACE: {
        if (argc < 2)
            return nullptr;
        CXString what = getParameterString(args, 0)->getValue();
        CXString with = getParameterString(args, 1)->getValue();
        s->setValue(text.replace(what, with));
        return nullptr;
    }
    default:
        break;
    }
    // SUB, CUT, REPLACEAT and INSERTAT: a position, then a count or a text.
    if (argc < 2)
        return nullptr;
    int start = getParameterInteger(args, 0)->getValue();
    // A negative position counts as 0; positions past the end are handled per method below.
    if (start < 0)
        start = 0;
    switch (id) {
    case SUB: {
        int count = getParameterInteger(args, 1)->getValue();
        // Removes count characters from start: "hello" SUB 1, 2 gives "h" plus Right(3) "lo",
        // which is "hlo". A negative count removes nothing.
        s->setValue(text.Left(start) + text.Right(endOf(start, count < 0 ? 0 : count)));
        return nullptr;
    }
    case CUT: {
        int count = getParameterInteger(args, 1)->getValue();
        int end = endOf(start, count);
        // Keeps from start to end: "hello" CUT 1, 3 is Mid(1, 4), which is "ell". A count of zero
        // or less, or one running past the text, keeps up to the end.
        if (count <= 0 || end > length)
            end = length;
        s->setValue(text.Mid(start, end));
        return nullptr;
    }
    case REPLACEAT: {
        // Overwrites in place: "hello" REPLACEAT 1, "EY" gives "hEYlo". "hello" REPLACEAT 4, "XYZ"
        // has after 7 past the length and gives "hellXYZ". A start beyond the text changes
        // nothing.
        if (start > length)
            return nullptr;
        CXString put = getParameterString(args, 1)->getValue();
        int after = endOf(start, put.getLength());
        s->setValue(text.Left(start) + put + (after <= length ? text.Right(after) : CXString()));
        return nullptr;
    }
    case INSERTAT: {
        CXString put = getParameterString(args, 1)->getValue();
        // Without a third argument, the text is inserted once; zero or negative times changes
        // nothing.
        int times = argc > 2 ? getParameterInteger(args, 2)->getValue() : 1;
        // Each insertion is an assignment of its own; only a bound
        // ONBRUTALCHANGED can see one (nothing is changed by the report
        // alone), so otherwise the text is built once.
        if (times > 1 && !s->isEventBound(CMC_Variable::EVENT_BRUTALCHANGED)) {
            s->setValue(insertedTimes(text, start, put, times));
            return nullptr;
        }
        for (; times > 0; --times) {
            // The value is read again on every pass, so each insertion works on what the previous
            // assignment left.
            text = s->getValue();
            s->setValue(text.Left(start) + put + text.Right(start));
        }
        return nullptr;
    }
    default:
        return nullptr;
    }
}
