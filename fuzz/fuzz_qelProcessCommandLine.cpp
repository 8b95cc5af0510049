// Runs any bytes, as a process's argument block (/proc/<id>/cmdline: NUL-separated arguments),
// through the text getProcessCommandLine makes of it. The text holds no NUL and is the join of the
// block's arguments; where joining promises it (a program that is not empty and holds no '"', no
// argument beginning with '"'), the library's own splitter gives the arguments back, the program in
// quotes and empty arguments gone. Any mismatch aborts, so the fuzzer reports it like a crash.

#include "qelCommandLine.h"
#include "qelPlatformProcess.h"
#include "internal/qelCommandLineBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* block = reinterpret_cast<const char*>(data);
    const qelString text = internal::commandLineOfBlock(block, size);
    const std::string line(text.c_str());
    check(line.size() == text.size());

    const std::vector<std::string> arguments = platform::process::splitArgumentBlock(block, size);
    qelListString list;
    for (const std::string& argument : arguments)
    {
        list.add(qelString(argument.c_str()));
    }
    std::string joined(qelCommandLine::getCommandLine(list).c_str());
    if (!joined.empty() && joined.back() == ' ')
    {
        joined.pop_back();
    }
    check(line == joined);

    bool promised = !arguments.empty() && !arguments[0].empty() && arguments[0].find('"') == std::string::npos;
    std::vector<std::string> expected;
    for (size_t i = 0; promised && i < arguments.size(); ++i)
    {
        if (i == 0)
        {
            expected.push_back("\"" + arguments[0] + "\"");
        }
        else if (!arguments[i].empty())
        {
            promised = arguments[i][0] != '"';
            expected.push_back(arguments[i]);
        }
    }
    if (!promised)
    {
        return 0;
    }
    const qelListString split = qelCommandLine::parseCommandLine(text.c_str());
    check(split.size() == expected.size());
    for (uint32 i = 0; i < split.size(); ++i)
    {
        check(std::string(split[i].c_str()) == expected[i]);
    }
    return 0;
}
