#pragma once
// The process environment (GetEnvironmentVariableA, SetEnvironmentVariableA, GetEnvironmentStrings),
// on environ.
//
// Decisions:
// - One process-wide lock guards every read and change the layer makes: glibc's getenv is not safe
//   against a concurrent setenv, while the Windows runtime locks both. Values are copied out under
//   the lock, so no pointer into environ ever leaves the layer. The layer's own readers (the time
//   zone's tzset and mktime, the trash and special folders) take the same lock, and so must a
//   process start that passes the environment on (copy it with list()). Code outside the layer
//   that calls getenv or setenv directly is not covered.
// - Names are case-sensitive, as Linux keeps them (Windows ignores case).
// - A name is valid when it is not null, not empty and holds no '='; any other byte is accepted.
//   Invalid names fail with EINVAL and change nothing.
// - A variable may be set to the empty text (Linux keeps it; Windows' _putenv removes it instead:
//   the library's callers decide which they want).
// - list() gives the entries in environ's order, each as it is stored ("NAME=value"); entries
//   without '=' (which only direct writes to environ can make) are listed as they are.

#include "qelTypes.h"

#include <string>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace env
{
// The variable's value copied into value: true when it is set (also to the empty text); false with
// value empty when it is not set or the name is invalid (no last error for a missing variable,
// EINVAL for an invalid name).
QEL_API bool get(const char* name, std::string& value);
// Sets or replaces the variable; a null value is the empty text. False (EINVAL, ENOMEM) changes
// nothing.
QEL_API bool set(const char* name, const char* value);
// Removes the variable; true also when it was not set. False (EINVAL) for an invalid name.
QEL_API bool unset(const char* name);
// Every entry of the environment, copied in environ's order.
QEL_API std::vector<std::string> list();
} // namespace env
} // namespace platform
} // namespace QELLIB
