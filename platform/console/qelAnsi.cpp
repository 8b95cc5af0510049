#include "qelAnsi.h"

#include "qelPlatformFs.h"
#include "internal/qelAnsiParser.h"

#include <cstring>
#include <memory>

namespace QELLIB
{
namespace console
{
namespace
{
// Large reads: the stand-in hands reads of its buffer's size or more straight to the file.
constexpr size_t READ_SIZE = 64 * 1024;
constexpr uint8 END_OF_TEXT = 0x1A;
} // namespace

void qelAnsi::printAnsiFile(const char* path, qelAnsiCommands* commands)
{
    if (path == nullptr || commands == nullptr)
    {
        return;
    }
    std::unique_ptr<platform::fs::StdFile> file = platform::fs::StdFile::open(path, "rb");
    if (file == nullptr)
    {
        return;
    }
    std::unique_ptr<uint8[]> buffer(new uint8[READ_SIZE]);
    internal::qelAnsiParser parser(*commands);
    for (;;)
    {
        const size_t got = file->read(buffer.get(), READ_SIZE);
        const void* end = std::memchr(buffer.get(), END_OF_TEXT, got);
        if (end != nullptr)
        {
            parser.parse(buffer.get(), static_cast<size_t>(static_cast<const uint8*>(end) - buffer.get()));
            break;
        }
        parser.parse(buffer.get(), got);
        // A short read is the end of the file or an error; either way what was read is all there is.
        if (got < READ_SIZE)
        {
            break;
        }
    }
    parser.finish();
    commands->resetAttributes();
}
} // namespace console
} // namespace QELLIB
