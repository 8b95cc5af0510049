#pragma once
// The calling process's resource table, which qelProcess::getResource reads: applications add
// their resources here by name and type. Names and types match exactly.

#include "qelProcess.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace process
{
// Adds a copy of size bytes at data under name and type, replacing one that is there; false for a
// null name, or null data with a size above 0.
QEL_API bool addProcessResource(const char* name, const qelProcess::ResourceType& type, const void* data, uint32 size);
// Removes a resource; false when it is not there.
QEL_API bool removeProcessResource(const char* name, const qelProcess::ResourceType& type);
} // namespace process
} // namespace QELLIB
