/*
 * Records the console's lifecycle and print calls as bracketed lines, so a test reads their order
 * from one stream. Building a qelConsoleCommands sets gLiving and destroying one clears it.
 * printAnsiFile compares its sink with gLiving to tell the program's own commands object from any
 * other. recordTo and setPrintThrows change file-wide state that every later event reads.
 */
#include "qelRecordingConsole.h"

#include "qelAnsi.h"
#include "qelConsoleCommands.h"

#include <stdexcept>
#include <string>

namespace
{
QELLIB::platform::fs::StdFile* gStream = nullptr;
bool gPrintThrows = false;
// The commands object alive now: null before the first one is built and after each is destroyed.
const QELLIB::console::qelConsoleCommands* gLiving = nullptr;

void record(const std::string& event)
{
    QELLIB::platform::fs::StdFile& stream =
        gStream != nullptr ? *gStream : QELLIB::platform::fs::StdFile::standardOutput();
    stream.writeText(("[" + event + "]\n").c_str());
}
} // namespace

namespace qeltest
{
namespace recordingconsole
{
void recordTo(QELLIB::platform::fs::StdFile& stream)
{
    gStream = &stream;
}

void setPrintThrows(bool throws)
{
    gPrintThrows = throws;
}
} // namespace recordingconsole
} // namespace qeltest

namespace QELLIB
{
namespace console
{
qelAnsiCommands::qelAnsiCommands() = default;
qelAnsiCommands::~qelAnsiCommands() = default;

qelConsoleCommands::qelConsoleCommands()
{
    gLiving = this;
    record("constructed");
}

qelConsoleCommands::~qelConsoleCommands()
{
    gLiving = nullptr;
    record("destroyed");
}

void qelConsoleCommands::writeText(const char*, size_t)
{
}
void qelConsoleCommands::writeControl(char)
{
}
void qelConsoleCommands::writeSequence(const uint32*, size_t, char)
{
}
void qelConsoleCommands::resetAttributes()
{
}

void qelAnsi::printAnsiFile(const char* path, qelAnsiCommands* commands)
{
    const bool ours = commands != nullptr && commands == gLiving;
    // With another sink the text gains "] [other sink", so the record line reads "[print p] [other
    // sink]".
    record(std::string("print ") + (path != nullptr ? path : "(null)") + (ours ? "" : "] [other sink"));
    if (gPrintThrows)
    {
        throw std::runtime_error("print failed");
    }
}
} // namespace console
} // namespace QELLIB
