/*
 * Holds one value of a number, text or time type and converts it on demand to any of the others. A
 * format code decides how the cell is read: number formats keep their value there as a 64-bit
 * pattern (signed values sign-extended, a float32 in the low four bytes), while String and Time
 * keep a pointer there to an object the variant owns and deletes in clear. Number setters clear
 * first, so a held object is freed before the format changes; stringnify and timetify keep an
 * object already of their kind. Text given to setString is parsed into a Bool, a Time or a String,
 * and convertFromString accepts a text only if its conversion prints back the same. Copying and
 * serialization branch on these three kinds of cell.
 */
#include "qelVariant.h"

#include "qelISerializer.h"
#include "qelStringConverter.h"
#include "internal/qelVariantConversions.h"

#include <cstring>

namespace QELLIB
{
namespace
{
// Converting to uint64 keeps the two's-complement pattern; a narrower signed argument is widened
// to sint64 first, so sint8 -1 is stored as 0xFFFFFFFFFFFFFFFF, the same bits as sint64 -1, which
// operator== relies on.
uint64 signExtended(sint64 value)
{
    return static_cast<uint64>(value);
}

// A float32 goes into the low four bytes; the high four stay 0.
uint64 bitsOf(float32 value)
{
    uint32 bits;
    // memcpy takes the float's exact bit pattern without reading it through a cast pointer.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint64 bitsOf(float64 value)
{
    uint64 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Every code from Bool through Float64 counts as a number whose value sits in the cell bits;
// deserializeFrom uses this to decide that eight bytes of bits follow the code.
bool isNumber(int format)
{
    return format >= qelVariantFormat::Bool && format <= qelVariantFormat::Float64;
}

// Bool counts as unsigned, so operator== finds Bool true equal to UInt8 1: both cells hold 1.
bool isUnsignedClass(int format)
{
    return format == qelVariantFormat::Bool || format == qelVariantFormat::UInt8 ||
           format == qelVariantFormat::UInt16 || format == qelVariantFormat::UInt32 ||
           format == qelVariantFormat::UInt64;
}

bool isSignedClass(int format)
{
    return format == qelVariantFormat::SInt8 || format == qelVariantFormat::SInt16 ||
           format == qelVariantFormat::SInt32 || format == qelVariantFormat::SInt64;
}

bool isFloatingClass(int format)
{
    return format == qelVariantFormat::Float32 || format == qelVariantFormat::Float64;
}
} // namespace

// ---- construction ----

qelVariant::qelVariant() : mFormat(qelVariantFormat::UInt8)
{
    // A fresh variant is UInt8 0, the same state clear leaves behind.
    mCell.bits = 0;
}

qelVariant::qelVariant(const qelVariant& other) : qelISerializable(other), mFormat(qelVariantFormat::UInt8)
{
    // Format and bits are set before operator= because operator= starts with clear, which deletes
    // a text or time whenever the format names one; an unset format could make it delete a stray
    // pointer.
    mCell.bits = 0;
    operator=(other);
}

// Each value constructor starts from the UInt8 0 state and then runs the matching setter.
qelVariant::qelVariant(const bool& value) : qelVariant()
{
    setBool(value);
}

qelVariant::qelVariant(const uint8& value) : qelVariant()
{
    setUInt8(value);
}

qelVariant::qelVariant(const sint8& value) : qelVariant()
{
    setSInt8(value);
}

qelVariant::qelVariant(const uint16& value) : qelVariant()
{
    setUInt16(value);
}

qelVariant::qelVariant(const sint16& value) : qelVariant()
{
    setSInt16(value);
}

qelVariant::qelVariant(const uint32& value) : qelVariant()
{
    setUInt32(value);
}

qelVariant::qelVariant(const sint32& value) : qelVariant()
{
    setSInt32(value);
}

qelVariant::qelVariant(const uint64& value) : qelVariant()
{
    setUInt64(value);
}

qelVariant::qelVariant(const sint64& value) : qelVariant()
{
    setSInt64(value);
}

qelVariant::qelVariant(const float32& value) : qelVariant()
{
    setFloat32(value);
}

qelVariant::qelVariant(const float64& value) : qelVariant()
{
    setFloat64(value);
}

qelVariant::qelVariant(const qelString& text) : qelVariant()
{
    setString(text);
}

// The text is parsed like any setString text: "false" gives a Bool and a valid 19-character time
// text gives a Time.
qelVariant::qelVariant(const char* text) : qelVariant()
{
    setString(text);
}

qelVariant::qelVariant(const qelTime& time) : qelVariant()
{
    setTime(time);
}

qelVariant::~qelVariant()
{
    // clear frees an owned text or time; a number variant has nothing to free.
    clear();
}

// ---- owned objects ----

void qelVariant::clear()
{
    // A text object is owned only under String and a time object only under Time, so the format
    // picks what to delete; resetting the format afterwards makes a second clear delete nothing.
    if (mFormat == qelVariantFormat::String)
    {
        delete mCell.text;
    }
    else if (mFormat == qelVariantFormat::Time)
    {
        delete mCell.time;
    }
    mFormat = qelVariantFormat::UInt8;
    mCell.bits = 0;
}

void qelVariant::stringnify()
{
    // An existing String keeps its object and its current text.
    if (mFormat == qelVariantFormat::String)
    {
        return;
    }
    clear();
    // Any other format is cleared first, so a held time is freed before the new empty text is
    // made.
    mCell.text = new qelString();
    mFormat = qelVariantFormat::String;
}

void qelVariant::timetify()
{
    if (mFormat == qelVariantFormat::Time)
    {
        return;
    }
    clear();
    // The new qelTime starts at the current time until the caller assigns over it.
    mCell.time = new qelTime();
    mFormat = qelVariantFormat::Time;
}

void qelVariant::setNumber(int format, uint64 bits)
{
    // Clearing first frees a held text or time before the cell is reused for bits.
    clear();
    mFormat = format;
    mCell.bits = bits;
}

// ---- reading ----

bool qelVariant::getBool() const
{
    // A String reads as the text's UInt8 value, true when nonzero; a Time is always false; numbers
    // go to clampConvert with true and false as the bounds.
    switch (mFormat)
    {
    case qelVariantFormat::String:
        return qelStringConverter::toUInt8(*mCell.text) != 0;
    case qelVariantFormat::Time:
        return false;
    default:
        return clampConvert(mFormat, mCell.bits, true, false);
    }
}

// The integer getters share this shape: a String is converted by qelStringConverter, a Time gives
// 0, and a number cell goes to clampConvert with its format and the target type's maximum and
// minimum.
uint8 qelVariant::getUInt8() const
{
    switch (mFormat)
    {
    case qelVariantFormat::String:
        return qelStringConverter::toUInt8(*mCell.text);
    case qelVariantFormat::Time:
        return 0;
    default:
        return clampConvert(mFormat, mCell.bits, MAX_UINT8, MIN_UINT8);
    }
}

sint8 qelVariant::getSInt8() const
{
    switch (mFormat)
    {
    case qelVariantFormat::String:
        return qelStringConverter::toSInt8(*mCell.text);
    case qelVariantFormat::Time:
        return 0;
    default:
        return clampConvert(mFormat, mCell.bits, MAX_SINT8, MIN_SINT8);
    }
}

uint16 qelVariant::getUInt16() const
{
    switch (mFormat)
    {
    case qelVariantFormat::String:
        return qelStringConverter::toUInt16(*mCell.text);
    case qelVariantFormat::Time:
        return 0;
    default:
        return clampConvert(mFormat, mCell.bits, MAX_UINT16, MIN_UINT16);
    }
}

sint16 qelVariant::getSInt16() const
{
    switch (mFormat)
    {
    case qelVariantFormat::String:
        return qelStringConverter::toSInt16(*mCell.text);
    case qelVariantFormat::Time:
        return 0;
    default:
        return clampConvert(mFormat, mCell.bits, MAX_SINT16, MIN_SINT16);
    }
}

uint32 qelVariant::getUInt32() const
{
    switch (mFormat)
    {
    case qelVariantFormat::String:
        return qelStringConverter::toUInt32(*mCell.text);
    case qelVariantFormat::Time:
        return 0;
    default:
        return clampConvert(mFormat, mCell.bits, MAX_UINT32, MIN_UINT32);
    }
}

sint32 qelVariant::getSInt32() const
{
    switch (mFormat)
    {
    case qelVariantFormat::String:
        return qelStringConverter::toSInt32(*mCell.text);
    case qelVariantFormat::Time:
        return 0;
    default:
        return clampConvert(mFormat, mCell.bits, MAX_SINT32, MIN_SINT32);
    }
}

uint64 qelVariant::getUInt64() const
{
    switch (mFormat)
    {
    case qelVariantFormat::String:
        return qelStringConverter::toUInt64(*mCell.text);
    case qelVariantFormat::Time:
        return 0;
    default:
        return clampConvert(mFormat, mCell.bits, MAX_UINT64, MIN_UINT64);
    }
}

sint64 qelVariant::getSInt64() const
{
    switch (mFormat)
    {
    case qelVariantFormat::String:
        return qelStringConverter::toSInt64(*mCell.text);
    case qelVariantFormat::Time:
        return 0;
    default:
        return clampConvert(mFormat, mCell.bits, MAX_SINT64, MIN_SINT64);
    }
}

// The floating getters pass no bounds; the cell and its format go to the float conversion helper.
float32 qelVariant::getFloat32() const
{
    switch (mFormat)
    {
    case qelVariantFormat::String:
        return qelStringConverter::toFloat32(*mCell.text);
    case qelVariantFormat::Time:
        return 0.0F;
    default:
        return convertToFloat32(mFormat, mCell.bits);
    }
}

float64 qelVariant::getFloat64() const
{
    switch (mFormat)
    {
    case qelVariantFormat::String:
        return qelStringConverter::toFloat64(*mCell.text);
    case qelVariantFormat::Time:
        return 0.0;
    default:
        return convertToFloat64(mFormat, mCell.bits);
    }
}

qelString qelVariant::getString() const
{
    switch (mFormat)
    {
    case qelVariantFormat::Bool:
        // Bool prints as "true" or "false", the same words setString turns back into a Bool.
        return mCell.bits != 0 ? "true" : "false";
    case qelVariantFormat::UInt8:
    case qelVariantFormat::UInt16:
    case qelVariantFormat::UInt32:
    case qelVariantFormat::UInt64:
        return qelStringConverter::toString(mCell.bits);
    // A signed cell is read back as sint64, which undoes the sign extension done by the setters:
    // an SInt8 -1 prints from sint64 -1.
    case qelVariantFormat::SInt8:
    case qelVariantFormat::SInt16:
    case qelVariantFormat::SInt32:
    case qelVariantFormat::SInt64:
        return qelStringConverter::toString(static_cast<sint64>(mCell.bits));
    case qelVariantFormat::Float32:
        return qelStringConverter::toString(float32Of(mCell.bits));
    case qelVariantFormat::Float64:
        return qelStringConverter::toString(float64Of(mCell.bits));
    case qelVariantFormat::String:
        return *mCell.text;
    case qelVariantFormat::Time:
        return mCell.time->toString();
    // A format code outside the list gives an empty text.
    default:
        return qelString();
    }
}

qelTime qelVariant::getTime() const
{
    if (mFormat == qelVariantFormat::Time)
    {
        return *mCell.time;
    }
    // Any non-Time variant starts from the current time, so every number, and a String whose text
    // fails to parse, reads as now.
    qelTime time;
    if (mFormat == qelVariantFormat::String)
    {
        time.fromString(mCell.text->c_str());
    }
    return time;
}

// ---- setters ----

void qelVariant::setBool(const bool& value)
{
    // Bool is stored as bits 1 or 0, the same cell a UInt8 of that value holds.
    setNumber(qelVariantFormat::Bool, value ? 1 : 0);
}

void qelVariant::setUInt8(const uint8& value)
{
    setNumber(qelVariantFormat::UInt8, value);
}

void qelVariant::setSInt8(const sint8& value)
{
    // The signed setters store the sign-extended pattern so that getString and operator== can
    // treat every signed format as one sint64.
    setNumber(qelVariantFormat::SInt8, signExtended(value));
}

void qelVariant::setUInt16(const uint16& value)
{
    setNumber(qelVariantFormat::UInt16, value);
}

void qelVariant::setSInt16(const sint16& value)
{
    setNumber(qelVariantFormat::SInt16, signExtended(value));
}

void qelVariant::setUInt32(const uint32& value)
{
    setNumber(qelVariantFormat::UInt32, value);
}

void qelVariant::setSInt32(const sint32& value)
{
    setNumber(qelVariantFormat::SInt32, signExtended(value));
}

void qelVariant::setUInt64(const uint64& value)
{
    setNumber(qelVariantFormat::UInt64, value);
}

void qelVariant::setSInt64(const sint64& value)
{
    setNumber(qelVariantFormat::SInt64, signExtended(value));
}

void qelVariant::setFloat32(const float32& value)
{
    // The float is stored by bit pattern, not converted to an integer; getString and the float
    // getters read it back by format.
    setNumber(qelVariantFormat::Float32, bitsOf(value));
}

void qelVariant::setFloat64(const float64& value)
{
    setNumber(qelVariantFormat::Float64, bitsOf(value));
}

void qelVariant::setString(const char* text)
{
    // A null text makes an empty String, except that a variant already a String keeps its current
    // text.
    if (text == nullptr)
    {
        stringnify();
        return;
    }
    // The comparison runs on an upper-case copy, so "true", "True" and "TRUE" all give Bool true;
    // the text itself is not changed.
    qelString upper(text);
    upper.makeUpper();
    if (upper == "TRUE")
    {
        setBool(true);
        return;
    }
    if (upper == "FALSE")
    {
        setBool(false);
        return;
    }
    // Only a 19-byte text can be a time text; the time (the current one) is built only for those.
    if (qelString::size(text) == 19)
    {
        // fromString returns false and leaves the current time for a malformed text or for fields
        // outside the calendar range; the text then falls through and is stored as a String.
        qelTime time;
        if (time.fromString(text))
        {
            setTime(time);
            return;
        }
    }
    // A String variant keeps its object; assignment copes with a text inside it.
    stringnify();
    *mCell.text = text;
}

void qelVariant::setString(const qelString& text)
{
    setString(text.c_str());
}

void qelVariant::setTime(const qelTime& time)
{
    // Only a Time variant can own the argument, and timetify keeps its object.
    timetify();
    *mCell.time = time;
}

// ---- set, get and assignment by type ----

void qelVariant::set(const qelTime& value)
{
    // The set, get and operator= overloads below only forward to the typed setters and getters, so
    // the argument's type picks the format.
    setTime(value);
}

void qelVariant::set(const char* value)
{
    setString(value);
}

void qelVariant::set(const qelString& value)
{
    setString(value);
}

void qelVariant::set(const float64& value)
{
    setFloat64(value);
}

void qelVariant::set(const float32& value)
{
    setFloat32(value);
}

void qelVariant::set(const sint64& value)
{
    setSInt64(value);
}

void qelVariant::set(const uint64& value)
{
    setUInt64(value);
}

void qelVariant::set(const sint32& value)
{
    setSInt32(value);
}

void qelVariant::set(const uint32& value)
{
    setUInt32(value);
}

void qelVariant::set(const sint16& value)
{
    setSInt16(value);
}

void qelVariant::set(const uint16& value)
{
    setUInt16(value);
}

void qelVariant::set(const sint8& value)
{
    setSInt8(value);
}

void qelVariant::set(const uint8& value)
{
    setUInt8(value);
}

void qelVariant::set(const bool& value)
{
    setBool(value);
}

void qelVariant::get(qelTime& value) const
{
    value = getTime();
}

void qelVariant::get(qelString& value) const
{
    value = getString();
}

void qelVariant::get(float64& value) const
{
    value = getFloat64();
}

void qelVariant::get(float32& value) const
{
    value = getFloat32();
}

void qelVariant::get(sint64& value) const
{
    value = getSInt64();
}

void qelVariant::get(uint64& value) const
{
    value = getUInt64();
}

void qelVariant::get(sint32& value) const
{
    value = getSInt32();
}

void qelVariant::get(uint32& value) const
{
    value = getUInt32();
}

void qelVariant::get(sint16& value) const
{
    value = getSInt16();
}

void qelVariant::get(uint16& value) const
{
    value = getUInt16();
}

void qelVariant::get(sint8& value) const
{
    value = getSInt8();
}

void qelVariant::get(uint8& value) const
{
    value = getUInt8();
}

void qelVariant::get(bool& value) const
{
    value = getBool();
}

qelVariant& qelVariant::operator=(const qelTime& value)
{
    set(value);
    return *this;
}

// Assigning text runs setString's parsing, so "false" makes a Bool and a valid time text a Time
// rather than a String.
qelVariant& qelVariant::operator=(const char* value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const qelString& value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const float64& value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const float32& value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const sint64& value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const uint64& value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const sint32& value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const uint32& value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const sint16& value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const uint16& value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const sint8& value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const uint8& value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const bool& value)
{
    set(value);
    return *this;
}

qelVariant& qelVariant::operator=(const qelVariant& other)
{
    // Self-assignment returns at once; otherwise clear would delete the very text or time it is
    // about to copy from.
    if (&other == this)
    {
        return *this;
    }
    // After clear the format is UInt8, so stringnify and timetify allocate a fresh object and the
    // source's value is copied into it; the two variants never share an object.
    clear();
    if (other.mFormat == qelVariantFormat::String)
    {
        stringnify();
        *mCell.text = *other.mCell.text;
    }
    else if (other.mFormat == qelVariantFormat::Time)
    {
        timetify();
        *mCell.time = *other.mCell.time;
    }
    else
    {
        // Number formats copy the format code and the 64-bit cell as they are.
        mFormat = other.mFormat;
        mCell.bits = other.mCell.bits;
    }
    return *this;
}

const qelVariantFormat& qelVariant::getFormat() const
{
    return mFormat;
}

// ---- text acceptance ----

bool qelVariant::convertFromString(const qelVariantFormat& format, const char* text, qelVariant* target)
{
    // A null text is rejected before anything is parsed, and the target is not touched.
    if (text == nullptr)
    {
        return false;
    }
    qelVariant converted;
    // The text is parsed as setString would, so converted may already be a Bool, a Time or a
    // String before the requested format is applied.
    converted.set(text);
    // Each case reads the value back in the requested format and stores it as that format.
    switch (format)
    {
    case qelVariantFormat::Bool:
        converted.set(converted.getBool());
        break;
    case qelVariantFormat::UInt8:
        converted.set(converted.getUInt8());
        break;
    case qelVariantFormat::SInt8:
        converted.set(converted.getSInt8());
        break;
    case qelVariantFormat::UInt16:
        converted.set(converted.getUInt16());
        break;
    case qelVariantFormat::SInt16:
        converted.set(converted.getSInt16());
        break;
    case qelVariantFormat::UInt32:
        converted.set(converted.getUInt32());
        break;
    case qelVariantFormat::SInt32:
        converted.set(converted.getSInt32());
        break;
    case qelVariantFormat::UInt64:
        converted.set(converted.getUInt64());
        break;
    case qelVariantFormat::SInt64:
        converted.set(converted.getSInt64());
        break;
    case qelVariantFormat::Float32:
        converted.set(converted.getFloat32());
        break;
    case qelVariantFormat::Float64:
        converted.set(converted.getFloat64());
        break;
    case qelVariantFormat::String:
        // Parsed again: "true" and time texts leave it a Bool or a Time.
        converted.set(converted.getString());
        break;
    // A String that fails to parse becomes the current time here, which the check below then
    // rejects.
    case qelVariantFormat::Time:
        converted.set(converted.getTime());
        break;
    // A format code outside the list keeps the parse result as it is.
    default:
        break;
    }
    // A text is accepted only if the converted value prints back as the original. For String,
    // "hello" stays a String that prints "hello" and is accepted; for Time, "abc" stays a String,
    // getTime yields the current time and its 19-character text differs, so it is rejected.
    if (!(converted.getString() == text))
    {
        return false;
    }
    // Only an accepted text reaches the target, and the target takes converted's format, which for
    // a String request can be Bool or Time.
    if (target != nullptr)
    {
        *target = converted;
    }
    return true;
}

bool qelVariant::accept(const char* text) const
{
    // Checks the text against this variant's format without changing the variant.
    return convertFromString(mFormat, text, nullptr);
}

bool qelVariant::fromString(const char* text)
{
    // Writes the converted value into this variant only when the text is accepted; otherwise the
    // variant is left as it was.
    return convertFromString(mFormat, text, this);
}

// ---- comparison ----

bool qelVariant::operator==(const qelVariant& other) const
{
    const int format = mFormat;
    const int otherFormat = other.mFormat;
    // With equal formats the stored values are compared directly: texts by value, times by raw
    // time and numbers by bit pattern, so two Float64 cells holding +0.0 and -0.0 differ.
    if (format == otherFormat)
    {
        if (format == qelVariantFormat::String)
        {
            return *mCell.text == *other.mCell.text;
        }
        if (format == qelVariantFormat::Time)
        {
            return *mCell.time == *other.mCell.time;
        }
        return mCell.bits == other.mCell.bits;
    }
    // Float32 against Float64 is compared after widening both to float64.
    if (isFloatingClass(format) && isFloatingClass(otherFormat))
    {
        return getFloat64() == other.getFloat64();
    }
    // Within the unsigned class (Bool included) values are zero-extended and within the signed
    // class sign-extended, so equal values have equal bits: SInt8 -1 and SInt64 -1 both hold all
    // ones.
    if ((isUnsignedClass(format) && isUnsignedClass(otherFormat)) ||
        (isSignedClass(format) && isSignedClass(otherFormat)))
    {
        return mCell.bits == other.mCell.bits;
    }
    // Every other pair, including a number against a text or a time, is compared by the text each
    // getString prints, so a Time equals a String only if the String holds that time's exact text.
    return getString() == other.getString();
}

bool qelVariant::operator!=(const qelVariant& other) const
{
    return !operator==(other);
}

// ---- serialization ----

void qelVariant::serializeTo(qelISerializer& serializer) const
{
    const int format = mFormat;
    // The format code is written as one byte ahead of the value; deserializeFrom reads it first to
    // choose what follows.
    serializer.serialize(static_cast<uint8>(format));
    if (format == qelVariantFormat::String)
    {
        mCell.text->serializeTo(serializer);
    }
    else if (format == qelVariantFormat::Time)
    {
        mCell.time->serializeTo(serializer);
    }
    else
    {
        // Numbers always write the full 64-bit cell, whatever their width.
        serializer.serialize(mCell.bits);
    }
}

void qelVariant::deserializeFrom(qelISerializer& serializer)
{
    // code is initialised so it holds a defined value even if the read does not set it.
    uint8 code = 0;
    serializer.deserialize(code);
    // Clearing before the branch frees any held text or time; an unknown code leaves the variant
    // as UInt8 0 and reads nothing more.
    clear();
    if (isNumber(code))
    {
        // Read into a local: a read that fails midway leaves the variant cleared.
        uint64 bits = 0;
        serializer.deserialize(bits);
        mFormat = code;
        mCell.bits = bits;
    }
    else if (code == qelVariantFormat::String)
    {
        // stringnify allocates a fresh text here because clear has just reset the format; timetify
        // below does the same for a time.
        stringnify();
        mCell.text->deserializeFrom(serializer);
    }
    else if (code == qelVariantFormat::Time)
    {
        timetify();
        mCell.time->deserializeFrom(serializer);
    }
}
} // namespace QELLIB
