#pragma once
// Another program as a test's peer (a Python server): started with posix_spawnp, its standard
// output (and standard error, when asked) read through a pipe, killed and reaped when the object
// goes, so a failed test never leaves it running.

#include <sys/types.h>

#include <string>
#include <vector>

namespace qeltest
{
class SpawnedProgram
{
public:
    // Starts arguments[0], looked up on PATH; an argument "python3" is the system's own when there is
    // one (see qelTestSpawn.cpp). started() tells whether it runs.
    explicit SpawnedProgram(const std::vector<std::string>& arguments, bool errorsToOutput = false);
    ~SpawnedProgram();
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    bool started() const { return mPid > 0; }
    // The read end of its output: -1 when it did not start.
    int output() const { return mOutput; }
    // Reads its output into text until the text holds a line end; false after timeoutMs without one.
    bool readLine(std::string& text, int timeoutMs);
    // Appends its output to text until the program closes it; bound the program itself (timeout).
    void readToEnd(std::string& text);
    // Waits for the program to end and reaps it: true when it exited with code 0.
    bool exitedCleanly();

private:
    pid_t mPid = -1;
    int mOutput = -1;
};
} // namespace qeltest
