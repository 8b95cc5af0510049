#pragma once
// Basic number types, their limit constants and the export macro shared by every qelLib library.

#include <cstdint>

#if defined(__GNUC__)
#define QEL_API __attribute__((visibility("default")))
#else
#define QEL_API
#endif

namespace QELLIB
{
typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;
typedef uint64_t uint64;
typedef char sint8; // the plain character type: text bytes are sint8
typedef int16_t sint16;
typedef int32_t sint32;
typedef int64_t sint64;
typedef float float32;
typedef double float64;

// Serialized sizes and the byte layout of stored data depend on these.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "qelLib stores data little-endian");
static_assert(sizeof(bool) == 1, "bool is stored as one byte");
static_assert(static_cast<char>(-1) < 0, "char must be signed: sint8 is the plain character type");
static_assert(sizeof(int) == 4, "int must be 32 bits");
static_assert(sizeof(float32) == 4 && sizeof(float64) == 8, "IEEE 754 binary32 and binary64");

constexpr uint8 MIN_UINT8 = 0;
constexpr uint8 MAX_UINT8 = 255;
constexpr uint16 MIN_UINT16 = 0;
constexpr uint16 MAX_UINT16 = 65535;
constexpr uint32 MIN_UINT32 = 0;
constexpr uint32 MAX_UINT32 = 4294967295U;
constexpr uint64 MIN_UINT64 = 0;
constexpr uint64 MAX_UINT64 = 18446744073709551615ULL;
constexpr sint8 MIN_SINT8 = -128;
constexpr sint8 MAX_SINT8 = 127;
constexpr sint16 MIN_SINT16 = -32768;
constexpr sint16 MAX_SINT16 = 32767;
constexpr sint32 MIN_SINT32 = -2147483647 - 1;
constexpr sint32 MAX_SINT32 = 2147483647;
constexpr sint64 MIN_SINT64 = -9223372036854775807LL - 1;
constexpr sint64 MAX_SINT64 = 9223372036854775807LL;
// The float minimums are the smallest positive normal values, not the most negative ones.
constexpr float32 MIN_FLOAT32 = 1.17549435e-38F;
constexpr float32 MAX_FLOAT32 = 3.40282347e+38F;
constexpr float64 MIN_FLOAT64 = 2.2250738585072014e-308;
constexpr float64 MAX_FLOAT64 = 1.7976931348623157e+308;

// A handle of a loaded module: an opaque pointer that is compared, never followed. The struct is
// never defined, so a handle converts to no other pointer type by accident. Exported, or what is
// instantiated over the handle (qelListHModule's code) would be hidden with it.
struct QEL_API qelModuleInstance;
typedef qelModuleInstance* HINSTANCE;

// Menu, icon and bitmap handles: ids of the platform's handle table (1 to 2^31 - 1) carried in an
// opaque pointer, as Windows carries them. Three distinct structs, never defined, so one kind of
// handle never passes for another.
struct QEL_API qelMenuHandle;
typedef qelMenuHandle* HMENU;
struct QEL_API qelIconHandle;
typedef qelIconHandle* HICON;
struct QEL_API qelBitmapHandle;
typedef qelBitmapHandle* HBITMAP;

// A colour as bitmaps store it: blue, green, red, then the fourth byte (alpha in 32-bit bitmaps).
struct RGBQUAD
{
    uint8 rgbBlue;
    uint8 rgbGreen;
    uint8 rgbRed;
    uint8 rgbReserved;
};

// A width and a height.
struct SIZE
{
    sint32 cx;
    sint32 cy;
};
} // namespace QELLIB
