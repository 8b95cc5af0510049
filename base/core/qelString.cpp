// The library's exported copies of the members the header defines for inlining only.
#define QEL_STRING_EXPORTED_COPIES
#include "qelString.h"

#include "qelISerializer.h"
#include "internal/qelAscii.h"
#include "internal/qelTemporaryBuffer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace QELLIB
{
namespace
{
// The first piece of a serialized text read; later pieces at most double what has arrived.
constexpr uint32 FIRST_READ_SIZE = 64 * 1024;

// A text argument after the terminator rule.
struct Text
{
    const char* data;
    std::size_t size;
};

inline Text textOf(const char* text)
{
    if (text == nullptr)
    {
        return Text{"", 0};
    }
    return Text{text, std::strlen(text)};
}

// A qelString argument through its text object: calls to the exported members would go through
// the PLT from inside the library. Only a string that may hold a NUL byte is searched for one.
inline Text textOf(const std::string& text, bool mayHoldNul)
{
    if (!mayHoldNul)
    {
        return Text{text.data(), text.size()};
    }
    const void* nul = std::memchr(text.data(), '\0', text.size());
    return Text{text.data(), nul == nullptr ? text.size() : static_cast<const char*>(nul) - text.data()};
}

// c must outlive the result: pass the caller's own parameter.
inline Text textOf(const char& c)
{
    return Text{&c, c == '\0' ? 0U : 1U};
}

// The bytes of [data, data + count) before the first NUL.
inline std::size_t lengthWithin(const char* data, std::size_t count)
{
    const void* nul = std::memchr(data, '\0', count);
    return nul == nullptr ? count : static_cast<std::size_t>(static_cast<const char*>(nul) - data);
}

int compareTexts(const std::string& own, const Text& other)
{
    const std::size_t common = std::min(own.size(), other.size);
    if (common > 0)
    {
        // memcmp orders bytes as unsigned values, so 0x80-0xFF sort after ASCII.
        const int result = std::memcmp(own.data(), other.data, common);
        if (result != 0)
        {
            return result;
        }
    }
    if (own.size() == other.size)
    {
        return 0;
    }
    return own.size() < other.size ? -1 : 1;
}

inline bool equalTexts(const std::string& own, const Text& other)
{
    return own.size() == other.size && (other.size == 0 || std::memcmp(own.data(), other.data, other.size) == 0);
}

// Equality with another string's text (up to its first NUL) without measuring that text first:
// most unequal pairs are settled by one byte or one memcmp.
bool equalsUpToNul(const std::string& own, const std::string& other, bool otherMayHoldNul)
{
    const std::size_t size = own.size();
    if (!otherMayHoldNul)
    {
        return equalTexts(own, Text{other.data(), other.size()});
    }
    // The other text is exactly size bytes long only when its first NUL is at size.
    if (size > other.size() || other.c_str()[size] != '\0')
    {
        return false;
    }
    if (size == 0)
    {
        return true;
    }
    if (std::memcmp(own.data(), other.data(), size) != 0)
    {
        return false;
    }
    // Same bytes: an earlier NUL in the other would sit in this string too.
    return std::memchr(own.data(), '\0', size) == nullptr;
}

// One pass that builds the result aside. Equivalent to searching again after each inserted text,
// because that search only ever sees the untouched rest of the original. from and to may point
// into text: both stay valid until the swap.
uint32 replaceAll(std::string& text, const Text& from, const Text& to)
{
    if (from.size == 0)
    {
        return 0;
    }
    std::size_t position = text.find(from.data, 0, from.size);
    if (position == std::string::npos)
    {
        return 0;
    }
    std::string result;
    result.reserve(text.size());
    std::size_t rest = 0;
    uint32 count = 0;
    while (position != std::string::npos)
    {
        result.append(text, rest, position - rest);
        result.append(to.data, to.size);
        rest = position + from.size;
        ++count;
        position = text.find(from.data, rest, from.size);
    }
    result.append(text, rest, std::string::npos);
    text.swap(result);
    return count;
}

uint32 replaceRange(std::string& text, uint32 index, uint32 count, const Text& with)
{
    const std::size_t oldSize = text.size();
    if (index >= oldSize)
    {
        return 0;
    }
    const std::size_t removed = std::min<std::size_t>(count, oldSize - index);
    text.replace(index, removed, with.data, with.size);
    return text.size() != oldSize ? 1 : 0;
}

bool findText(const std::string& text, const Text& what, uint32 start, uint32& index)
{
    if (start > text.size())
    {
        return false;
    }
    const std::size_t position = text.find(what.data, start, what.size);
    if (position == std::string::npos)
    {
        return false;
    }
    index = static_cast<uint32>(position);
    return true;
}

void insertText(std::string& text, uint32 index, const Text& what)
{
    if (what.size == 0)
    {
        return;
    }
    text.insert(std::min<std::size_t>(index, text.size()), what.data, what.size);
}

template <typename Mapping>
void mapBytes(std::string& text, Mapping mapping)
{
    TemporaryBuffer buffer;
    buffer.setText(text.c_str());
    char* copy = buffer.getCursor();
    for (char* byte = copy; *byte != '\0'; ++byte)
    {
        *byte = mapping(*byte);
    }
    text.assign(copy);
}
} // namespace

void qelString::cutAtFirstNul()
{
    const void* nul = std::memchr(mText.data(), '\0', mText.size());
    if (nul != nullptr)
    {
        mText.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - mText.data()));
    }
}

