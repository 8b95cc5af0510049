#pragma once
// The library's text type: a mutable byte string that owns its bytes.
//
// Text arguments are read up to their first NUL byte: a const char* (null counts as the empty
// text), another qelString through its c_str(), and a char as a one-byte text, so '\0' is the
// empty text. Only qelString(char), operator=(char), operator+=(char), operator+(char) and writes
// through operator[] put a NUL byte into a text; size(), find, the hash, serialization and this
// string's side of a comparison see all size() bytes, while copies and uses of a string as an
// argument see only the bytes before the first NUL. Case mapping touches ASCII letters only.
//
// trim, reverse and the case operations work on the text before its first NUL; when they change
// the text, the bytes from the first NUL on are dropped (reverse and the case operations always
// rewrite the text).
//
// Moves hand the text over whole, NUL bytes included, and leave the source empty; so a list of
// strings keeps every byte of its strings when it grows or shifts them.
//
// Not safe for concurrent changes: a string that is being changed must not be used elsewhere.

#include "qelIHashable.h"
#include "qelISerializable.h"
#include "qelTypes.h"

#include <cstddef>
#include <string>
#include <utility>

// The constructors and the destructor are inline for inlining only (gnu_inline): no program or
// library emits a copy of its own, and a call the compiler does not inline goes to the copy that
// qelString.cpp compiles from the same bodies and the library exports, as it did before these
// were inline. They are declared inline in the class, so that serializeTo is the key function for
// every compiler and the virtual table and type information are emitted by the library alone.
#ifdef QEL_STRING_EXPORTED_COPIES
#define QEL_STRING_INLINE
#else
#define QEL_STRING_INLINE inline __attribute__((gnu_inline))
#endif
#ifdef __clang__
#pragma clang diagnostic push
// Clang calls this "externally available": exactly what is meant.
#pragma clang diagnostic ignored "-Wgnu-inline-cpp-without-extern"
#endif

namespace QELLIB
{
class qelISerializer;
class qelStringConverter;
namespace internal
{
struct StringStorage;
}

class QEL_API qelString : public virtual qelISerializable, public virtual qelIHashable
{
public:
    // Construction and assignment.

    // The empty text.
    QEL_STRING_INLINE qelString();
    // The bytes of other before its first NUL.
    QEL_STRING_INLINE qelString(const qelString& other);
    QEL_STRING_INLINE qelString(qelString&& other) noexcept; // takes every byte; other becomes empty
    // The bytes before text's first NUL; null gives the empty text.
    QEL_STRING_INLINE qelString(const char* text);
    QEL_STRING_INLINE qelString(char c); // one byte, also when c is NUL
    QEL_STRING_INLINE ~qelString() override; // frees the bytes

    // The bytes of other before its first NUL; returns this string.
    const qelString& operator=(const qelString& other);     // self-assignment keeps every byte
    const qelString& operator=(qelString&& other) noexcept; // as the move; self-move keeps every byte
    // The bytes before text's first NUL (null: empty); text may point into this string.
    const qelString& operator=(const char* text);
    // One byte, also when c is NUL.
    const qelString& operator=(char c);

    // Access.

    // The bytes followed by a NUL, so a C string up to the first NUL; valid until the next change.
    const char* c_str() const;
    // The number of bytes, NUL bytes included, terminator excluded.
    uint32 size() const;
    // True when size() is 0.
    bool empty() const;
    // Makes the text empty.
    void clear();
    // index must be below size(); the const form may also read the terminating NUL at size().
    char& operator[](uint32 index);
    const char& operator[](uint32 index) const;

    // Changing the text.

    // Trimming removes the space 0x20 only.
    void trim();
    void trimRight();
    void trimLeft();
    // Remove every c at both ends, at the end or at the start; a NUL c removes nothing.
    void trim(char c);
    void trimRight(char c);
    void trimLeft(char c);
    // Reverses the order of the bytes.
    void reverse();
    // ASCII letters to upper case; other bytes stay.
    void makeUpper();
    // ASCII letters to lower case; other bytes stay.
    void makeLower();

