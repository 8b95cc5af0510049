#pragma once
// Child processes for tests: the test program runs itself again in a registered role.
//
//   QEL_TEST_CHILD_ROLE(holdMutex) { ... return exitCode; }   // argv: the role's arguments
//   qeltest::ChildProcess child("holdMutex", {"name"});
//   child.readLine(line, 60000); child.writeLine("go"); child.wait(60000, &code);
//
// The child's standard input and output are pipes to the parent; every wait is bounded.

#include <functional>
#include <string>
#include <vector>

namespace qeltest
{
typedef std::function<int(const std::vector<std::string>& args)> ChildRole;

// Registers a role by name; returns true so it can initialise a static.
bool registerChildRole(const std::string& name, ChildRole role);
// Runs the role named on the command line when there is one; -1 when the program is not a child.
int runChildRoleIfAsked(int argc, char** argv);

// In a child role: one line to the parent (flushed), and one line from it.
void sendToParent(const std::string& line);
bool receiveFromParent(std::string& line);

// The numbers after the first word of a line a role printed ("ready 12 13 14" gives 12, 13, 14).
std::vector<unsigned long> numbersAfterFirstWord(const std::string& line);

class ChildProcess
{
public:
    ChildProcess(const std::string& role, const std::vector<std::string>& args = {});
    ~ChildProcess(); // kills and reaps a child that is still running

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return mPid > 0; }
    int pid() const { return mPid; }
    // Reads one line (without its line feed); false on time-out or end of output.
    bool readLine(std::string& line, int timeoutMs);
    bool writeLine(const std::string& line);
    // Waits for the end; exitCode is the exit status, or 128 + signal for a killed child.
    bool wait(int timeoutMs, int* exitCode = nullptr);
    void kill(int signal = 9);

private:
    int mPid = -1;
    int mToChild = -1;
    int mFromChild = -1;
    std::string mPending;
};

// Runs a role to its end and returns its whole standard output, read line by line (so a role
// whose output must come back byte for byte ends it with a line feed). Fails the current test
// when the child does not start, does not end within timeoutMs, or exits with a code other
// than 0.
std::string outputOfChild(const std::string& role, const std::vector<std::string>& args = {}, int timeoutMs = 10000);
} // namespace qeltest

#define QEL_TEST_CHILD_ROLE(name) \
    static int qelChildRole_##name(const std::vector<std::string>& args); \
    static const bool qelChildRoleRegistered_##name = ::qeltest::registerChildRole(#name, qelChildRole_##name); \
    static int qelChildRole_##name(const std::vector<std::string>& args)
