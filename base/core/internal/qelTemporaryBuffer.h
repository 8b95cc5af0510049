#pragma once
// The string's scratch copy: an owned heap copy of a NUL-terminated text and a cursor into it.
// Private to qelBase; not exported, not installed.

namespace QELLIB
{
class TemporaryBuffer
{
public:
    TemporaryBuffer();
    virtual ~TemporaryBuffer();

    // Replaces the copy by a copy of text with its NUL (null counts as the empty text) and puts
    // the cursor at its start. text may point into the current copy.
    virtual void setText(const char* text);
    virtual void setCursor(char* cursor);
    virtual char* getCursor() const;

    TemporaryBuffer(const TemporaryBuffer&) = delete;
    TemporaryBuffer& operator=(const TemporaryBuffer&) = delete;

private:
    char* mCopy;
    char* mCursor;
};
} // namespace QELLIB
