// The lock of the process environment, for the layer's code that reads environ itself (getenv,
// tzset, mktime) rather than through env::get.
#pragma once

#include <mutex>
#include <string>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// Held around every read and change of environ in the layer; never held while calling out of it.
std::mutex& environmentLock();

// getenv under the lock: true and the value copied when the variable is set.
bool readEnvironment(const char* name, std::string& value);
} // namespace internal
} // namespace platform
} // namespace QELLIB
