#pragma once
// A serializer over an owned linked buffer: writes append blocks and never move what is stored.
//
// Write and read offsets are independent uint32 positions. A write that would carry the write
// offset past 4294967295 is dropped, and a read's advance stops there instead of wrapping. Reads
// never throw: a read that delivers some bytes advances by the full request (the rest of the
// destination keeps its content), one that delivers none changes nothing. Copies are deep. No
// lock: one thread at a time.

#include "qelAbstractSerializer.h"
#include "qelLinkedBuffer.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelBufferedSerializer : public qelAbstractSerializer
{
public:
    qelBufferedSerializer();
    qelBufferedSerializer(const qelBufferedSerializer& other);
    ~qelBufferedSerializer() override;
    qelBufferedSerializer& operator=(const qelBufferedSerializer& other);

    // The linked buffer's size cut to 32 bits.
    uint32 getSize() const override;
    // getSize() minus the read offset; 0 once the read offset is at or past the size.
    uint32 getRemainingSize() const override;
    // Frees the blocks; both offsets 0.
    void clearData() override;
    // clearData, then serializeData of the bytes (nothing for null data or size 0).
    void loadData(const uint8* data, uint32 size) override;

    void serializeData(const void* data, uint32 size) override;
    void deserializeData(void* data, uint32 size) override;

    const qelLinkedBuffer* getLinkedBuffer() const;

private:
    qelLinkedBuffer mBuffer;
    uint32 mWriteOffset;
    uint32 mReadOffset;
};
} // namespace QELLIB
