// Prints the input as an ANSI file into a checking commands sink and traps on any call a file must
// not be able to cause: text holding a control byte or broken UTF-8, a control other than CR, LF
// and TAB, a sequence with another final or more or larger parameters than allowed, anything
// after the reset, or not exactly one reset at the end. The text printed is also held against the
// input: never more than three bytes out for one byte in.
//
// Input: the file's bytes, as they are.

#include "qelAnsi.h"
#include "qelAnsiCommands.h"
#include "internal/qelFuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace QELLIB;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

class CheckingCommands : public console::qelAnsiCommands
{
public:
    size_t textBytes = 0;
    size_t resets = 0;

    void writeText(const char* text, size_t length) override
    {
        check(resets == 0 && text != nullptr && length != 0);
        textBytes += length;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
        for (size_t i = 0; i < length;)
        {
            const unsigned char lead = bytes[i];
            size_t size = 1;
            if (lead >= 0x80)
            {
                check(lead >= 0xC2 && lead <= 0xEF); // two or three bytes: code page 437 needs no more
                size = lead < 0xE0 ? 2 : 3;
                check(i + size <= length); // a character is never cut between calls
                for (size_t k = 1; k < size; ++k)
                {
                    check((bytes[i + k] & 0xC0) == 0x80);
                }
                check(lead != 0xC2 || bytes[i + 1] >= 0xA0); // no C1 control
            }
            else
            {
                check(lead >= 0x20 && lead != 0x7F);
            }
            i += size;
        }
    }
    void writeControl(char control) override
    {
        check(resets == 0 && (control == '\r' || control == '\n' || control == '\t'));
    }
    void writeSequence(const uint32* parameters, size_t count, char final) override
    {
        check(resets == 0 && std::strchr("mABCDHfsuJK", final) != nullptr && final != '\0');
        check(count <= 16 && (count == 0 || parameters != nullptr));
        for (size_t i = 0; i < count; ++i)
        {
            check(parameters[i] <= 9999);
        }
    }
    void resetAttributes() override { ++resets; }
};

std::string& filePath()
{
    static std::string path;
    if (path.empty())
    {
        static std::string folder = qelfuzz::makeScratchFolder();
        path = folder + "/art.ans";
        std::atexit([] {
            ::unlink(path.c_str());
            ::rmdir(folder.c_str());
        });
    }
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FILE* file = std::fopen(filePath().c_str(), "wb");
    check(file != nullptr);
    check(std::fwrite(data, 1, size, file) == size);
    check(std::fclose(file) == 0);

    CheckingCommands commands;
    console::qelAnsi::printAnsiFile(filePath().c_str(), &commands);
    check(commands.resets == 1);
    check(commands.textBytes <= 3 * size);
    return 0;
}
