#pragma once
// Base of every concrete serializer: turns each typed value into a run of raw bytes in host order
// and leaves storing and fetching those bytes to the derived class.

#include "qelISerializer.h"
#include "qelTypes.h"

namespace QELLIB
{
// A concrete serializer supplies getSize, getRemainingSize, clearData, loadData, serializeData and
// deserializeData, and leaves the typed operations alone.
class QEL_API qelAbstractSerializer : public virtual qelISerializer
{
public:
    ~qelAbstractSerializer() override;

    // Array counts are not written; count x size is formed in 32 bits, so callers keep it below
    // 2^32 bytes.
    void serialize(const float64* values, uint32 count) override;
    void serialize(float64 value) override;
    void serialize(const float32* values, uint32 count) override;
    void serialize(float32 value) override;
    void serialize(const sint64* values, uint32 count) override;
    void serialize(sint64 value) override;
    void serialize(const sint32* values, uint32 count) override;
    void serialize(sint32 value) override;
    void serialize(const sint16* values, uint32 count) override;
    void serialize(sint16 value) override;
    void serialize(const sint8* values, uint32 count) override;
    void serialize(sint8 value) override;
    void serialize(const uint64* values, uint32 count) override;
    void serialize(uint64 value) override;
    void serialize(const uint32* values, uint32 count) override;
    void serialize(uint32 value) override;
    void serialize(const uint16* values, uint32 count) override;
    void serialize(uint16 value) override;
    void serialize(const uint8* values, uint32 count) override;
    void serialize(uint8 value) override;
    void serialize(const bool* values, uint32 count) override;
    void serialize(bool value) override;

    void deserialize(float64* values, uint32 count) override;
    void deserialize(float64& value) override;
    void deserialize(float32* values, uint32 count) override;
    void deserialize(float32& value) override;
    void deserialize(sint64* values, uint32 count) override;
    void deserialize(sint64& value) override;
    void deserialize(sint32* values, uint32 count) override;
    void deserialize(sint32& value) override;
    void deserialize(sint16* values, uint32 count) override;
    void deserialize(sint16& value) override;
    void deserialize(sint8* values, uint32 count) override;
    void deserialize(sint8& value) override;
    void deserialize(uint64* values, uint32 count) override;
    void deserialize(uint64& value) override;
    void deserialize(uint32* values, uint32 count) override;
    void deserialize(uint32& value) override;
    void deserialize(uint16* values, uint32 count) override;
    void deserialize(uint16& value) override;
    void deserialize(uint8* values, uint32 count) override;
    void deserialize(uint8& value) override;
    // A stored byte other than 0 or 1 reads as true: every byte is read as a byte and tested
    // against 0, so no invalid bool is ever produced.
    void deserialize(bool* values, uint32 count) override;
    void deserialize(bool& value) override;

    // Stores size raw bytes at the write position.
    virtual void serializeData(const void* data, uint32 size) = 0;
    // Fetches size raw bytes from the read position into data.
    virtual void deserializeData(void* data, uint32 size) = 0;

protected:
    qelAbstractSerializer();
    qelAbstractSerializer(const qelAbstractSerializer& other);
    qelAbstractSerializer& operator=(const qelAbstractSerializer& other);
};
} // namespace QELLIB
