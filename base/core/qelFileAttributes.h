#pragma once
// Attributes of a file-system item, a set of flags. None is the bit 1, not 0, and a combination
// of several bits is a valid value without a name.

#include "qelBaseEnum.h"

#define QEL_FILE_ATTRIBUTES_ROWS(ROW) \
    ROW(None, 1) \
    ROW(File, 2) \
    ROW(Folder, 4) \
    ROW(CurrentFolder, 8) \
    ROW(ParentFolder, 16) \
    ROW(Archive, 32) \
    ROW(Hidden, 64) \
    ROW(ReadOnly, 128) \
    ROW(System, 256)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, qelFileAttributes, QEL_FILE_ATTRIBUTES_ROWS);
} // namespace QELLIB
