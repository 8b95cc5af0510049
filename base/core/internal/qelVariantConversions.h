#pragma once
// How a variant's number cell is read in another number format. Only the variant's getters call
// these; texts and times never reach them.
//
// The source is a format code (Bool 0 to Float64 10, as qelVariantFormat numbers them) and the
// 64-bit cell as the variant stores it: Bool and unsigned integers zero-extended, signed integers
// sign-extended, a float32 in the low four bytes, a float64 in all eight.
//
// clampConvert clamps into [minimum, maximum] with the comparison made exactly in the source's
// own terms, so nothing wraps: an unsigned source is never below 0, a signed one is compared as a
// signed number, a floating one is clamped and then truncated toward zero (a Bool target is not
// truncated: any value above 0 is true). A NaN gives the fixed result of its target type listed
// in the source file. The overload, chosen by the bounds' type, names the target; a source code
// above 10 gives 0 (false).
//
// The floating conversions never clamp: integers go to the nearest float, a float64 beyond the
// float32 range becomes an infinity, a NaN stays a NaN. Bool is its cell's low byte as 0 or 1.

#include "qelTypes.h"

namespace QELLIB
{
bool clampConvert(int sourceFormat, uint64 cell, bool maximum, bool minimum);
uint8 clampConvert(int sourceFormat, uint64 cell, uint8 maximum, uint8 minimum);
sint8 clampConvert(int sourceFormat, uint64 cell, sint8 maximum, sint8 minimum);
uint16 clampConvert(int sourceFormat, uint64 cell, uint16 maximum, uint16 minimum);
sint16 clampConvert(int sourceFormat, uint64 cell, sint16 maximum, sint16 minimum);
uint32 clampConvert(int sourceFormat, uint64 cell, uint32 maximum, uint32 minimum);
sint32 clampConvert(int sourceFormat, uint64 cell, sint32 maximum, sint32 minimum);
uint64 clampConvert(int sourceFormat, uint64 cell, uint64 maximum, uint64 minimum);
sint64 clampConvert(int sourceFormat, uint64 cell, sint64 maximum, sint64 minimum);

// The floating value a cell holds: a float32 in its low four bytes, a float64 in all eight.
float32 float32Of(uint64 cell);
float64 float64Of(uint64 cell);

float32 convertToFloat32(int sourceFormat, uint64 cell);
float64 convertToFloat64(int sourceFormat, uint64 cell);
} // namespace QELLIB
