/*
 * The record's defaults are: every flag false, id 0, both handles null, and a default-constructed
 * text.
 */
#include "qelWin32MenuItem.h"

namespace QELLIB
{
namespace win32
{
qelWin32MenuItem::qelWin32MenuItem()
    : separator(false), disabled(false), checked(false), id(0), subMenu(nullptr), bitmap(nullptr)
{
}
} // namespace win32
} // namespace QELLIB
