// The text getProcessCommandLine makes of a process's argument block.
#pragma once

#include "qelString.h"
#include "qelTypes.h"

#include <cstddef>

namespace QELLIB
{
namespace internal
{
// A /proc/<id>/cmdline block (NUL-separated arguments) joined by qelCommandLine::getCommandLine,
// one trailing blank removed.
QEL_API qelString commandLineOfBlock(const char* data, std::size_t size);
} // namespace internal
} // namespace QELLIB
