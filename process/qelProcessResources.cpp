/*
 * Both calls check the name, and adding also checks the data pointer, before the platform is
 * asked; the name and the type's string form are then handed to the platform's resource calls.
 */
#include "qelProcessResources.h"

#include "qelPlatformProcess.h"

namespace QELLIB
{
namespace process
{
bool addProcessResource(const char* name, const qelProcess::ResourceType& type, const void* data, uint32 size)
{
    if (name == nullptr || (data == nullptr && size > 0))
    {
        return false;
    }
    return platform::process::addResource(name, type.toString(), data, size);
}

bool removeProcessResource(const char* name, const qelProcess::ResourceType& type)
{
    return name != nullptr && platform::process::removeResource(name, type.toString());
}
} // namespace process
} // namespace QELLIB
