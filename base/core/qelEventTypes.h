#pragma once
// Type code of an event. The codes jump from CancelAction to Custom; nothing lies between.

#include "qelBaseEnum.h"

#define QEL_EVENT_TYPES_ROWS(ROW) \
    ROW(FileCopy, 0) \
    ROW(FolderCopy, 1) \
    ROW(FileDelete, 2) \
    ROW(FolderDelete, 3) \
    ROW(HeartBeat, 4) \
    ROW(CancelAction, 5) \
    ROW(Custom, 32768)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, qelEventTypes, QEL_EVENT_TYPES_ROWS);
} // namespace QELLIB
