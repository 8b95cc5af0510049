// The queries qelFiles answers that its file operations need too, in one place so that neither
// calls the other: existence, size and the joining of path texts.
#pragma once

#include "qelTypes.h"

#include <memory>
#include <string>

namespace QELLIB
{
namespace platform
{
namespace fs
{
class StdFile;
}
} // namespace platform

namespace internal
{
// A file that opens for reading (never a folder).
bool fileExists(const char* path);
// A folder the process could make its current one.
bool folderExists(const char* path);
// The length of the file, 0 when it cannot be read.
uint64 fileSize(const char* path);
// The length of a file opened for reading, 0 for none.
uint64 fileSize(std::unique_ptr<platform::fs::StdFile> file);
// The first text, a backslash unless it is empty or ends with one, the second text.
void joinPath(const char* first, const char* second, std::string& result);
} // namespace internal
} // namespace QELLIB
