#pragma once
// Reads a file's raw bytes (no text translation) through the runtime's file buffering; adds no
// buffer of its own. Owns the open file, so it cannot be copied.
//
// The size is measured once, at opening. A file that shrinks afterwards reports bytes that can no
// longer be read (a read then delivers fewer or none); once the position passes the measured size,
// size() is 0.

#include "qelInputStream.h"
#include "qelTypes.h"

#include <memory>

namespace QELLIB
{
namespace platform
{
namespace fs
{
class StdFile;
}
} // namespace platform

class QEL_API qelFileInputStream : public qelInputStream
{
public:
    // Throws qelException "Unable to create file input stream!" when path is null, names no file
    // that can be opened for reading (a folder included) or names a file larger than 4294967295
    // bytes, which the 32-bit sizes and positions cannot cover.
    explicit qelFileInputStream(const char* path);
    // Closes the file.
    ~qelFileInputStream() override;

    qelFileInputStream(const qelFileInputStream&) = delete;
    qelFileInputStream& operator=(const qelFileInputStream&) = delete;

    // The measured size minus the position; 0 when closed or past the measured size.
    uint32 size() override;
    // Closes the file; nothing when closed.
    void close() override;
    // True after close().
    bool isClosed() override;
    // Up to count bytes from the file, fewer at its end or when a read fails; 0 when closed.
    uint32 read(uint8* buffer, uint32 count) override;
    // The next byte of the file; 0 when closed, at its end or when the read fails.
    uint8 read() override;
    // Never beyond the measured size; the position plus count cannot wrap.
    uint32 skip(uint32 count) override;

private:
    // The bytes between the position and the measured size; 0 when the position is unknown.
    uint32 bytesLeft(sint64& position);

    std::unique_ptr<platform::fs::StdFile> mFile; // null when closed
    uint32 mSize; // measured at opening
    // The file's position as this stream moved it, or -1 when only the file can tell (after a
    // short read, whose position C leaves open on an error). Saves a system call per size().
    sint64 mPosition;
};
} // namespace QELLIB
