#pragma once
// Dumps raw bytes into a buffer it owns, in order. Every dump reallocates the buffer to its exact
// new size and copies it, so many small dumps cost a copy of the whole buffer each; a dump whose
// allocation fails is dropped and what came before stays. Copies hold separate bytes.

#include "qelIDumper.h"
#include "qelMemoryBuffer.h"
#include "qelTypes.h"

namespace QELLIB
{
class qelString;

class QEL_API qelMemoryDumper : public virtual qelIDumper
{
public:
    qelMemoryDumper();
    qelMemoryDumper(const qelMemoryDumper& other);
    qelMemoryDumper& operator=(const qelMemoryDumper& other);
    ~qelMemoryDumper() override;

    // Everything dumped so far. A caller may change or clear the buffer; later dumps append to
    // whatever it then holds.
    const qelMemoryBuffer& getBuffer() const;
    qelMemoryBuffer& getBuffer();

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
    void append(const void* data, uint32 size);

    qelMemoryBuffer mBuffer;
};
} // namespace QELLIB
