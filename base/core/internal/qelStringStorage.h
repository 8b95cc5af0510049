#pragma once
// Building a string from bytes known to hold no NUL, for the library's own code (number texts):
// one construction and no search for the end.

#include "qelString.h"

#include <cstddef>

namespace QELLIB
{
namespace internal
{
struct StringStorage
{
    // size bytes, none of them NUL.
    static qelString ofBytes(const char* bytes, std::size_t size) { return qelString(bytes, size, qelString::NoNul{}); }
};
} // namespace internal
} // namespace QELLIB
