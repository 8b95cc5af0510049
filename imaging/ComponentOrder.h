#pragma once
// Order of the components of one pixel in a raw pixel file or a plane set.

#include "qelBaseEnum.h"

#define QEL_COMPONENT_ORDER_ROWS(ROW) \
    ROW(Grayscale, 0) \
    ROW(Rgb, 1) \
    ROW(Bgr, 2) \
    ROW(Rgba, 3) \
    ROW(Bgra, 4)

namespace QELLIB
{
namespace imaging
{
QEL_ENUM_CLASS(QEL_API, ComponentOrder, QEL_COMPONENT_ORDER_ROWS);
} // namespace imaging
} // namespace QELLIB
