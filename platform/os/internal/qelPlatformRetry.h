// Interrupted system calls, retried in one place: a signal handler installed by the program (the
// test interrupter, a profiler) must never turn into a failed read, write, open or wait.
#pragma once

#include <cerrno>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// Calls call(arguments...) again while it fails with -1 and EINTR; errno is left as the last
// attempt set it.
template <class Call, class... Arguments>
auto retryOnInterrupt(Call&& call, Arguments&&... arguments)
{
    decltype(call(arguments...)) result;
    do
    {
        result = call(arguments...);
    } while (result == -1 && errno == EINTR);
    return result;
}

// For the calls that return the error itself (the pthread and clock_nanosleep families).
template <class Call, class... Arguments>
int retryOnInterruptReturned(Call&& call, Arguments&&... arguments)
{
    int error;
    do
    {
        error = call(arguments...);
    } while (error == EINTR);
    return error;
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
