/*
 * Script STRING variable: a text plus the default that resetINI restores, with each change
 * reported through onChange. Values of other types are read through converted as text and given
 * back with releaseConverted or flush. Results, and conversions to other types, are pooled
 * temporaries from CMC_VariableFactory or the other types' temporary().
 */
#include "script/String.h"

#include "base/Archive.h"
#include "script/Element.h"
#include "script/Values.h"
#include "script/VariableFactory.h"

#include <cstring>

CMC_String::CMC_String(const CXString& n) : CMC_Variable(n, MC_STRING) {}

CMC_String::CMC_String(const CXString& n, int poolSlot) : CMC_Variable(n, MC_STRING, poolSlot) {}

CMC_String::CMC_String(const CXString& n, const CXString& text)
    : CMC_Variable(n, MC_STRING), value(text), defaultValue(text)
{
}

CMC_String::CMC_String(CMC_ObjectsContainer* c, CMElement* e) : CMC_Variable(c, e, MC_STRING)
{
    if (!e)
        return;
    value = e->getPropertyValue(CXString("VALUE"));
    CXString def = e->getPropertyValue(CXString("DEFAULT"));
    // An empty "DEFAULT" counts as absent, so the default falls back to "VALUE".
    defaultValue = def.IsString() ? def : value;
}

void CMC_String::setValue(const CXString& text)
{
    value = text;
    onChange(false);
}

bool CMC_String::textOf(CMC_Variable* other, CXString* out)
{
    // *out is left untouched when other has no string form.
    CMC_Variable* c = converted(other, MC_STRING);
    if (!c)
        return false;
    *out = static_cast<CMC_String*>(c)->value;
    releaseConverted(c, other);
    return true;
}

void CMC_String::set(CMC_Variable* other)
{
    // When other has no text, the value stays and an unchanged assignment is still reported.
    CXString old = value;
    CXString text;
    if (textOf(other, &text))
        value = text;
    onChange(old != value);
}

void CMC_String::clear()
{
    // Clearing an already empty text is reported as no change.
    bool changed = value.IsString();
    value = "";
    onChange(changed);
}

void CMC_String::swap(CMC_Variable* a, CMC_Variable* b)
{
    CXString old = value;
    // With value "x", a "x" and b "y" the text becomes "y"; with value "z" it becomes a's "x". A
    // null a or b leaves the text and reports no change.
    if (a && b)
        value = a->toString() == value ? b->toString() : a->toString();
    onChange(old != value);
}

bool CMC_String::equals(CMC_Variable* other)
{
    CXString text;
    return textOf(other, &text) && value.equalsIgnoreCase(text);
}

int CMC_String::compare(CMC_Variable* other)
{
    CXString text;
    if (!textOf(other, &text))
        return -1;
    // For "ab" against "abc" memcmp sees two equal bytes, so r becomes 2 - 3 and the result is -1.
    // A value with no text also gives -1.
    int a = value.getLength();
    int b = text.getLength();
    int n = a < b ? a : b;
    int r = n > 0 ? std::memcmp(value.c_str(), text.c_str(), size_t(n)) : 0;
    if (r == 0)
        r = a - b;
    return r == 0 ? 0 : (r < 0 ? -1 : 1);
}

CMC_String* CMC_String::temporary(const CXString& text)
{
    CMC_String* t = CMC_VariableFactory::allocString();
    t->setValue(text);
    return t;
}

// The text is read before the string is given back, so nothing depends on
// the pool leaving it alone.
CMC_Variable* CMC_String::convert(int type)
{
    if (type == MC_STRING)
        return this;
    // Only ids from MC_INTEGER to MC_DOUBLE convert. Any id in that range other than INTEGER and
    // BOOL gives a DOUBLE.
    if (type < MC_INTEGER || type > MC_DOUBLE)
        return nullptr;
    CXString text = value;
    flush(this);
    if (type == MC_INTEGER)
        return CMC_Integer::temporary(text.toNumber());
    if (type == MC_BOOL)
        return CMC_Bool::temporary(text.toBool());
    return CMC_Double::temporary(text.toDouble());
}

// The other is given back even when it is a string itself.
CMC_Variable* CMC_String::calculate(CMC_Variable* other, int op)
{
    // When other has no string form, c is null, nothing is appended and the result is a copy of
    // this text.
    CMC_String* result = CMC_VariableFactory::allocString();
    CMC_Variable* c = converted(other, MC_STRING);
    CXString text = value;
    if (op == 1 && c)
        text += static_cast<CMC_String*>(c)->value;
    flush(c);
    result->setValue(text);
    return result;
}

CMC_Variable* CMC_String::add(CMC_Variable* other, bool giveResult)
{
    CMC_String* result = giveResult ? CMC_VariableFactory::allocString() : nullptr;
    CMC_Variable* c = converted(other, MC_STRING);
    // The change is judged by length, so appending an empty text is reported as no change.
    const int before = value.getLength();
    if (c)
        value += static_cast<CMC_String*>(c)->value;
    flush(c);
    if (result)
        result->setValue(value);
    onChange(value.getLength() != before);
    return result;
}

void CMC_String::setDefault(CMC_Variable* other)
{
    CXString text;
    if (textOf(other, &text))
        defaultValue = text;
}

void CMC_String::resetINI()
{
    // Only strings marked toIni are reset, and the reset is always reported as a change.
    if (!toIni)
        return;
    value = defaultValue;
    onChange(true);
}

void CMC_String::netstore(void* buffer)
{
    unsigned char* b = static_cast<unsigned char*>(buffer);
    // Layout: 4-byte little-endian type id, the text bytes, then NUL. "abc" takes 4 + 3 + 1 = 8
    // bytes, which is getBufferLen's 3 + 5.
    putLE32(b, MC_STRING);
    int n = value.getLength();
    if (n > 0)
        std::memcpy(b + 4, value.c_str(), size_t(n));
    b[4 + n] = 0;
}

bool CMC_String::netrestore(const void* buffer, int length)
{
    // The 4-byte type id is skipped unchecked, and a length of exactly 4 restores an empty text.
    if (!buffer || length < 4)
        return false;
    const char* text = static_cast<const char*>(buffer) + 4;
    int n = 0;
    while (n < length - 4 && text[n])
        ++n;
    value = CXString(text, n);
    return true;
}

// restore reads only the text, not the type id written before it.
void CMC_String::store(CXArchive* ar)
{
    *ar << uint32_t(MC_STRING) << value;
}

void CMC_String::restore(CXArchive* ar) { *ar >> &value; }

CXObject* CMC_String::clone()
{
    // The two-text constructor makes the copy's default its current text, not this string's
    // default.
    CMC_String* copy = new CMC_String(name, value);
    copy->markAsClone();
    return copy;
}

void CMC_String::serialize(CXArchive* ar)
{
    if (!ar)
        return;
    // The base record comes first, then value, then default, in the same order for writing and
    // reading.
    CMC_Variable::serialize(ar);
    if (ar->isStoring()) {
        *ar << value << defaultValue;
    } else {
        *ar >> &value;
        *ar >> &defaultValue;
    }
}
