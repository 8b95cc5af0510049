// The children the process service started: the one place that reaps them, so that exit codes can
// be answered later and no other child of the program is ever waited for.
//
// A watcher thread reaps each child as it ends; every call into the service also reaps first, so a
// child seen ended (its pidfd readable, a zombie) has its status before the call answers. Once
// reaped, a child's id may be given to another process: ids of registered children are answered
// from the registry first, never from /proc.
#pragma once

#include "qelTypes.h"

#include <mutex>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// What the registry knows of an id.
enum class ChildState
{
    NotRegistered, // not a child of this service (or its status was forgotten)
    Running,       // a registered child not reaped: it keeps its id while the registry's lock is held
    Ended,         // a registered child reaped (or reaped by the kernel): the id is no longer its own
};

// Enters a child just spawned (not yet waited for by anyone), opens its pidfd where the kernel has
// them and hands it to the watcher, started at the first child.
void registerChild(uint32 id);

// Collects the status of every registered child that has ended (that id only, no waiting).
void reapChildren();

// The registry's lock. Held, a Running child cannot be reaped, so its id names it.
std::unique_lock<std::mutex> lockChildren();
// The state of id, reaping it first when it has ended; the caller holds lockChildren().
ChildState childStateLocked(uint32 id);
// Takes the lock: true for a registered child that has ended.
bool isEndedChild(uint32 id);

// pidfd_open(id, 0): the descriptor (close-on-exec), or -1 with errno set (ENOSYS without kernel
// support).
int openProcessDescriptor(uint32 id);
} // namespace internal
} // namespace platform
} // namespace QELLIB
