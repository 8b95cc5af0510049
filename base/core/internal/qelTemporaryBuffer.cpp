/*
 * Implements the string's scratch copy. setText builds the new heap copy before freeing the old
 * one, then sets the cursor to its start. setCursor and getCursor only store and return a pointer.
 */
#include "internal/qelTemporaryBuffer.h"

#include <cstring>

namespace QELLIB
{
TemporaryBuffer::TemporaryBuffer() : mCopy(nullptr), mCursor(nullptr)
{
}

TemporaryBuffer::~TemporaryBuffer()
{
    // On a buffer that never received text, mCopy is still null and this delete does nothing.
    delete[] mCopy;
}

void TemporaryBuffer::setText(const char* text)
{
    if (text == nullptr)
    {
        text = "";
    }
    const std::size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    // Freed only after copying: text may lie inside the old copy.
    delete[] mCopy;
    mCopy = copy;
    mCursor = copy;
}

void TemporaryBuffer::setCursor(char* cursor)
{
    mCursor = cursor;
}

char* TemporaryBuffer::getCursor() const
{
    return mCursor;
}
} // namespace QELLIB
