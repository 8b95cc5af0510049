// Arbitrary text into a variant of each format through setString, accept, fromString, getString
// and every getter, and an arbitrary number cell through every getter. Besides crashes, undefined
// float-to-integer casts and leaks, broken invariants abort:
// - setString gives Bool exactly for "true"/"false" in any case, keeps any other text that is no
//   time text as it is, and does not depend on the format it starts from;
// - accept never changes the variant and agrees with fromString; a taken text prints back exactly
//   and is taken again; a refused one leaves the variant as it was;
// - a number read in a narrower format is the wider reading clamped (NaN aside), a negative
//   number never reads as a positive one;
// - a variant equals itself and its copy, and survives its serialized form.
//
// Input: byte 0 picks a number format (modulo 11) and bytes 1-8 are its cell, read through the
// serialized form; the text is the whole input up to its first NUL.

#include "qelString.h"
#include "qelTestByteSerializer.h"
#include "qelTime.h"
#include "qelVariant.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

std::string textOf(const qelVariant& variant)
{
    const qelString text = variant.getString();
    return std::string(text.c_str(), text.size());
}

int formatOf(const qelVariant& variant)
{
    return variant.getFormat().getValue();
}

std::string upper(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

template <typename T>
T clampTo(sint64 value, T minimum, T maximum)
{
    return value < minimum ? minimum : (value > maximum ? maximum : static_cast<T>(value));
}

template <typename T>
T clampTo(uint64 value, T maximum)
{
    return value > maximum ? maximum : static_cast<T>(value);
}

bool isNumberFormat(int format)
{
    return format >= qelVariantFormat::Bool && format <= qelVariantFormat::Float64;
}

// Every getter runs; what must hold between them for numbers is checked.
void checkGetters(const qelVariant& variant)
{
    const bool b = variant.getBool();
    const uint8 u8 = variant.getUInt8();
    const sint8 s8 = variant.getSInt8();
    const uint16 u16 = variant.getUInt16();
    const sint16 s16 = variant.getSInt16();
    const uint32 u32 = variant.getUInt32();
    const sint32 s32 = variant.getSInt32();
    const uint64 u64 = variant.getUInt64();
    const sint64 s64 = variant.getSInt64();
    const float32 f32 = variant.getFloat32();
    const float64 f64 = variant.getFloat64();
    const qelString text = variant.getString();
    const qelTime time = variant.getTime();
    (void)time;
    (void)text;

    const int format = formatOf(variant);
    if (format == qelVariantFormat::Time)
    {
        check(!b && u8 == 0 && s8 == 0 && u16 == 0 && s16 == 0 && u32 == 0 && s32 == 0 && u64 == 0 && s64 == 0);
        check(f32 == 0.0F && f64 == 0.0);
        return;
    }
    if (format == qelVariantFormat::String)
    {
        check(b == (u8 != 0));
        return;
    }
    // A Bool cell read back from bytes may be any number; its floats come from the low byte only.
    if (format == qelVariantFormat::Bool)
    {
        check(b == (u64 != 0));
        return;
    }
    if (std::isnan(f64))
    {
        check(b && std::isnan(f32));
        check(u8 == 0 && s8 == 0 && u16 == 0 && s16 == 0 && u32 == 0);
        check(s32 == MIN_SINT32 && u64 == (uint64(1) << 63) && s64 == MIN_SINT64);
        return;
    }
    check(b == (f64 > 0.0));
    check(s8 == clampTo<sint8>(s64, MIN_SINT8, MAX_SINT8));
    check(s16 == clampTo<sint16>(s64, MIN_SINT16, MAX_SINT16));
    check(s32 == clampTo<sint32>(s64, MIN_SINT32, MAX_SINT32));
    check(u8 == clampTo<uint8>(u64, MAX_UINT8));
    check(u16 == clampTo<uint16>(u64, MAX_UINT16));
    check(u32 == clampTo<uint32>(u64, MAX_UINT32));
    if (f64 < 0.0)
    {
        check(u64 == 0 && s64 <= 0);
    }
    else
    {
        check(s64 >= 0 && (u64 == static_cast<uint64>(s64) || s64 == MAX_SINT64));
    }
    // The float32 reading is the float64 one rounded where the float64 one is exact (a large
    // integer rounded twice may land elsewhere).
    const bool floating = format == qelVariantFormat::Float32 || format == qelVariantFormat::Float64;
    if (!floating && std::fabs(f64) > 9007199254740992.0)
    {
        return;
    }
    if (std::fabs(f64) <= static_cast<float64>(MAX_FLOAT32))
    {
        check(f32 == static_cast<float32>(f64));
    }
    else
    {
        check(std::fabs(f32) >= MAX_FLOAT32 && std::signbit(f32) == std::signbit(f64));
    }
}

void checkCopyAndForm(const qelVariant& variant)
{
    check(variant == variant);
    const qelVariant copy(variant);
    check(copy == variant && formatOf(copy) == formatOf(variant) && textOf(copy) == textOf(variant));

    qeltest::ByteSerializer store;
    variant.serializeTo(store);
    qelVariant back("previous");
    back.deserializeFrom(store);
    check(store.readPosition() == store.bytes.size());
    check(back == variant && formatOf(back) == formatOf(variant) && textOf(back) == textOf(variant));
}

void checkSetString(const char* text, const std::vector<qelVariant>& samples)
{
    const std::string bytes(text);
    qelVariant parsed;
    parsed.setString(text);
    const int format = formatOf(parsed);
    const std::string upperText = upper(bytes);
    check((format == qelVariantFormat::Bool) == (upperText == "TRUE" || upperText == "FALSE"));
    if (format == qelVariantFormat::Bool)
    {
        check(upper(textOf(parsed)) == upperText);
    }
    else if (format == qelVariantFormat::Time)
    {
        check(bytes.size() == 19);
    }
    else
    {
        check(format == qelVariantFormat::String && textOf(parsed) == bytes);
    }
    checkGetters(parsed);
    checkCopyAndForm(parsed);

    // The format a variant had before does not matter.
    for (const qelVariant& sample : samples)
    {
        qelVariant variant(sample);
        variant.setString(text);
        check(formatOf(variant) == format && textOf(variant) == textOf(parsed));
    }
}

void checkAccept(const char* text, const qelVariant& sample)
{
    const int format = formatOf(sample);
    const std::string before = textOf(sample);
    const bool accepted = sample.accept(text);
    check(formatOf(sample) == format && textOf(sample) == before);

    qelVariant target(sample);
    check(target.fromString(text) == accepted);
    if (!accepted)
    {
        check(formatOf(target) == format && textOf(target) == before);
        return;
    }
    check(textOf(target) == text);
    if (format != qelVariantFormat::String)
    {
        check(formatOf(target) == format);
    }
    check(target.accept(text));
    checkGetters(target);
    checkCopyAndForm(target);
}

std::vector<qelVariant> samplesOfEachFormat()
{
    return {qelVariant(true),
            qelVariant(uint8(7)),
            qelVariant(sint8(-7)),
            qelVariant(uint16(7)),
            qelVariant(sint16(-7)),
            qelVariant(uint32(7)),
            qelVariant(sint32(-7)),
            qelVariant(uint64(7)),
            qelVariant(sint64(-7)),
            qelVariant(0.5F),
            qelVariant(0.5),
            qelVariant("text"),
            qelVariant(qelTime(1278234300))};
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Time texts in a fixed zone without daylight saving: results do not depend on the machine.
    setenv("TZ", "UTC0", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<qelVariant> samples = samplesOfEachFormat();

    if (size >= 9)
    {
        qeltest::ByteSerializer store;
        store.load(std::vector<uint8>(data, data + 9));
        store.bytes[0] = static_cast<uint8>(data[0] % 11);
        qelVariant number;
        number.deserializeFrom(store);
        check(isNumberFormat(formatOf(number)));
        checkGetters(number);
        checkCopyAndForm(number);
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* const cText = text.c_str(); // up to the first NUL
    checkSetString(cText, samples);
    for (const qelVariant& sample : samples)
    {
        checkAccept(cText, sample);
    }
    return 0;
}
