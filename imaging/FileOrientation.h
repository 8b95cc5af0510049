#pragma once
// Whether a raw pixel file stores its top row first or its bottom row first.

#include "qelBaseEnum.h"

#define QEL_FILE_ORIENTATION_ROWS(ROW) \
    ROW(top_to_bottom, 0) \
    ROW(bottom_to_top, 1)

namespace QELLIB
{
namespace imaging
{
QEL_ENUM_CLASS(QEL_API, FileOrientation, QEL_FILE_ORIENTATION_ROWS);
} // namespace imaging
} // namespace QELLIB
