#pragma once
// Which bits of each 24-bit pixel carry the image serializer's data. BPP1RED, BPP1GREEN and BPP1BLUE
// use bit 0 of one colour byte; BPPn uses the n / 3 low bits of every colour byte. A value outside
// the table carries nothing.

#include "qelBaseEnum.h"

#define QEL_IMAGE_SERIALIZER_FORMAT_ROWS(ROW) \
    ROW(BPP1RED, 0) \
    ROW(BPP1GREEN, 1) \
    ROW(BPP1BLUE, 2) \
    ROW(BPP3, 3) \
    ROW(BPP6, 4) \
    ROW(BPP9, 5) \
    ROW(BPP12, 6) \
    ROW(BPP15, 7) \
    ROW(BPP18, 8) \
    ROW(BPP21, 9) \
    ROW(BPP24, 10)

namespace QELLIB
{
namespace imaging
{
QEL_ENUM_CLASS(QEL_API, qelImageSerializerFormat, QEL_IMAGE_SERIALIZER_FORMAT_ROWS);
} // namespace imaging
} // namespace QELLIB
