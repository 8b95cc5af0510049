// The descriptor behind a file handle, for code of the layer that hands the file to another
// process (a child's standard output).
#pragma once

#include "qelPlatform.h"

#include <memory>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// The descriptor of a writable file handle of fs::createFile: 0 with keeper holding the file open
// (the descriptor stays valid while keeper lives), or EBADF for a null, stale or closed handle,
// another kind of handle or a file opened without write access.
int writableFileDescriptor(Handle file, std::shared_ptr<HandleObject>& keeper, int& descriptor);
} // namespace internal
} // namespace platform
} // namespace QELLIB
