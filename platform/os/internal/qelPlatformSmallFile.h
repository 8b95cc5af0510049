#pragma once
// Reading a small system or configuration file whole (/proc files, XDG settings), inside the layer.

#include <cstddef>
#include <string>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// The file's bytes into bytes (replaced): 0, or an errno value; EFBIG for a file larger than limit
// bytes, which is not a file of the kind expected and is not read further.
int readSmallFile(const char* nativePath, std::size_t limit, std::string& bytes);
} // namespace internal
} // namespace platform
} // namespace QELLIB
