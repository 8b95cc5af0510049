#pragma once
// Format of a variant's value.

#include "qelBaseEnum.h"

#define QEL_VARIANT_FORMAT_ROWS(ROW) \
    ROW(Bool, 0) \
    ROW(UInt8, 1) \
    ROW(SInt8, 2) \
    ROW(UInt16, 3) \
    ROW(SInt16, 4) \
    ROW(UInt32, 5) \
    ROW(SInt32, 6) \
    ROW(UInt64, 7) \
    ROW(SInt64, 8) \
    ROW(Float32, 9) \
    ROW(Float64, 10) \
    ROW(String, 11) \
    ROW(Time, 12)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, qelVariantFormat, QEL_VARIANT_FORMAT_ROWS);
} // namespace QELLIB

// Variants name their format from the global namespace as well.
using QELLIB::qelVariantFormat;
