#pragma once
// One value in one of thirteen formats (qelVariantFormat): Bool, eight integer widths, Float32,
// Float64, String or Time.
//
// Reading in another format never wraps: numbers are clamped into the requested format's range
// (a floating value is then truncated toward zero; for Bool anything above 0 is true, a NaN too),
// texts go through qelStringConverter without further clamping, a time reads as 0. A text handed
// to setString is parsed: "true"/"false" in any case become Bool, a text qelTime::fromString
// takes becomes Time, anything else stays a String. accept and fromString take a text only when
// its value, converted to the current format, prints back as exactly that text.
//
// A new or cleared variant is UInt8 0. Copies are deep: an owned text or time is never shared.
// Not safe for concurrent use.

#include "qelISerializable.h"
#include "qelString.h"
#include "qelTime.h"
#include "qelTypes.h"
#include "qelVariantFormat.h"

namespace QELLIB
{
class qelISerializer;

class QEL_API qelVariant : public virtual qelISerializable
{
public:
    qelVariant();
    qelVariant(const qelVariant& other);
    qelVariant(const bool& value);
    qelVariant(const uint8& value);
    qelVariant(const sint8& value);
    qelVariant(const uint16& value);
    qelVariant(const sint16& value);
    qelVariant(const uint32& value);
    qelVariant(const sint32& value);
    qelVariant(const uint64& value);
    qelVariant(const sint64& value);
    qelVariant(const float32& value);
    qelVariant(const float64& value);
    // The text is parsed as setString parses it: a variant made from "FALSE" is a Bool.
    qelVariant(const qelString& text);
    qelVariant(const char* text);
    qelVariant(const qelTime& time);
    virtual ~qelVariant();

    // Numbers: clamped into the result's range. String: the converter's read of the text (getBool:
    // its toUInt8 is not 0). Time: 0, false.
    virtual bool getBool() const;
    virtual uint8 getUInt8() const;
    virtual sint8 getSInt8() const;
    virtual uint16 getUInt16() const;
    virtual sint16 getSInt16() const;
    virtual uint32 getUInt32() const;
    virtual sint32 getSInt32() const;
    virtual uint64 getUInt64() const;
    virtual sint64 getSInt64() const;
    // Never clamped: a Float64 rounds to the nearest float32, an infinity beyond its range.
    // Time: 0.0.
    virtual float32 getFloat32() const;
    virtual float64 getFloat64() const;
    // "true"/"false", decimal integers, the converter's float text, the text itself or the time
    // text.
    virtual qelString getString() const;
    // Time: a copy; String: the time the text names, else the current time; numbers: the current
    // time.
    virtual qelTime getTime() const;

    virtual void setBool(const bool& value);
    virtual void setUInt8(const uint8& value);
    virtual void setSInt8(const sint8& value);
    virtual void setUInt16(const uint16& value);
    virtual void setSInt16(const sint16& value);
    virtual void setUInt32(const uint32& value);
    virtual void setSInt32(const sint32& value);
    virtual void setUInt64(const uint64& value);
    virtual void setSInt64(const sint64& value);
    virtual void setFloat32(const float32& value);
    virtual void setFloat64(const float64& value);
    // Parses the text (see above). Null: a String variant keeps its text, any other becomes the
    // empty String.
    virtual void setString(const char* text);
    virtual void setString(const qelString& text);
    virtual void setTime(const qelTime& time);

    // Each calls the setter of its type.
    virtual void set(const qelTime& value);
    virtual void set(const char* value);
    virtual void set(const qelString& value);
    virtual void set(const float64& value);
    virtual void set(const float32& value);
    virtual void set(const sint64& value);
    virtual void set(const uint64& value);
    virtual void set(const sint32& value);
    virtual void set(const uint32& value);
    virtual void set(const sint16& value);
    virtual void set(const uint16& value);
    virtual void set(const sint8& value);
    virtual void set(const uint8& value);
    virtual void set(const bool& value);

    // Each stores the getter of its type into its argument.
    virtual void get(qelTime& value) const;
    virtual void get(qelString& value) const;
    virtual void get(float64& value) const;
    virtual void get(float32& value) const;
    virtual void get(sint64& value) const;
    virtual void get(uint64& value) const;
    virtual void get(sint32& value) const;
    virtual void get(uint32& value) const;
    virtual void get(sint16& value) const;
    virtual void get(uint16& value) const;
    virtual void get(sint8& value) const;
    virtual void get(uint8& value) const;
    virtual void get(bool& value) const;

    // Each is set(value).
    virtual qelVariant& operator=(const qelTime& value);
    virtual qelVariant& operator=(const char* value);
    virtual qelVariant& operator=(const qelString& value);
    virtual qelVariant& operator=(const float64& value);
    virtual qelVariant& operator=(const float32& value);
    virtual qelVariant& operator=(const sint64& value);
    virtual qelVariant& operator=(const uint64& value);
    virtual qelVariant& operator=(const sint32& value);
    virtual qelVariant& operator=(const uint32& value);
    virtual qelVariant& operator=(const sint16& value);
    virtual qelVariant& operator=(const uint16& value);
    virtual qelVariant& operator=(const sint8& value);
    virtual qelVariant& operator=(const uint8& value);
    virtual qelVariant& operator=(const bool& value);

    // Format and value, deeply.
    qelVariant& operator=(const qelVariant& other);

    const qelVariantFormat& getFormat() const;

    // True when the text, parsed and converted to the current format, prints back as exactly
    // the same bytes: '7' passes for an integer format, '007', '+7' and '7.0' do not; a Bool
    // passes only "true" and "false". accept never changes the variant; fromString then takes
    // the converted value (a String variant becomes a Bool for "true"/"false" and a Time for a
    // time text that prints back unchanged). False, and no change, for a null text.
    bool accept(const char* text) const;
    bool fromString(const char* text);

    // Same format: equal cells (floats by their bits: NaN == NaN of the same bits, 0.0 != -0.0),
    // texts or times. Two floating formats: as numbers. Both unsigned (Bool counts) or both
    // signed: equal cells. Otherwise the two texts of getString.
    bool operator==(const qelVariant& other) const;
    bool operator!=(const qelVariant& other) const;

    // The format code as one byte, then the cell as a uint64 (Bool to Float64), the string's
    // form (String) or the time's (Time). Reading an unknown code consumes that byte only and
    // leaves UInt8 0; when the serializer throws, the exception passes and the variant stays
    // valid.
    void serializeTo(qelISerializer& serializer) const override;
    void deserializeFrom(qelISerializer& serializer) override;

private:
    // The active member follows the format: text for String, time for Time, bits otherwise.
    union Cell
    {
        uint64 bits;
        qelString* text;
        qelTime* time;
    };

    void clear();
    void stringnify();
    void timetify();
    void setNumber(int format, uint64 bits);
    static bool convertFromString(const qelVariantFormat& format, const char* text, qelVariant* target);

    qelVariantFormat mFormat;
    Cell mCell;
};
} // namespace QELLIB
