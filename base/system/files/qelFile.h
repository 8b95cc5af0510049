#pragma once
// A path with an open file: unbuffered reads, writes and positioning through the platform's
// handle-based files. Every new object, a copy included, is closed; a handle is never shared by
// two objects, so each closes only its own. One object is used by one thread at a time.
//
// Separate objects may open the same file as far as their share modes allow: READ shares reading
// only, WRITE writing only, READ_WRITE both. A refused open leaves the object closed; the
// platform's last error tells why.
//
// Sizes are 64-bit, positions 32-bit: getPosition reports the low 32 bits of a position beyond
// 4 GiB. A folder's size is 0.

#include "qelFileItem.h"
#include "qelTypes.h"

#include <memory>

namespace QELLIB
{
class QEL_API qelFile : public qelFileItem
{
public:
    // A fixed underlying type, so that any 32-bit value can be handed to open (and refused).
    enum ACCESS_MODE : sint32
    {
        READ = 0,
        WRITE = 1,
        READ_WRITE = 2
    };

    // The empty path, closed.
    qelFile();
    // Keeps the path (null is the empty path); opens nothing.
    explicit qelFile(const char* path);
    // Copies the path only: the copy is closed even when other is open.
    qelFile(const qelFile& other);
    ~qelFile() override; // closes an open file

    // Closes this object's own file, then copies the path; the target stays closed.
    // Self-assignment changes nothing.
    qelFile& operator=(const qelFile& other);

    // True while open; otherwise whether the path names anything, a folder included.
    bool exists() override;
    // 0 for an empty path or a folder; 0 when the size cannot be read.
    virtual uint64 getSize();
    // True from a successful open until close.
    virtual bool isOpened();
    // Closes an open file first (so a failed open leaves the object closed). READ and WRITE create
    // a missing file and never truncate; READ_WRITE needs an existing file; other values fail.
    virtual bool open(const ACCESS_MODE& mode);
    // Closes this object's file and resets the mode to READ; nothing when closed.
    virtual void close();
    // The mode of the last successful open; READ when closed.
    virtual ACCESS_MODE getMode();
    // The whole count is moved unless the file ends or the platform fails; the result is the
    // count that moved (0 when closed, at the end of the file or when nothing moved).
    virtual uint32 read(uint8* buffer, uint32 count);
    // At the position, growing the file as needed. The count that moved, fewer when the platform
    // fails part-way (a full disk); 0 when closed or opened for READ only.
    virtual uint32 write(const uint8* buffer, uint32 count);
    // From the beginning of the file; positions beyond its end are accepted. False when closed.
    virtual bool setPosition(uint32 position);
    // The low 32 bits of the position; 4294967295 when the platform fails, 0 when closed.
    virtual uint32 getPosition();

private:
    struct HandleState;
    std::unique_ptr<HandleState> mState; // never null
};
} // namespace QELLIB
