#pragma once
// A recording qelConsole for the program's steps: the test programs link it instead of the real one.
// Each event is written as one line to a chosen standard stream of the stdio stand-in (standard
// output at first), the stream the steps and the pause write to, so a test reads the order of
// everything from one place:
//   "[constructed]"           a qelConsoleCommands was made
//   "[print <path>]"          printAnsiFile was called with that commands object ("[print <path>]
//                             [other sink]" when with another one, "[print (null)]" for a null path)
//   "[destroyed]"             the qelConsoleCommands went
// The commands object's own methods record nothing: only printAnsiFile would call them.

#include "qelPlatformFs.h"

namespace qeltest
{
namespace recordingconsole
{
// Where the events go from now on.
void recordTo(QELLIB::platform::fs::StdFile& stream);
// When set, printAnsiFile records its call and then throws std::runtime_error("print failed").
void setPrintThrows(bool throws);
} // namespace recordingconsole
} // namespace qeltest
