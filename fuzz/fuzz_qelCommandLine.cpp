// Runs any bytes through the command-line splitter, then checks that joining is its inverse: a list
// made from the input (entries separated by '\n'; the first one not empty and without '"', which a
// quoted program cannot hold; no entry beginning with '"') joins into one line that splits back into
// the same list, the program coming back in quotes.
// Any mismatch aborts, so the fuzzer reports it like a crash.

#include "qelCommandLine.h"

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
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The splitter sees the text up to its first NUL, as a C string ends there.
    const std::string text = bytes.substr(0, bytes.find('\0'));
    qelListString pieces = qelCommandLine::parseCommandLine(text.c_str());
    for (uint32 i = 0; i < pieces.size(); ++i)
    {
        check(pieces[i].size() <= text.size() + 2);
    }

    if (bytes.find('\0') != std::string::npos)
    {
        return 0;
    }
    std::vector<std::string> entries;
    size_t start = 0;
    for (;;)
    {
        const size_t end = bytes.find('\n', start);
        entries.push_back(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
        {
            break;
        }
        start = end + 1;
    }
    if (entries[0].empty() || entries[0].find('"') != std::string::npos)
    {
        return 0;
    }
    qelListString list;
    for (const std::string& entry : entries)
    {
        // Empty entries after the program add only a blank; entries in quotes pass unchanged.
        if (!entry.empty() && entry[0] == '"')
        {
            return 0;
        }
        if (!entry.empty())
        {
            list.add(qelString(entry.c_str()));
        }
    }
    const qelString line = qelCommandLine::getCommandLine(list);
    const qelListString back = qelCommandLine::parseCommandLine(line.c_str());
    check(back.size() == list.size());
    for (uint32 i = 0; i < list.size(); ++i)
    {
        const std::string expected = i == 0 ? "\"" + std::string(list[i].c_str()) + "\"" : list[i].c_str();
        check(expected == back[i].c_str());
    }
    return 0;
}