const qelString& qelString::operator=(const qelString& other)
{
    if (this != &other)
    {
        const Text text = textOf(other.mText, other.mMayHoldNul);
        mText.assign(text.data, text.size);
        mMayHoldNul = false;
    }
    return *this;
}

const qelString& qelString::operator=(qelString&& other) noexcept
{
    if (this != &other)
    {
        mText.swap(other.mText);
        mMayHoldNul = other.mMayHoldNul;
        other.mText.clear();
        other.mMayHoldNul = false;
    }
    return *this;
}

const qelString& qelString::operator=(const char* text)
{
    // text may point into this string: assign copes with the overlap.
    const Text value = textOf(text);
    mText.assign(value.data, value.size);
    mMayHoldNul = false;
    return *this;
}

const qelString& qelString::operator=(char c)
{
    mText.assign(1, c);
    mMayHoldNul = c == '\0';
    return *this;
}

void qelString::clear()
{
    mText.clear();
    mMayHoldNul = false;
}

char& qelString::operator[](uint32 index)
{
    // The caller may write a NUL through the reference.
    mMayHoldNul = true;
    return mText[index];
}

const char& qelString::operator[](uint32 index) const
{
    return mText[index];
}

void qelString::trim()
{
    trim(' ');
}

void qelString::trimRight()
{
    trimRight(' ');
}

void qelString::trimLeft()
{
    trimLeft(' ');
}

void qelString::trim(char c)
{
    trimRight(c);
    trimLeft(c);
}

void qelString::trimRight(char c)
{
    if (mText.empty())
    {
        return;
    }
    TemporaryBuffer buffer;
    buffer.setText(mText.c_str());
    char* copy = buffer.getCursor();
    // The copy ends at the text's first NUL, so the walk never leaves it; a NUL c never matches.
    std::size_t end = std::strlen(copy);
    bool trimmed = false;
    while (end > 0 && copy[end - 1] == c)
    {
        copy[--end] = '\0';
        trimmed = true;
    }
    if (trimmed)
    {
        mText.assign(copy, end);
        mMayHoldNul = false;
    }
}

void qelString::trimLeft(char c)
{
    if (mText.empty())
    {
        return;
    }
    TemporaryBuffer buffer;
    buffer.setText(mText.c_str());
    char* const copy = buffer.getCursor();
    // Stops at the copy's NUL, so a NUL c never moves the cursor.
    while (*buffer.getCursor() != '\0' && *buffer.getCursor() == c)
    {
        buffer.setCursor(buffer.getCursor() + 1);
    }
    if (buffer.getCursor() != copy)
    {
        mText.assign(buffer.getCursor());
        mMayHoldNul = false;
    }
}

void qelString::reverse()
{
    if (mText.empty())
    {
        return;
    }
    TemporaryBuffer buffer;
    buffer.setText(mText.c_str());
    char* copy = buffer.getCursor();
    const std::size_t length = std::strlen(copy);
    if (length > 1)
    {
        for (std::size_t i = 0, j = length - 1; i < j; ++i, --j)
        {
            const char held = copy[i];
            copy[i] = copy[j];
            copy[j] = held;
        }
    }
    mText.assign(copy, length);
    mMayHoldNul = false;
}

