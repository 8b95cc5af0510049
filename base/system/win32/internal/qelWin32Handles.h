#pragma once
// The Win32 handle types of qelTypes.h carry the platform's 32-bit handle ids in a pointer. These
// convert both ways; a pointer value that no id can have becomes an id no handle has, so the platform
// refuses it as stale instead of truncating it into someone else's handle.

#include "qelPlatform.h"
#include "qelTypes.h"

#include <cstdint>

namespace QELLIB
{
namespace win32
{
namespace internal
{
// An id above every handle the table gives out (they lie in 1 to 2^31 - 1).
constexpr platform::Handle INVALID_ID = 0xFFFFFFFFu;

template <class H>
inline H toWin32Handle(platform::Handle id)
{
    return reinterpret_cast<H>(static_cast<std::uintptr_t>(id));
}

template <class H>
inline platform::Handle toPlatformHandle(H handle)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
    return value > 0x7FFFFFFFu ? INVALID_ID : static_cast<platform::Handle>(value);
}
} // namespace internal
} // namespace win32
} // namespace QELLIB