    // Inserts the text before the byte at index; an index at or above size() appends.
    void insert(uint32 index, const qelString& text);
    void insert(uint32 index, const char* text);
    // Inserts one byte, as insert(index, text) does; '\0' inserts nothing.
    void insert(uint32 index, char c);
    // Appends the text (null appends nothing).
    void append(const qelString& text);
    void append(const char* text);
    void append(char c); // '\0' appends nothing
    // append, then returns this string.
    const qelString& operator+=(const qelString& text);
    const qelString& operator+=(const char* text);
    const qelString& operator+=(char c); // appends one byte, also when c is NUL
    // Removes the byte at index; nothing when index is not below size().
    void erase(uint32 index);
    // Removes up to count bytes from index on; nothing when index is not below size().
    void erase(uint32 index, uint32 count);

    // Replace every occurrence left to right; the search resumes after the inserted text, so
    // occurrences never overlap. Return the number of replacements; an empty from replaces
    // nothing.
    uint32 replace(const char* from, const char* to);
    uint32 replace(const qelString& from, const qelString& to);
    uint32 replace(const qelString& from, const char* to);
    uint32 replace(const char* from, const qelString& to);
    // Every byte from becomes to, or is removed when to is '\0'; the number of bytes changed. A
    // NUL from changes nothing.
    uint32 replace(char from, char to);
    // Replace at most count bytes from index; 1 when the size changed, else 0.
    uint32 replace(uint32 index, uint32 count, const char* text);
    uint32 replace(uint32 index, uint32 count, const qelString& text);

    // Searching and parts.

    // True with index set to the first occurrence at or after start (0 without start); false
    // leaves index alone. The empty text is found at start whenever start <= size().
    bool find(const char* text, uint32 start, uint32& index) const;
    bool find(const char* text, uint32& index) const;
    bool find(const qelString& text, uint32 start, uint32& index) const;
    bool find(const qelString& text, uint32& index) const;
    // As find with a one-byte text; a NUL c is the empty text.
    bool find(char c, uint32 start, uint32& index) const;
    bool find(char c, uint32& index) const;

    // Up to count bytes from start, ending before the first NUL among them; empty when start is
    // not below size().
    qelString subString(uint32 start, uint32 count) const;
    qelString subString(uint32 count) const; // the first count bytes, like subStringLeft
    // subString(0, count): the first count bytes, or all of them.
    qelString subStringLeft(uint32 count) const;
    qelString subStringRight(uint32 count) const; // empty when count is 0 or above size()

    // Comparison and concatenation.

    // Byte-wise, bytes compared as unsigned values; the shorter of a text and its prefix is less.
    bool operator==(const qelString& other) const;
    bool operator==(const char* other) const;
    bool operator==(char other) const;
    bool operator!=(const qelString& other) const;
    bool operator!=(const char* other) const;
    bool operator!=(char other) const;
    bool operator<(const qelString& other) const;
    bool operator<(const char* other) const;
    bool operator<(char other) const;
    bool operator<=(const qelString& other) const;
    bool operator<=(const char* other) const;
    bool operator<=(char other) const;
    bool operator>(const qelString& other) const;
    bool operator>(const char* other) const;
    bool operator>(char other) const;
    bool operator>=(const qelString& other) const;
    bool operator>=(const char* other) const;
    bool operator>=(char other) const;

    // Appends to this string as operator+= does, then returns a copy: the left operand changes.
    qelString operator+(const qelString& text);
    qelString operator+(const char* text);
    // Appends c as operator+=(c) does (a NUL too), then returns a copy, which ends before the
    // first NUL: the left operand changes.
    qelString operator+(char c);

    // Serialization and hashing.

    // Form: uint32 length, then the bytes without terminator.
    void serializeTo(qelISerializer& serializer) const override;
    // The text becomes the bytes read up to the first NUL; when the serializer throws, the
    // exception passes and the text stays as it was.
    void deserializeFrom(qelISerializer& serializer) override;
    // The product of all size() bytes taken as signed values, modulo 2^32; 0 for the empty text.
    // Texts with the same bytes in any order hash alike.
    uint32 getHashCode() const override;

    // C strings.

