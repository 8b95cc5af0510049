#pragma once
// The lines of an INI file as qelIniFileHandler::loadIni reads them: read a block at a time, each
// line cut out of the block in place and handed out up to its line feed (or the end of the file
// for a last line without one), its text ending at its first NUL byte. The caller may change a
// line and the byte just after it, which is the reader's own, until it asks for the next line.
// A line longer than the block grows it. Private to qelConfig; not installed.

#include "qelTypes.h"

#include <cstddef>
#include <memory>

namespace QELLIB
{
namespace platform
{
namespace fs
{
class StdFile;
} // namespace fs
} // namespace platform

namespace config
{
namespace internal
{
class IniLineReader
{
public:
    static constexpr size_t BLOCK = 64 * 1024; // bytes read at a time, more for longer lines

    explicit IniLineReader(platform::fs::StdFile& in); // reads from in, which must outlive the reader

    // The next line and its length; false, line untouched, once the file is read.
    bool next(char*& line, size_t& length);

private:
    // The end of the line at mBegin: its line feed, the data's end for a last line without one,
    // null while more must be read first.
    char* lineEnd() const;
    // Keeps the unread rest at the block's start and reads after it; a short read is the end.
    void refill();

    platform::fs::StdFile& mIn;
    size_t mCapacity = BLOCK;
    std::unique_ptr<char[]> mBlock; // mCapacity bytes and one more, to end a last line in place
    size_t mBegin = 0;              // the first unread byte
    size_t mEnd = 0;                // one past the last byte read
    bool mEnded = false;            // the file was read to its end (or a read failed)
};
} // namespace internal
} // namespace config
} // namespace QELLIB
