// Starts a program and reads its exit code.
#include "qelException.h"
#include "qelProcess.h"
#include "qelProcessHandler.h"
#include "qelThread.h"

#include <cstdio>

using namespace QELLIB;
using process::qelProcess;
using process::qelProcessHandler;

// Waits up to 10 s for the process to end; then what getExitCode finds.
static qelProcess::ExitCodeResult waitForExit(qelProcess& child, uint32& code)
{
    qelProcess::ExitCodeResult result = child.getExitCode(code);
    for (uint32 waited = 0; result == qelProcess::ExitCodeResult::StillRunning && waited < 10000; waited += 10)
    {
        qelThread::sleep(10);
        result = child.getExitCode(code);
    }
    return result;
}

int main()
{
    try
    {
        // No shell splits the arguments: the program gets "-c" and "exit 3".
        qelProcess child = qelProcessHandler::startProcess("/bin/sh", "-c \"exit 3\"", nullptr);
        if (child == qelProcess::InvalidProcess) // a failed start throws nothing
        {
            std::fprintf(stderr, "cannot start /bin/sh\n");
            return 1;
        }
        std::printf("started /bin/sh -c \"exit 3\"\n");

        uint32 code = 0;
        if (waitForExit(child, code) != qelProcess::ExitCodeResult::Success)
        {
            std::fprintf(stderr, "no exit code within 10 s\n");
            return 1;
        }
        // Kept readable while this object of the child exists, although the child was reaped.
        std::printf("exit code %u, still alive: %s\n", code, child.isAlive() ? "yes" : "no");
        return code == 3 ? 0 : 1;
    }
    catch (const qelException& error) // not a std::exception: catch it by its own type
    {
        std::fprintf(stderr, "error: %s\n", error.getDescription());
        return 1;
    }
}
