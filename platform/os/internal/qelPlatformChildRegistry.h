// The children the process service started: the one place that reaps them, so that exit codes can
// be answered later and no other child of the program is ever waited for.
#pragma once

#include "qelTypes.h"

namespace QELLIB
{
namespace platform
{
namespace internal
{
// Enters a child just spawned (not yet waited for by anyone) and opens its pidfd where the kernel
// has them.
void registerChild(uint32 id);

// Collects the status of every registered child that has ended (waitpid on that id, no waiting).
// Called at the start of each call into the service.
void reapChildren();

// pidfd_open(id, 0): the descriptor (close-on-exec), or -1 with errno set (ENOSYS without kernel
// support).
int openProcessDescriptor(uint32 id);
} // namespace internal
} // namespace platform
} // namespace QELLIB
