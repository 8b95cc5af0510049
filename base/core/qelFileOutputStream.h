#pragma once
// Writes raw bytes (no text translation) into a new or truncated file through the runtime's file
// buffering; adds no buffer of its own. Owns the open file, so it cannot be copied.

#include "qelOutputStream.h"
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

class QEL_API qelFileOutputStream : public qelOutputStream
{
public:
    // Creates the file or truncates an existing one. Throws qelException "Unable to create file
    // output stream!" when path is null or the file cannot be opened for writing (a folder, a
    // read-only file, a missing folder on the way).
    explicit qelFileOutputStream(const char* path);
    // Closes; buffered bytes that cannot reach the file are lost without notice (flush() first).
    ~qelFileOutputStream() override;

    qelFileOutputStream(const qelFileOutputStream&) = delete;
    qelFileOutputStream& operator=(const qelFileOutputStream&) = delete;

    // The bytes the runtime took, kept after close(); it stops at 4294967295 rather than wrap.
    uint32 size() override;
    // Always 4294967295, open or closed.
    uint32 available() override;
    // Closes the file, handing buffered bytes to it; nothing when closed.
    void close() override;
    // True after close().
    bool isClosed() override;
    // Hands the runtime's buffered bytes to the file; nothing when closed.
    void flush() override;
    // The number of bytes the runtime took, fewer when a write fails (a full disk); 0 when closed.
    uint32 write(const uint8* buffer, uint32 count) override;
    // 1 when the runtime took the byte, else 0; 0 when closed.
    uint32 write(uint8 value) override;

private:
    void addWritten(uint32 written);

    std::unique_ptr<platform::fs::StdFile> mFile; // null when closed
    uint32 mCount; // bytes written
};
} // namespace QELLIB
