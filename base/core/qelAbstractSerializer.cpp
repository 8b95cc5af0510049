/*
 * Implements qelAbstractSerializer's typed operations on top of its two byte-level calls,
 * serializeData and deserializeData. Each value or array passes as one run, and an array's byte
 * count is its element count times the type's size, formed in 32 bits. Reading bools takes raw
 * bytes and then rewrites each one as a proper bool, also when the read throws part-way.
 */
#include "qelAbstractSerializer.h"

namespace QELLIB
{
namespace
{
// The byte count is formed in 32 bits on purpose: it is what the serializer receives.
template <typename T>
inline uint32 byteCount(uint32 count)
{
    // For example, three float64 values give 3 x 8 = 24 bytes.
    return count * static_cast<uint32>(sizeof(T));
}

template <typename T>
inline void writeValues(qelAbstractSerializer& serializer, const T* values, uint32 count)
{
    serializer.serializeData(values, byteCount<T>(count));
}

template <typename T>
inline void writeValue(qelAbstractSerializer& serializer, T value)
{
    // A single value is written from the parameter's own copy, sizeof(T) bytes.
    serializer.serializeData(&value, static_cast<uint32>(sizeof(T)));
}

template <typename T>
inline void readValues(qelAbstractSerializer& serializer, T* values, uint32 count)
{
    serializer.deserializeData(values, byteCount<T>(count));
}

template <typename T>
inline void readValue(qelAbstractSerializer& serializer, T& value)
{
    serializer.deserializeData(&value, static_cast<uint32>(sizeof(T)));
}

// Raw bytes land in the bools' storage and are only ever read back as bytes, then stored as
// proper bools. Also when the serializer throws half-way, so the caller never holds a bool whose
// byte is neither 0 nor 1.
inline void normaliseBools(bool* values, uint32 count)
{
    // Reading through uint8 avoids loading a bool whose byte is neither 0 nor 1. A stored byte of
    // 2 therefore becomes true.
    const uint8* bytes = reinterpret_cast<const uint8*>(values);
    for (uint32 i = 0; i < count; ++i)
    {
        const uint8 byte = bytes[i];
        values[i] = byte != 0;
    }
}
} // namespace

qelAbstractSerializer::qelAbstractSerializer()
{
}

qelAbstractSerializer::qelAbstractSerializer(const qelAbstractSerializer& other) : qelISerializer(other)
{
}

qelAbstractSerializer& qelAbstractSerializer::operator=(const qelAbstractSerializer& other)
{
    qelISerializer::operator=(other);
    return *this;
}

qelAbstractSerializer::~qelAbstractSerializer()
{
}

// Each number type gets an array writer and a single-value writer, both passing to serializeData.
#define QEL_SERIALIZE_TYPE(T) \
    void qelAbstractSerializer::serialize(const T* values, uint32 count) \
    { \
        writeValues(*this, values, count); \
    } \
    void qelAbstractSerializer::serialize(T value) \
    { \
        writeValue(*this, value); \
    }

QEL_SERIALIZE_TYPE(float64)
QEL_SERIALIZE_TYPE(float32)
QEL_SERIALIZE_TYPE(sint64)
QEL_SERIALIZE_TYPE(sint32)
QEL_SERIALIZE_TYPE(sint16)
QEL_SERIALIZE_TYPE(sint8)
QEL_SERIALIZE_TYPE(uint64)
QEL_SERIALIZE_TYPE(uint32)
QEL_SERIALIZE_TYPE(uint16)
QEL_SERIALIZE_TYPE(uint8)
QEL_SERIALIZE_TYPE(bool)
#undef QEL_SERIALIZE_TYPE

#define QEL_DESERIALIZE_TYPE(T) \
    void qelAbstractSerializer::deserialize(T* values, uint32 count) \
    { \
        readValues(*this, values, count); \
    } \
    void qelAbstractSerializer::deserialize(T& value) \
    { \
        readValue(*this, value); \
    }

QEL_DESERIALIZE_TYPE(float64)
QEL_DESERIALIZE_TYPE(float32)
QEL_DESERIALIZE_TYPE(sint64)
QEL_DESERIALIZE_TYPE(sint32)
QEL_DESERIALIZE_TYPE(sint16)
QEL_DESERIALIZE_TYPE(sint8)
QEL_DESERIALIZE_TYPE(uint64)
QEL_DESERIALIZE_TYPE(uint32)
QEL_DESERIALIZE_TYPE(uint16)
QEL_DESERIALIZE_TYPE(uint8)
#undef QEL_DESERIALIZE_TYPE

void qelAbstractSerializer::deserialize(bool* values, uint32 count)
{
    try
    {
        // Reads count x sizeof(bool) raw bytes straight into the bools' storage.
        deserializeData(values, byteCount<bool>(count));
    }
    catch (...)
    {
        // Normalised before rethrowing, so whatever part was filled holds only true or false.
        normaliseBools(values, count);
        throw;
    }
    normaliseBools(values, count);
}

void qelAbstractSerializer::deserialize(bool& value)
{
    // A single bool is read into a separate byte, so value never holds raw bytes. A byte of 0
    // gives false and any other byte gives true.
    uint8 byte = 0;
    deserializeData(&byte, static_cast<uint32>(sizeof(byte)));
    value = byte != 0;
}
} // namespace QELLIB
