#pragma once
// How often a record's socket was set since the process began, over every qelConnection: a
// registry trusts its socket index only while this count stays what it was when it built it.

#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
namespace internal
{
uint64 connectionSocketChanges();
} // namespace internal
} // namespace net
} // namespace QELLIB
