#include "internal/qelVariantConversions.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace QELLIB
{
namespace
{
enum class SourceClass
{
    Unsigned,
    Signed,
    Float32,
    Float64,
    None
};

SourceClass classOf(int sourceFormat)
{
    switch (sourceFormat)
    {
    case 0: // Bool
    case 1: // UInt8
    case 3: // UInt16
    case 5: // UInt32
    case 7: // UInt64
        return SourceClass::Unsigned;
    case 2: // SInt8
    case 4: // SInt16
    case 6: // SInt32
    case 8: // SInt64
        return SourceClass::Signed;
    case 9:
        return SourceClass::Float32;
    case 10:
        return SourceClass::Float64;
    default:
        return SourceClass::None;
    }
}

// Exact powers of two: (double)MAX_UINT64 and (double)MAX_SINT64 round up to these, so a
// comparison with the rounded maximum would let 2^64 or 2^63 through to an undefined cast.
constexpr float64 TWO_TO_64 = 18446744073709551616.0;
constexpr float64 TWO_TO_63 = 9223372036854775808.0;

// What a NaN gives: the truncating conversion of the processor yields its "indefinite" integer
// 0x80000000 (32 bits) or 0x8000000000000000 (64 bits), whose low bits are all the narrower
// targets see.
template <typename T>
T nanResult()
{
    if constexpr (std::is_same_v<T, bool>)
    {
        return true;
    }
    else if constexpr (std::is_same_v<T, sint32>)
    {
        return MIN_SINT32;
    }
    else if constexpr (std::is_same_v<T, uint64>)
    {
        return static_cast<uint64>(1) << 63;
    }
    else if constexpr (std::is_same_v<T, sint64>)
    {
        return MIN_SINT64;
    }
    else
    {
        return T(0);
    }
}

template <typename T>
T fromUnsigned(uint64 value, T maximum, T minimum)
{
    if constexpr (std::is_signed_v<T>)
    {
        if (maximum < 0 || value > static_cast<uint64>(maximum))
        {
            return maximum;
        }
        if (minimum >= 0 && value < static_cast<uint64>(minimum))
        {
            return minimum;
        }
    }
    else
    {
        if (value > static_cast<uint64>(maximum))
        {
            return maximum;
        }
        if (value < static_cast<uint64>(minimum))
        {
            return minimum;
        }
    }
    return static_cast<T>(value);
}

template <typename T>
T fromSigned(sint64 value, T maximum, T minimum)
{
    if constexpr (std::is_signed_v<T>)
    {
        if (value < static_cast<sint64>(minimum))
        {
            return minimum;
        }
        if (value > static_cast<sint64>(maximum))
        {
            return maximum;
        }
    }
    else
    {
        if (value < 0 || static_cast<uint64>(value) < static_cast<uint64>(minimum))
        {
            return minimum;
        }
        if (static_cast<uint64>(value) > static_cast<uint64>(maximum))
        {
            return maximum;
        }
    }
    return static_cast<T>(value);
}

// Clamping a floating value into integer bounds and then truncating gives what truncating first
// and clamping the integer gives, so the cast happens only where it is defined and the clamp is
// exact integer arithmetic.
template <typename T>
T fromFloating(float64 value, T maximum, T minimum)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        // Not truncated: 0.5 is true. A NaN passes both comparisons and is not 0.
        const float64 low = minimum ? 1.0 : 0.0;
        const float64 high = maximum ? 1.0 : 0.0;
        const float64 clamped = value < low ? low : (value > high ? high : value);
        return clamped != 0.0;
    }
    else
    {
        if (std::isnan(value))
        {
            return nanResult<T>();
        }
        if constexpr (std::is_signed_v<T>)
        {
            if (value >= TWO_TO_63)
            {
                return maximum;
            }
            if (value < -TWO_TO_63)
            {
                return minimum;
            }
            return fromSigned(static_cast<sint64>(value), maximum, minimum);
        }
        else
        {
            if (value >= TWO_TO_64)
            {
                return maximum;
            }
            if (value <= -1.0)
            {
                return minimum;
            }
            return fromUnsigned(static_cast<uint64>(value), maximum, minimum);
        }
    }
}

