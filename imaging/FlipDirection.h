#pragma once
// The axis a whole image is mirrored across: Horizontal swaps left and right, Vertical top and
// bottom.

#include "qelBaseEnum.h"

#define QEL_FLIP_DIRECTION_ROWS(ROW) \
    ROW(Horizontal, 0) \
    ROW(Vertical, 1)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, FlipDirection, QEL_FLIP_DIRECTION_ROWS);
} // namespace QELLIB
