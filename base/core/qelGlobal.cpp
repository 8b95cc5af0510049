/*
 * Defines the library-wide helpers: a class with no state whose copy and assignment do nothing, a
 * function that cuts a pointer down to a number, and a function that returns the fixed library
 * version.
 */
#include "qelGlobal.h"

#include <cstdint>

namespace QELLIB
{
qelGlobal::qelGlobal()
{
}

qelGlobal::qelGlobal(const qelGlobal&)
{
}

qelGlobal::~qelGlobal()
{
}

qelGlobal& qelGlobal::operator=(const qelGlobal&)
{
    return *this;
}

uint32 qelGlobal::qelPtrToULong(const void* pointer)
{
    return static_cast<uint32>(reinterpret_cast<std::uintptr_t>(pointer) & 0xFFFFFFFFu);
}

qelVersion qelGlobal::getQelLibVersion()
{
    return qelVersion(2, 0, 0, 437, qelVersion::Flags::All);
}
} // namespace QELLIB