void qelString::makeUpper()
{
    mapBytes(mText, ascii::toUpper);
    mMayHoldNul = false;
}

void qelString::makeLower()
{
    mapBytes(mText, ascii::toLower);
    mMayHoldNul = false;
}

void qelString::insert(uint32 index, const qelString& text)
{
    insertText(mText, index, textOf(text.mText, text.mMayHoldNul));
}

void qelString::insert(uint32 index, const char* text)
{
    insertText(mText, index, textOf(text));
}

void qelString::insert(uint32 index, char c)
{
    insertText(mText, index, textOf(c));
}

void qelString::appendTextOf(const qelString& text)
{
    // Also for text == *this: append reads the source before it frees any storage.
    const Text value = textOf(text.mText, text.mMayHoldNul);
    mText.append(value.data, value.size);
}

void qelString::erase(uint32 index)
{
    if (index < mText.size())
    {
        mText.erase(index, 1);
    }
}

void qelString::erase(uint32 index, uint32 count)
{
    if (index < mText.size())
    {
        mText.erase(index, std::min<std::size_t>(count, mText.size() - index));
    }
}

uint32 qelString::replace(const char* from, const char* to)
{
    return replaceAll(mText, textOf(from), textOf(to));
}

uint32 qelString::replace(const qelString& from, const qelString& to)
{
    return replaceAll(mText, textOf(from.mText, from.mMayHoldNul), textOf(to.mText, to.mMayHoldNul));
}

uint32 qelString::replace(const qelString& from, const char* to)
{
    return replaceAll(mText, textOf(from.mText, from.mMayHoldNul), textOf(to));
}

uint32 qelString::replace(const char* from, const qelString& to)
{
    return replaceAll(mText, textOf(from), textOf(to.mText, to.mMayHoldNul));
}

uint32 qelString::replace(char from, char to)
{
    if (from == '\0')
    {
        return 0;
    }
    std::string& text = mText;
    uint32 count = 0;
    if (to == '\0')
    {
        const auto end = std::remove(text.begin(), text.end(), from);
        count = static_cast<uint32>(text.end() - end);
        text.erase(end, text.end());
        return count;
    }
    for (char& byte : text)
    {
        if (byte == from)
        {
            byte = to;
            ++count;
        }
    }
    return count;
}

uint32 qelString::replace(uint32 index, uint32 count, const char* text)
{
    return replaceRange(mText, index, count, textOf(text));
}

uint32 qelString::replace(uint32 index, uint32 count, const qelString& text)
{
    return replaceRange(mText, index, count, textOf(text.mText, text.mMayHoldNul));
}

bool qelString::find(const char* text, uint32 start, uint32& index) const
{
    return findText(mText, textOf(text), start, index);
}

bool qelString::find(const char* text, uint32& index) const
{
    return findText(mText, textOf(text), 0, index);
}

bool qelString::find(const qelString& text, uint32 start, uint32& index) const
{
    return findText(mText, textOf(text.mText, text.mMayHoldNul), start, index);
}

bool qelString::find(const qelString& text, uint32& index) const
{
    return findText(mText, textOf(text.mText, text.mMayHoldNul), 0, index);
}

bool qelString::find(char c, uint32 start, uint32& index) const
{
    return findText(mText, textOf(c), start, index);
}

bool qelString::find(char c, uint32& index) const
{
    return findText(mText, textOf(c), 0, index);
}

qelString qelString::subString(uint32 start, uint32 count) const
{
    qelString result;
    if (start < mText.size())
    {
        // The result is a copy, so it ends at the first NUL of the range.
        const char* first = mText.data() + start;
        const std::size_t available = std::min<std::size_t>(count, mText.size() - start);
        result.mText.assign(first, lengthWithin(first, available));
    }
    return result;
}

qelString qelString::subString(uint32 count) const
{
    return subString(0, count);
}

qelString qelString::subStringLeft(uint32 count) const
{
    return subString(0, count);
}

qelString qelString::subStringRight(uint32 count) const
{
    // Wraps for count > size(), giving a start beyond the text and so the empty string.
    return subString(size() - count, count);
}

