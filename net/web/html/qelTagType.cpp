/*
 * Builds the enum's compiled part from the four rows the header declares.
 */
#include "qelTagType.h"

QEL_ENUM_CLASS_IMPL(qelTagType, QEL_TAG_TYPE_ROWS)
