#pragma once
// The kinds of an HTML tag, used as flags: a tag that opens, one that closes, one that stands alone
// (needs no closing tag) and a special one (a comment). A tag's supported types combine them; a
// combination has no row name, so it prints as "".

#include "qelBaseEnum.h"

#define QEL_TAG_TYPE_ROWS(ROW) \
    ROW(Opening, 1) \
    ROW(Closing, 2) \
    ROW(SingleLine, 4) \
    ROW(Special, 8)

QEL_ENUM_CLASS(QEL_API, qelTagType, QEL_TAG_TYPE_ROWS);