bool qelString::equalsTextOf(const qelString& other) const
{
    return equalsUpToNul(mText, other.mText, other.mMayHoldNul);
}

int qelString::compareTextOf(const qelString& other) const
{
    return compareTexts(mText, textOf(other.mText, other.mMayHoldNul));
}

bool qelString::operator==(const char* other) const
{
    return equalTexts(mText, textOf(other));
}

bool qelString::operator==(char other) const
{
    return equalTexts(mText, textOf(other));
}

bool qelString::operator!=(const char* other) const
{
    return !equalTexts(mText, textOf(other));
}

bool qelString::operator!=(char other) const
{
    return !equalTexts(mText, textOf(other));
}

bool qelString::operator<(const char* other) const
{
    return compareTexts(mText, textOf(other)) < 0;
}

bool qelString::operator<(char other) const
{
    return compareTexts(mText, textOf(other)) < 0;
}

bool qelString::operator<=(const char* other) const
{
    return compareTexts(mText, textOf(other)) <= 0;
}

bool qelString::operator<=(char other) const
{
    return compareTexts(mText, textOf(other)) <= 0;
}

bool qelString::operator>(const char* other) const
{
    return compareTexts(mText, textOf(other)) > 0;
}

bool qelString::operator>(char other) const
{
    return compareTexts(mText, textOf(other)) > 0;
}

bool qelString::operator>=(const char* other) const
{
    return compareTexts(mText, textOf(other)) >= 0;
}

bool qelString::operator>=(char other) const
{
    return compareTexts(mText, textOf(other)) >= 0;
}

qelString qelString::operator+(const qelString& text)
{
    *this += text;
    return *this;
}

qelString qelString::operator+(const char* text)
{
    *this += text;
    return *this;
}

qelString qelString::operator+(char c)
{
    *this += c;
    return *this;
}

void qelString::serializeTo(qelISerializer& serializer) const
{
    const uint32 length = size();
    serializer.serialize(length);
    if (length > 0)
    {
        serializer.serialize(reinterpret_cast<const uint8*>(mText.data()), length);
    }
}

void qelString::deserializeFrom(qelISerializer& serializer)
{
    uint32 length = 0;
    serializer.deserialize(length);
    if (length == 0)
    {
        mText.clear();
        mMayHoldNul = false;
        return;
    }
    // The length is outside data: the block grows only as bytes arrive, at most doubling what has
    // arrived, so a claim far beyond the data costs no more than the data before the serializer
    // runs out. Zero-filled, so a serializer that reads short silently leaves no stale heap bytes.
    std::vector<uint8> block;
    uint32 arrived = 0;
    uint32 step = std::min(length, FIRST_READ_SIZE);
    while (step > 0)
    {
        block.resize(static_cast<std::size_t>(arrived) + step);
        serializer.deserialize(block.data() + arrived, step);
        arrived += step;
        step = std::min(length - arrived, arrived);
    }
    const void* nul = std::memchr(block.data(), 0, arrived);
    const std::size_t kept = nul == nullptr ? arrived : static_cast<const uint8*>(nul) - block.data();
    mText.assign(reinterpret_cast<const char*>(block.data()), kept);
    mMayHoldNul = false;
}

uint32 qelString::getHashCode() const
{
    const std::string& text = mText;
    if (text.empty())
    {
        return 0;
    }
    // Bytes are signed (char is signed on every target); unsigned arithmetic wraps without UB.
    uint32 hash = static_cast<uint32>(static_cast<sint32>(text[0]));
    for (std::size_t i = 1; i < text.size(); ++i)
    {
        hash *= static_cast<uint32>(static_cast<sint32>(text[i]));
    }
    return hash;
}

uint32 qelString::size(const char* text)
{
    return text == nullptr ? 0 : static_cast<uint32>(std::strlen(text));
}

bool qelString::equals(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
    {
        return a == b;
    }
    return std::strcmp(a, b) == 0;
}

qelString qelString::extractString(const char* data, uint32 count)
{
    qelString result;
    if (data != nullptr && count > 0)
    {
        result.mText.assign(data, lengthWithin(data, count));
    }
    return result;
}
} // namespace QELLIB
