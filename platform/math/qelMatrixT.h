#pragma once
// A matrix of elements in one block, row after row: the store of planar images (one byte per
// pixel, element x + y * width). Only what image planes need: size, element access, fill,
// comparison and release. A stand-in for the outside matrix library the image code was written
// against.
//
// Contract:
// - setSize never throws: a zero width or height, a product above 4,294,967,295 elements or a
//   failed allocation leave the matrix empty (getSize() 0) and return false. New elements are 0.
// - operator[] does not check its index: it must be below getSize().
// - Copies are deep; two matrices are equal when they hold the same number of equal elements.

#include "qelTypes.h"

#include <cstdint>
#include <memory>
#include <new>

namespace QELLIB
{
template <class T>
class qelMatrixT
{
public:
    qelMatrixT() {}
    qelMatrixT(const qelMatrixT& other) { copyFrom(other); }
    virtual ~qelMatrixT() {}

    // An allocation failure on copying leaves this matrix empty.
    qelMatrixT& operator=(const qelMatrixT& other)
    {
        if (this != &other)
        {
            copyFrom(other);
        }
        return *this;
    }

    // Replaces the elements by width * height zeros; false (and empty) when that cannot be had.
    bool setSize(uint32 width, uint32 height)
    {
        clear();
        const uint64 count = static_cast<uint64>(width) * height;
        if (count == 0 || count > UINT32_MAX)
        {
            return false;
        }
        mElements.reset(new (std::nothrow) T[static_cast<size_t>(count)]());
        mSize = mElements ? static_cast<uint32>(count) : 0;
        return mSize != 0;
    }

    // The number of elements; 0 without storage.
    uint32 getSize() const { return mSize; }

    T& operator[](uint32 index) { return mElements[index]; }
    const T& operator[](uint32 index) const { return mElements[index]; }

    // Every element becomes value.
    void fill(const T& value)
    {
        for (uint32 i = 0; i < mSize; ++i)
        {
            mElements[i] = value;
        }
    }

    bool operator==(const qelMatrixT& other) const
    {
        if (mSize != other.mSize)
        {
            return false;
        }
        for (uint32 i = 0; i < mSize; ++i)
        {
            if (!(mElements[i] == other.mElements[i]))
            {
                return false;
            }
        }
        return true;
    }
    bool operator!=(const qelMatrixT& other) const { return !(*this == other); }

    // Releases the storage.
    void clear()
    {
        mElements.reset();
        mSize = 0;
    }

private:
    void copyFrom(const qelMatrixT& other)
    {
        clear();
        if (other.mSize == 0)
        {
            return;
        }
        mElements.reset(new (std::nothrow) T[other.mSize]);
        if (!mElements)
        {
            return;
        }
        for (uint32 i = 0; i < other.mSize; ++i)
        {
            mElements[i] = other.mElements[i];
        }
        mSize = other.mSize;
    }

    std::unique_ptr<T[]> mElements;
    uint32 mSize = 0;
};
} // namespace QELLIB
