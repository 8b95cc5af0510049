#pragma once
// Streams that misbehave on purpose, and a plain CRC-32 to check against, for the hash tests and the
// hash fuzz target. Header-only and free of GoogleTest.
//
// ScriptedInput serves a byte vector; each read delivers at most the next size of a script (cycled)
// or of a callback, so a caller sees short reads, empty reads while size() still reports bytes,
// and counts above the request. RecordingOutput keeps every write call and can refuse bytes past a
// capacity, as a full sink would.

#include "qelInputStream.h"
#include "qelOutputStream.h"
#include "qelTypes.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace qeltest
{
// CRC-32/ISO-HDLC one bit at a time: no table or folding shared with the library.
inline QELLIB::uint32 bitwiseCrc32(const QELLIB::uint8* data, size_t size)
{
    QELLIB::uint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
        {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

class ScriptedInput : public QELLIB::qelInputStream
{
public:
    // The most the read numbered readIndex (from 0) may deliver, given the count asked for.
    using SizeFunction = std::function<QELLIB::uint32(QELLIB::uint32 readIndex, QELLIB::uint32 asked)>;

    // No sizes: every read delivers all it is asked for (up to the end). A size of 0 in the script
    // makes that read deliver nothing while size() still reports the bytes left.
    explicit ScriptedInput(std::vector<QELLIB::uint8> data, std::vector<QELLIB::uint32> sizes = {})
        : mData(std::move(data)), mSizes(std::move(sizes))
    {
    }

    void setSizes(std::vector<QELLIB::uint32> sizes) { mSizes = std::move(sizes); }
    // Takes precedence over the sizes.
    void setSizeFunction(SizeFunction sizeOf) { mSizeOf = std::move(sizeOf); }

    // From this position on every read delivers nothing, while size() keeps reporting the bytes
    // left: a source that stalls for good.
    void stallAt(QELLIB::uint32 position)
    {
        mStallAt = position;
        mStalls = true;
    }

    // A read that fills its whole request returns the request plus extra. Only the requested bytes
    // are copied (the caller's buffer is never overrun); a short read reports its true count, since
    // a larger one would point the caller at bytes nobody wrote.
    void setOverReport(QELLIB::uint32 extra) { mOverReport = extra; }

    // Once this many reads have been made, size() reports 0 and readLimitReached() turns true: a
    // caller that keeps reading after empty reads ends instead of hanging the test.
    void setReadLimit(QELLIB::uint32 reads) { mReadLimit = reads; }

    // --- what the caller did
    QELLIB::uint32 readCalls() const { return mReadCalls; }
    QELLIB::uint32 emptyReads() const { return mEmptyReads; }
    QELLIB::uint32 sizeCalls() const { return mSizeCalls; }
    QELLIB::uint32 closeCalls() const { return mCloseCalls; }
    QELLIB::uint32 position() const { return mPosition; }
    QELLIB::uint32 bytesLeft() const { return static_cast<QELLIB::uint32>(mData.size()) - mPosition; }
    bool readLimitReached() const { return mLimitReached; }
    // The largest count asked for by one read.
    QELLIB::uint32 largestRequest() const { return mLargestRequest; }
    const std::vector<QELLIB::uint8>& data() const { return mData; }

    // --- qelInputStream
    QELLIB::uint32 size() override
    {
        ++mSizeCalls;
        if (mClosed)
        {
            return 0;
        }
        if (mReadCalls >= mReadLimit)
        {
            mLimitReached = true;
            return 0;
        }
        return bytesLeft();
    }

    void close() override
    {
        ++mCloseCalls;
        mClosed = true;
    }

    bool isClosed() override { return mClosed; }

    QELLIB::uint32 read(QELLIB::uint8* buffer, QELLIB::uint32 count) override
    {
        const QELLIB::uint32 index = mReadCalls++;
        mLargestRequest = std::max(mLargestRequest, count);
        if (mClosed || buffer == nullptr)
        {
            ++mEmptyReads;
            return 0;
        }
        QELLIB::uint32 deliver = std::min(count, bytesLeft());
        if (mStalls && mPosition >= mStallAt)
        {
            deliver = 0;
        }
        else if (mStalls)
        {
            deliver = std::min(deliver, mStallAt - mPosition);
        }
        if (mSizeOf)
        {
            deliver = std::min(deliver, mSizeOf(index, count));
        }
        else if (!mSizes.empty())
        {
            deliver = std::min(deliver, mSizes[index % mSizes.size()]);
        }
        if (deliver == 0)
        {
            ++mEmptyReads;
            return 0;
        }
        std::memcpy(buffer, mData.data() + mPosition, deliver);
        mPosition += deliver;
        if (mOverReport > 0 && deliver == count)
        {
            return count + mOverReport;
        }
        return deliver;
    }

    QELLIB::uint8 read() override
    {
        QELLIB::uint8 value = 0;
        read(&value, 1);
        return value;
    }

    QELLIB::uint32 skip(QELLIB::uint32 count) override
    {
        const QELLIB::uint32 skipped = mClosed ? 0 : std::min(count, bytesLeft());
        mPosition += skipped;
        return skipped;
    }

private:
    std::vector<QELLIB::uint8> mData;
    std::vector<QELLIB::uint32> mSizes;
    SizeFunction mSizeOf;
    QELLIB::uint32 mPosition = 0;
    QELLIB::uint32 mStallAt = 0;
    bool mStalls = false;
    QELLIB::uint32 mOverReport = 0;
    QELLIB::uint32 mReadLimit = QELLIB::MAX_UINT32;
    bool mLimitReached = false;
    bool mClosed = false;
    QELLIB::uint32 mReadCalls = 0;
    QELLIB::uint32 mEmptyReads = 0;
    QELLIB::uint32 mSizeCalls = 0;
    QELLIB::uint32 mCloseCalls = 0;
    QELLIB::uint32 mLargestRequest = 0;
};

class RecordingOutput : public QELLIB::qelOutputStream
{
public:
    struct Write
    {
        std::vector<QELLIB::uint8> offered; // every byte the caller passed
        QELLIB::uint32 count;               // the count it asked to write
        QELLIB::uint32 accepted;            // what this stream took and returned
        bool singleByte;                    // through write(uint8)
    };

    // Takes at most capacity bytes in all; beyond that writes are cut short (the count returned
    // says so).
    explicit RecordingOutput(QELLIB::uint32 capacity = QELLIB::MAX_UINT32) : mCapacity(capacity) {}

    const std::vector<Write>& writes() const { return mWrites; }
    // The bytes taken, in order.
    const std::vector<QELLIB::uint8>& bytes() const { return mBytes; }
    QELLIB::uint32 flushCalls() const { return mFlushCalls; }
    QELLIB::uint32 closeCalls() const { return mCloseCalls; }

    // --- qelOutputStream
    QELLIB::uint32 size() override { return static_cast<QELLIB::uint32>(mBytes.size()); }
    QELLIB::uint32 available() override { return mClosed ? 0 : mCapacity - size(); }

    void close() override
    {
        ++mCloseCalls;
        mClosed = true;
    }

    bool isClosed() override { return mClosed; }
    void flush() override { ++mFlushCalls; }

    QELLIB::uint32 write(const QELLIB::uint8* buffer, QELLIB::uint32 count) override
    {
        return record(buffer, count, false);
    }

    QELLIB::uint32 write(QELLIB::uint8 value) override { return record(&value, 1, true); }

private:
    QELLIB::uint32 record(const QELLIB::uint8* buffer, QELLIB::uint32 count, bool singleByte)
    {
        Write call;
        call.count = count;
        call.singleByte = singleByte;
        if (buffer != nullptr)
        {
            call.offered.assign(buffer, buffer + count);
        }
        call.accepted = buffer == nullptr ? 0 : std::min(count, available());
        mBytes.insert(mBytes.end(), call.offered.begin(), call.offered.begin() + call.accepted);
        mWrites.push_back(std::move(call));
        return mWrites.back().accepted;
    }

    QELLIB::uint32 mCapacity;
    bool mClosed = false;
    QELLIB::uint32 mFlushCalls = 0;
    QELLIB::uint32 mCloseCalls = 0;
    std::vector<Write> mWrites;
    std::vector<QELLIB::uint8> mBytes;
};
} // namespace qeltest
