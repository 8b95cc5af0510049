// The meaning of each Windows Sockets number the socket calls set: one table read both ways, to turn
// a failed system call's errno into the number and to give the number its text, so the two agree.
#pragma once

#include "qelPlatform.h"

namespace QELLIB
{
namespace platform
{
namespace internal
{
struct SocketError
{
    uint32 code;      // the Windows Sockets number
    int number;       // the errno value it stands for; 0 when Linux has none
    const char* text; // the text when number is 0, else null (the errno's text is used)
};

// The entry that gives code its text, or null when code is no number the socket calls set.
const SocketError* findSocketError(uint32 code);
} // namespace internal
} // namespace platform
} // namespace QELLIB
