#pragma once
// A bit adaptor with a cursor that walks the buffer bit by bit: bits 0 to 7 of byte 0, then of
// byte 1, and so on.
//
// The cursor never leaves the buffer: moving past the last bit stops on it, moving before the first
// stops on bit 0 of byte 0. Cursor moves are allowed on a constant accumulator. Reads and writes at
// the cursor go through the adaptor's bounds-checked access, so an accumulator without a buffer
// reads false and writes nothing.

#include "qelBitAdaptor.h"

namespace QELLIB
{
class QEL_API qelBitAccumulator : public qelBitAdaptor
{
public:
    qelBitAccumulator();
    qelBitAccumulator(void* buffer, uint32 size);
    qelBitAccumulator(const qelBitAccumulator& other);
    ~qelBitAccumulator() override;
    qelBitAccumulator& operator=(const qelBitAccumulator& other);

    // The adaptor's indexed access stays reachable beside the cursor forms below.
    using qelBitAdaptor::getBit;
    using qelBitAdaptor::setBit;

    // Cursor to byte 0, bit 0.
    void reset();

    // The bit at the cursor; the cursor stays.
    bool getBit() const;
    void setBit(bool value);
    qelBitAccumulator& operator=(const bool& value);

    // setBit, then one bit forward.
    void insertBit(bool value);

    const qelBitAccumulator& operator++() const;
    const qelBitAccumulator& operator--() const;
    void moveForward(uint32 count) const;
    void moveBackward(uint32 count) const;
    // Cursor to bit number index; at or past the end, the last bit.
    void moveTo(uint32 index) const;

private:
    // Puts a cursor at or past the end on the last bit (bit 0 of byte 0 without any byte).
    void keepInside() const;

    mutable uint32 mByteIndex;
    mutable uint8 mBitIndex; // 0 to 7
};
} // namespace QELLIB
