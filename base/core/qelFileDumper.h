#pragma once
// Dumps raw bytes into a file opened at construction ("wb": created, or an existing one emptied),
// through the runtime's file buffering. Silent by design: a file that cannot be opened leaves an
// empty path and drops every dump, and write errors go unnoticed. Owns the open file, so it
// cannot be copied.

#include "qelIDumper.h"
#include "qelString.h"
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

class qelMemoryBuffer;

class QEL_API qelFileDumper : public virtual qelIDumper
{
public:
    // Opens path for writing; on failure (a missing folder on the way, a folder, a read-only file,
    // a null path) nothing is reported and the path stays empty.
    explicit qelFileDumper(const char* path);
    ~qelFileDumper() override;

    qelFileDumper(const qelFileDumper&) = delete;
    qelFileDumper& operator=(const qelFileDumper&) = delete;

    // The path given to the constructor, or "" when the file failed to open; never null.
    const char* getFilePath() const;
    // Afterwards every dump writes nothing; closing twice does nothing.
    void closeFile();
    void flushFile();

    void dump(const qelMemoryBuffer* buffers, uint32 count) override;
    void dump(const qelMemoryBuffer& buffer) override;
    void dump(const qelString* texts, uint32 count) override;
    void dump(const qelString& text) override;
    void dump(const float64* values, uint32 count) override;
    void dump(float64 value) override;
    void dump(const float32* values, uint32 count) override;
    void dump(float32 value) override;
    void dump(const sint64* values, uint32 count) override;
    void dump(sint64 value) override;
    void dump(const sint32* values, uint32 count) override;
    void dump(sint32 value) override;
    void dump(const sint16* values, uint32 count) override;
    void dump(sint16 value) override;
    void dump(const sint8* values, uint32 count) override;
    void dump(sint8 value) override;
    void dump(const uint64* values, uint32 count) override;
    void dump(uint64 value) override;
    void dump(const uint32* values, uint32 count) override;
    void dump(uint32 value) override;
    void dump(const uint16* values, uint32 count) override;
    void dump(uint16 value) override;
    void dump(const uint8* values, uint32 count) override;
    void dump(uint8 value) override;
    void dump(const bool* values, uint32 count) override;
    void dump(bool value) override;

private:
    void write(const void* data, uint32 size);

    qelString mPath;
    std::unique_ptr<platform::fs::StdFile> mFile; // null when closed or never opened
};
} // namespace QELLIB
