// The process service's glue between /proc files and its answers, as pure functions: the text of
// another process's files is untrusted, so each one takes exactly the bytes it is given.
#pragma once

#include "qelTypes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// A /proc entry name (NUL-terminated): true with id set for a decimal id of 1 to INT32_MAX with no
// leading zero; anything else is not a process entry.
QEL_API bool parseProcId(const char* name, uint32& id);

// The priority class of a nice value (>= 15 Idle ... <= -16 Realtime).
QEL_API uint32 classOfNice(int nice);
// The nice value of a priority class; false for a value that is no class.
QEL_API bool niceOfClass(uint32 priorityClass, int& nice);

// Fills buffer with up to capacity bytes: the count, 0 at the end, below 0 on an error.
typedef std::function<long(char* buffer, std::size_t capacity)> ChunkReader;
// Adds the executable file mappings of a maps file to modules, as library paths, in first-seen
// order, skipping executable and any path already seen; stops at maxModules. The file is read in
// chunks of chunkSize bytes; a line whose unfinished part grows beyond lineLimit (chunkSize > 2 *
// lineLimit) is skipped, and a last line without its line break is ignored.
QEL_API void collectModules(const ChunkReader& read, const std::string& executable, std::vector<std::string>& modules,
                            std::size_t maxModules, std::size_t chunkSize, std::size_t lineLimit);
} // namespace internal
} // namespace platform
} // namespace QELLIB
