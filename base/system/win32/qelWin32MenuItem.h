#pragma once
// One menu item as qelWin32Platform::getMenuItem reads it: a plain record of values, copied freely.
// The handles it holds are only names; the menu keeps owning its submenu, and the bitmap stays its
// owner's.

#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace win32
{
class QEL_API qelWin32MenuItem
{
public:
    // A string item: enabled, unchecked, id 0, no submenu, text or bitmap.
    qelWin32MenuItem();

    bool separator; // a separator rather than a string item
    bool disabled;  // greyed, cannot be chosen
    bool checked;
    uint32 id;      // the command id
    HMENU subMenu;  // null when the item opens no submenu
    qelString text; // empty for a separator
    HBITMAP bitmap; // shown beside the text; null when none
};
} // namespace win32
} // namespace QELLIB
