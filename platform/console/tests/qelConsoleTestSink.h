#pragma once
// A commands sink for the tests: records every call as a short text, adjacent text calls joined
// (how the printer cuts its text into calls is its own business).

#include "qelAnsiCommands.h"

#include <string>
#include <vector>

namespace qeltest
{
class RecordingCommands : public QELLIB::console::qelAnsiCommands
{
public:
    // "text:<bytes>", "CR", "LF", "TAB", "seq:<p1;p2...><final>" or "reset".
    std::vector<std::string> calls;

    void writeText(const char* text, size_t length) override
    {
        if (!calls.empty() && calls.back().compare(0, 5, "text:") == 0)
        {
            calls.back().append(text, length);
        }
        else
        {
            calls.push_back("text:" + std::string(text, length));
        }
    }
    void writeControl(char control) override
    {
        calls.push_back(control == '\r' ? "CR" : control == '\n' ? "LF" : control == '\t' ? "TAB" : "control?");
    }
    void writeSequence(const QELLIB::uint32* parameters, size_t count, char final) override
    {
        std::string call = "seq:";
        for (size_t i = 0; i < count; ++i)
        {
            call += (i != 0 ? ";" : "") + std::to_string(parameters[i]);
        }
        calls.push_back(call + final);
    }
    void resetAttributes() override { calls.push_back("reset"); }
};
} // namespace qeltest
