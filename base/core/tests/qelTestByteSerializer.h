#pragma once
// A byte store for serializer tests. It records every raw run it is handed and throws OutOfData
// when a read runs past its data; with partialReads it first copies what it still has, as a stream
// that ran dry would. Header-only: every .cpp in this folder is a test source.

#include "qelAbstractSerializer.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace qeltest
{
struct OutOfData : std::runtime_error
{
    OutOfData() : std::runtime_error("out of data") {}
};

class ByteSerializer : public QELLIB::qelAbstractSerializer
{
public:
    struct Call
    {
        bool write;
        const void* address;
        QELLIB::uint32 size;
    };

    std::vector<QELLIB::uint8> bytes;
    std::vector<Call> calls;
    bool partialReads = false;

    void load(const std::vector<QELLIB::uint8>& data)
    {
        bytes = data;
        mReadPosition = 0;
    }
    std::size_t readPosition() const { return mReadPosition; }
    // The sizes of the recorded writes, or reads, in order.
    std::vector<QELLIB::uint32> writeSizes() const { return sizesOf(true); }
    std::vector<QELLIB::uint32> readSizes() const { return sizesOf(false); }

    QELLIB::uint32 getSize() const override { return static_cast<QELLIB::uint32>(bytes.size()); }
    QELLIB::uint32 getRemainingSize() const override
    {
        return static_cast<QELLIB::uint32>(bytes.size() - mReadPosition);
    }
    void clearData() override
    {
        bytes.clear();
        mReadPosition = 0;
    }
    void loadData(const QELLIB::uint8* data, QELLIB::uint32 size) override
    {
        bytes.assign(data, data + size);
        mReadPosition = 0;
    }
    void serializeData(const void* data, QELLIB::uint32 size) override
    {
        calls.push_back(Call{true, data, size});
        const QELLIB::uint8* first = static_cast<const QELLIB::uint8*>(data);
        bytes.insert(bytes.end(), first, first + size);
    }
    void deserializeData(void* data, QELLIB::uint32 size) override
    {
        calls.push_back(Call{false, data, size});
        const std::size_t available = bytes.size() - mReadPosition;
        if (size > available)
        {
            if (partialReads && available > 0)
            {
                std::memcpy(data, bytes.data() + mReadPosition, available);
                mReadPosition = bytes.size();
            }
            throw OutOfData();
        }
        if (size > 0)
        {
            std::memcpy(data, bytes.data() + mReadPosition, size);
        }
        mReadPosition += size;
    }

private:
    std::vector<QELLIB::uint32> sizesOf(bool write) const
    {
        std::vector<QELLIB::uint32> sizes;
        for (const Call& call : calls)
        {
            if (call.write == write)
            {
                sizes.push_back(call.size);
            }
        }
        return sizes;
    }

    std::size_t mReadPosition = 0;
};
} // namespace qeltest