    static uint32 size(const char* text);             // 0 for null
    static bool equals(const char* a, const char* b); // two nulls are equal
    // The bytes before the first NUL, at most count of them; reads no byte past count.
    static qelString extractString(const char* data, uint32 count);

private:
    friend struct internal::StringStorage;
    friend class qelStringConverter;
    struct NoNul
    {
    };
    // size bytes that the library's own code knows hold no NUL; inline, as the number texts are
    // built this way and a call would cost as much as the digits.
    qelString(const char* bytes, std::size_t size, NoNul) : mText(bytes, size), mMayHoldNul(false) {}
    // size bytes, each '-', that the caller overwrites in place with bytes that are not NUL.
    qelString(std::size_t size, NoNul) : mText(size, '-'), mMayHoldNul(false) {}

    // Drops the bytes from the first NUL on: a copy's text ends there.
    void cutAtFirstNul();

    // The other string's side of a comparison or an append, when it may hold a NUL byte.
    bool equalsTextOf(const qelString& other) const;
    int compareTextOf(const qelString& other) const;
    void appendTextOf(const qelString& text);
    int compareWith(const qelString& other) const;

    std::string mText;
    // False guarantees no NUL byte before size(), so a string used as an argument needs no search
    // for its first NUL; set by every way a NUL can get in (writes through operator[] included).
    bool mMayHoldNul;
};

QEL_STRING_INLINE qelString::qelString() : mMayHoldNul(false)
{
}

// The whole text object is copied, the fast path; only a text that may hold a NUL is cut after.
QEL_STRING_INLINE qelString::qelString(const qelString& other)
    : qelISerializable(other), qelIHashable(other), mText(other.mText), mMayHoldNul(false)
{
    if (other.mMayHoldNul)
    {
        cutAtFirstNul();
    }
}

QEL_STRING_INLINE qelString::qelString(qelString&& other) noexcept
    : qelISerializable(other), qelIHashable(other), mText(std::move(other.mText)), mMayHoldNul(other.mMayHoldNul)
{
    // A moved-from std::string is only valid, not necessarily empty.
    other.mText.clear();
    other.mMayHoldNul = false;
}

QEL_STRING_INLINE qelString::qelString(const char* text) : mText(text != nullptr ? text : ""), mMayHoldNul(false)
{
}

QEL_STRING_INLINE qelString::qelString(char c) : mText(1, c), mMayHoldNul(c == '\0')
{
}

QEL_STRING_INLINE qelString::~qelString()
{
}

// Inline where a call into the library would cost as much as the work: accessors, and comparisons
// and appends whose other text holds no NUL byte (char_traits<char> compares bytes as unsigned,
// as the out-of-line forms do).
inline const char* qelString::c_str() const
{
    return mText.c_str();
}

inline uint32 qelString::size() const
{
    return static_cast<uint32>(mText.size());
}

inline bool qelString::empty() const
{
    return mText.empty();
}

inline void qelString::append(const qelString& text)
{
    if (text.mMayHoldNul)
    {
        appendTextOf(text);
        return;
    }
    mText.append(text.mText);
}

inline void qelString::append(const char* text)
{
    if (text != nullptr)
    {
        mText.append(text);
    }
}

inline void qelString::append(char c)
{
    if (c != '\0')
    {
        mText.push_back(c);
    }
}

inline const qelString& qelString::operator+=(const qelString& text)
{
    append(text);
    return *this;
}

inline const qelString& qelString::operator+=(const char* text)
{
    append(text);
    return *this;
}

inline const qelString& qelString::operator+=(char c)
{
    mText.push_back(c);
    mMayHoldNul = mMayHoldNul || c == '\0';
    return *this;
}

inline int qelString::compareWith(const qelString& other) const
{
    return other.mMayHoldNul ? compareTextOf(other) : mText.compare(other.mText);
}

inline bool qelString::operator==(const qelString& other) const
{
    return other.mMayHoldNul ? equalsTextOf(other) : mText == other.mText;
}

inline bool qelString::operator!=(const qelString& other) const
{
    return !(*this == other);
}

inline bool qelString::operator<(const qelString& other) const
{
    return compareWith(other) < 0;
}

inline bool qelString::operator<=(const qelString& other) const
{
    return compareWith(other) <= 0;
}

inline bool qelString::operator>(const qelString& other) const
{
    return compareWith(other) > 0;
}

inline bool qelString::operator>=(const qelString& other) const
{
    return compareWith(other) >= 0;
}
} // namespace QELLIB

#ifdef __clang__
#pragma clang diagnostic pop
#endif
#undef QEL_STRING_INLINE
