#pragma once
// The serializer interface every serializable object writes into and reads from.
//
// Libraries built on qelBase are compiled against this virtual table: the order of the operations
// below is part of the interface and must not change. For each type the array form comes first,
// the single value second; the types run float64 down to bool in both groups.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelISerializer
{
public:
    virtual ~qelISerializer();

    virtual uint32 getSize() const = 0;
    virtual uint32 getRemainingSize() const = 0;
    virtual void clearData() = 0;
    virtual void loadData(const uint8* data, uint32 size) = 0;

    virtual void serialize(const float64* values, uint32 count) = 0;
    virtual void serialize(float64 value) = 0;
    virtual void serialize(const float32* values, uint32 count) = 0;
    virtual void serialize(float32 value) = 0;
    virtual void serialize(const sint64* values, uint32 count) = 0;
    virtual void serialize(sint64 value) = 0;
    virtual void serialize(const sint32* values, uint32 count) = 0;
    virtual void serialize(sint32 value) = 0;
    virtual void serialize(const sint16* values, uint32 count) = 0;
    virtual void serialize(sint16 value) = 0;
    virtual void serialize(const sint8* values, uint32 count) = 0;
    virtual void serialize(sint8 value) = 0;
    virtual void serialize(const uint64* values, uint32 count) = 0;
    virtual void serialize(uint64 value) = 0;
    virtual void serialize(const uint32* values, uint32 count) = 0;
    virtual void serialize(uint32 value) = 0;
    virtual void serialize(const uint16* values, uint32 count) = 0;
    virtual void serialize(uint16 value) = 0;
    virtual void serialize(const uint8* values, uint32 count) = 0;
    virtual void serialize(uint8 value) = 0;
    virtual void serialize(const bool* values, uint32 count) = 0;
    virtual void serialize(bool value) = 0;

    virtual void deserialize(float64* values, uint32 count) = 0;
    virtual void deserialize(float64& value) = 0;
    virtual void deserialize(float32* values, uint32 count) = 0;
    virtual void deserialize(float32& value) = 0;
    virtual void deserialize(sint64* values, uint32 count) = 0;
    virtual void deserialize(sint64& value) = 0;
    virtual void deserialize(sint32* values, uint32 count) = 0;
    virtual void deserialize(sint32& value) = 0;
    virtual void deserialize(sint16* values, uint32 count) = 0;
    virtual void deserialize(sint16& value) = 0;
    virtual void deserialize(sint8* values, uint32 count) = 0;
    virtual void deserialize(sint8& value) = 0;
    virtual void deserialize(uint64* values, uint32 count) = 0;
    virtual void deserialize(uint64& value) = 0;
    virtual void deserialize(uint32* values, uint32 count) = 0;
    virtual void deserialize(uint32& value) = 0;
    virtual void deserialize(uint16* values, uint32 count) = 0;
    virtual void deserialize(uint16& value) = 0;
    virtual void deserialize(uint8* values, uint32 count) = 0;
    virtual void deserialize(uint8& value) = 0;
    virtual void deserialize(bool* values, uint32 count) = 0;
    virtual void deserialize(bool& value) = 0;

protected:
    // The interface holds no data: copies and assignments copy nothing.
    qelISerializer();
    qelISerializer(const qelISerializer& other);
    qelISerializer& operator=(const qelISerializer& other);
};
} // namespace QELLIB
