#pragma once
// A serializer whose bytes live in a file, with no header: the file holds exactly the raw bytes of
// what was serialized. Writes go to a write position, reads come from a separate read position;
// the file's cursor moves between the two only when the kind of transfer changes, so long runs of
// writes or of reads cost no seeks.
//
// Read opens an existing file unchanged ("rb"); Write ("wb") and ReadAndWrite ("wb+") create the
// file or empty an existing one, so ReadAndWrite reads back only what this serializer wrote.
//
// Positions are uint32 over 64-bit file offsets: a transfer that could carry its position past
// 4294967295 is refused before anything moves, and getSize() stops at 4294967295. Short reads and
// writes are not errors: the positions advance by what the runtime reported, and the rest of a
// short read's target keeps its previous content.
//
// Every failure throws qelException with source ".\\qelFileSerializer":
//   "Unsupported file mode" (128), "Unable to create file for serializer" (134),
//   "Unknown operation" (174, 196), "Operation not allowed on serializer" (261 write, 278 read).

#include "qelAbstractSerializer.h"
#include "qelBaseEnum.h"
#include "qelString.h"
#include "qelTypes.h"

#include <memory>

#define QEL_FILE_SERIALIZER_MODE_ROWS(ROW) \
    ROW(Read, 1) \
    ROW(Write, 2) \
    ROW(ReadAndWrite, 3)

#define QEL_FILE_SERIALIZER_OPERATION_ROWS(ROW) \
    ROW(Serialize, 1) \
    ROW(Deserialize, 2)

namespace QELLIB
{
namespace platform
{
namespace fs
{
class StdFile;
}
} // namespace platform

class QEL_API qelFileSerializer : public qelAbstractSerializer
{
public:
    QEL_ENUM_CLASS(QEL_API, FileMode, QEL_FILE_SERIALIZER_MODE_ROWS);
    QEL_ENUM_CLASS(QEL_API, Operation, QEL_FILE_SERIALIZER_OPERATION_ROWS);

    // Opens path in mode with both positions 0. Throws "Unsupported file mode" for a mode other
    // than 1, 2 or 3 (no file is touched) and "Unable to create file for serializer" when the file
    // cannot be opened (a missing file in Read mode, a folder, a missing folder on the way, a null
    // path).
    qelFileSerializer(const char* path, qelFileSerializer::FileMode mode);
    // Closes the file; buffered bytes that cannot reach it are lost without notice.
    ~qelFileSerializer() override;

    qelFileSerializer(const qelFileSerializer&) = delete;
    qelFileSerializer& operator=(const qelFileSerializer&) = delete;

    // The path given at construction, never null.
    const char* getFilePath() const;
    // Closes the file when one is open; the positions stay. Only clearData and loadData open it
    // again (emptying it in the write modes).
    void closeFile();
    // Flushes buffered writes when a file is open.
    void flushFile();

    // The file's length in bytes, at most 4294967295; 0 when closed. Costs two cursor moves and
    // leaves the cursor where it was.
    uint32 getSize() const override;
    // getSize() minus the read position; 0 once the read position is at or past the size.
    uint32 getRemainingSize() const override;
    // Reopens the file in its mode and sets both positions to 0: a write-mode file becomes empty,
    // a Read file is read from its start again. A failed reopening throws and leaves the
    // serializer closed with its positions unchanged.
    void clearData() override;
    // clearData, then writes size bytes from data (nothing for null data or size 0). In Read mode
    // the file is reopened and the write then throws.
    void loadData(const uint8* data, uint32 size) override;

    void serializeData(const void* data, uint32 size) override;
    // Reads up to size bytes; at the end of the file fewer, silently.
    void deserializeData(void* data, uint32 size) override;

private:
    void openFile();
    // False when the cursor move failed.
    bool positionCursorForOperation(Operation operation);
    bool isOperationAllowed(Operation operation);
    bool copyBuffer(const uint8* data, uint32 size);

    qelString mPath;
    std::unique_ptr<platform::fs::StdFile> mFile; // null when closed
    uint32 mWritePosition;
    uint32 mReadPosition;
    Operation mLastOperation;
    FileMode mMode;
};
} // namespace QELLIB