template <typename T>
T clampTo(int sourceFormat, uint64 cell, T maximum, T minimum)
{
    switch (classOf(sourceFormat))
    {
    case SourceClass::Unsigned:
        return fromUnsigned(cell, maximum, minimum);
    case SourceClass::Signed:
        return fromSigned(static_cast<sint64>(cell), maximum, minimum);
    case SourceClass::Float32:
        return fromFloating(static_cast<float64>(float32Of(cell)), maximum, minimum);
    case SourceClass::Float64:
        return fromFloating(float64Of(cell), maximum, minimum);
    case SourceClass::None:
        break;
    }
    return T(0);
}

// A Bool cell read back from a serializer may hold anything; its truth for the floating
// getters is its low byte.
float64 boolOf(uint64 cell)
{
    return (cell & 0xFF) != 0 ? 1.0 : 0.0;
}
} // namespace

float32 float32Of(uint64 cell)
{
    const uint32 bits = static_cast<uint32>(cell);
    float32 value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

float64 float64Of(uint64 cell)
{
    float64 value;
    std::memcpy(&value, &cell, sizeof(value));
    return value;
}

bool clampConvert(int sourceFormat, uint64 cell, bool maximum, bool minimum)
{
    return clampTo(sourceFormat, cell, maximum, minimum);
}

uint8 clampConvert(int sourceFormat, uint64 cell, uint8 maximum, uint8 minimum)
{
    return clampTo(sourceFormat, cell, maximum, minimum);
}

sint8 clampConvert(int sourceFormat, uint64 cell, sint8 maximum, sint8 minimum)
{
    return clampTo(sourceFormat, cell, maximum, minimum);
}

uint16 clampConvert(int sourceFormat, uint64 cell, uint16 maximum, uint16 minimum)
{
    return clampTo(sourceFormat, cell, maximum, minimum);
}

sint16 clampConvert(int sourceFormat, uint64 cell, sint16 maximum, sint16 minimum)
{
    return clampTo(sourceFormat, cell, maximum, minimum);
}

uint32 clampConvert(int sourceFormat, uint64 cell, uint32 maximum, uint32 minimum)
{
    return clampTo(sourceFormat, cell, maximum, minimum);
}

sint32 clampConvert(int sourceFormat, uint64 cell, sint32 maximum, sint32 minimum)
{
    return clampTo(sourceFormat, cell, maximum, minimum);
}

uint64 clampConvert(int sourceFormat, uint64 cell, uint64 maximum, uint64 minimum)
{
    return clampTo(sourceFormat, cell, maximum, minimum);
}

sint64 clampConvert(int sourceFormat, uint64 cell, sint64 maximum, sint64 minimum)
{
    return clampTo(sourceFormat, cell, maximum, minimum);
}

float32 convertToFloat32(int sourceFormat, uint64 cell)
{
    switch (classOf(sourceFormat))
    {
    case SourceClass::Unsigned:
        return sourceFormat == 0 ? static_cast<float32>(boolOf(cell)) : static_cast<float32>(cell);
    case SourceClass::Signed:
        return static_cast<float32>(static_cast<sint64>(cell));
    case SourceClass::Float32:
        return float32Of(cell);
    case SourceClass::Float64:
    {
        const float64 value = float64Of(cell);
        if (std::isnan(value) || std::fabs(value) <= static_cast<float64>(MAX_FLOAT32))
        {
            return static_cast<float32>(value);
        }
        // Beyond the float32 range the cast is undefined. Round to nearest as the hardware does:
        // from half a unit above MAX_FLOAT32 (2^128 - 2^103, a tie that goes to the even 2^128)
        // the result is an infinity, below it MAX_FLOAT32.
        const float64 halfwayToInfinity = 340282356779733661637539395458142568448.0;
        const float32 magnitude =
            std::fabs(value) >= halfwayToInfinity ? std::numeric_limits<float32>::infinity() : MAX_FLOAT32;
        return std::signbit(value) ? -magnitude : magnitude;
    }
    case SourceClass::None:
        break;
    }
    return 0.0F;
}

float64 convertToFloat64(int sourceFormat, uint64 cell)
{
    switch (classOf(sourceFormat))
    {
    case SourceClass::Unsigned:
        return sourceFormat == 0 ? boolOf(cell) : static_cast<float64>(cell);
    case SourceClass::Signed:
        return static_cast<float64>(static_cast<sint64>(cell));
    case SourceClass::Float32:
        return static_cast<float64>(float32Of(cell));
    case SourceClass::Float64:
        return float64Of(cell);
    case SourceClass::None:
        break;
    }
    return 0.0;
}
} // namespace QELLIB
