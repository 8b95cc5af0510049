// Library paths to native ones inside the layer, where the last error is not to be touched.
#pragma once

#include <string>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// fs::toNativePath without the last error: 0, ENOENT (a missing drive, a UNC path) or EINVAL (null).
int translatePath(const char* libraryPath, std::string& nativePath);
} // namespace internal
} // namespace platform
} // namespace QELLIB
