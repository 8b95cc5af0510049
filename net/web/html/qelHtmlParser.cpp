#include "qelHtmlParser.h"

#include "qelHtmlEntityLibrary.h"
#include "qelHtmlTagLibrary.h"
#include "qelListString.h"
#include "qelListTagParameter.h"
#include "internal/qelAscii.h"
#include "internal/qelListStorage.h"
#include "internal/qelStringStorage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace QELLIB
{
namespace net
{
namespace
{
const char COMMENT_OPENING[] = "<!--";
const char COMMENT_CLOSING[] = "-->";

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// A word of a tag as a range of the buffer, already cut at its first NUL byte.
struct Word
{
    uint32 start;
    uint32 length;
    bool quoted;
};

// The words of one tag: most tags have a handful, kept on the stack; more go to the heap.
class Words
{
public:
    void add(const Word& word)
    {
        if (mCount < INLINE)
        {
            mInline[mCount] = word;
        }
        else
        {
            mMore.push_back(word);
        }
        ++mCount;
    }
    uint32 size() const { return mCount; }
    const Word& operator[](uint32 index) const { return index < INLINE ? mInline[index] : mMore[index - INLINE]; }

private:
    static constexpr uint32 INLINE = 16;
    Word mInline[INLINE];
    std::vector<Word> mMore;
    uint32 mCount = 0;
};

// The length of the bytes before the first NUL, at most length of them.
uint32 textLength(const char* data, uint32 length)
{
    const void* nul = std::memchr(data, '\0', length);
    return nul == nullptr ? length : static_cast<uint32>(static_cast<const char*>(nul) - data);
}

qelString textOf(const char* data, const Word& word)
{
    return internal::StringStorage::ofBytes(data + word.start, word.length);
}

// Whether the pattern lies in the buffer at position, read no further than size.
bool matchesAt(const char* data, uint32 size, uint32 position, const qelString& pattern)
{
    return position <= size && pattern.size() <= size - position &&
           std::memcmp(data + position, pattern.c_str(), pattern.size()) == 0;
}

// Upper bound of the tags in the buffer: each tag holds a "<" followed by a ">", and a "<" ... ">"
// pair is counted once; sizes the tag list so that it never grows (growth copies every descriptor).
uint32 countTagBounds(const char* data, uint32 size)
{
    uint32 count = 0;
    const char* position = data;
    const char* const end = data + size;
    while (position < end)
    {
        const char* opening =
            static_cast<const char*>(std::memchr(position, '<', static_cast<std::size_t>(end - position)));
        if (opening == nullptr)
        {
            break;
        }
        const char* closing =
            static_cast<const char*>(std::memchr(opening + 1, '>', static_cast<std::size_t>(end - opening - 1)));
        if (closing == nullptr)
        {
            break;
        }
        ++count;
        position = closing + 1;
    }
    return count;
}

const qelListTagParameter& noParameters()
{
    static const qelListTagParameter empty;
    return empty;
}

const qelListString& noFlags()
{
    static const qelListString empty;
    return empty;
}

// The entity list as one left-to-right pass needs it. That pass gives what replacing one entity
// after the other gives because every symbol is one byte that no form holds (a space or 161 to 255)
// and every form is ASCII without spaces, with '&' and ';' only at its ends: no replacement can
// make, break or overlap an occurrence that another entity's replacement looks for.
class EntityCoder
{
public:
    static const EntityCoder& instance()
    {
        static const EntityCoder coder;
        return coder;
    }

    // The text with every symbol byte replaced by its form; false when there is none.
    bool encode(const std::string_view text, std::string& coded) const
    {
        std::size_t size = 0;
        for (const char byte : text)
        {
            size += mCodeSizes[static_cast<unsigned char>(byte)];
        }
        if (size == text.size())
        {
            return false;
        }
        // Every byte writes a whole slot and moves on by its code's size: no branch per byte, and
        // a slack of one slot for the last write.
        coded.resize(size + CODE_SLOT);
        char* out = &coded[0];
        for (const char byte : text)
        {
            const unsigned char code = static_cast<unsigned char>(byte);
            std::memcpy(out, mCodes[code], CODE_SLOT);
            out += mCodeSizes[code];
        }
        coded.resize(size);
        return true;
    }

    // The text with every form replaced by its symbol; false when there is none.
    bool decode(const std::string_view text, std::string& coded) const
    {
        const char* const data = text.data();
        const std::size_t size = text.size();
        const char* ampersand = static_cast<const char*>(std::memchr(data, '&', size));
        if (ampersand == nullptr)
        {
            return false;
        }
        bool changed = false;
        coded.resize(size); // decoding only shrinks
        char* out = &coded[0];
        std::size_t at = 0;
        while (ampersand != nullptr)
        {
            const std::size_t position = static_cast<std::size_t>(ampersand - data);
            std::memcpy(out, data + at, position - at);
            out += position - at;
            // A form's name holds no ';', so the first one after the '&' closes the only form that
            // could start there.
            const std::size_t window = std::min(size - position - 1, mLongestName + 1);
            const char* semicolon = static_cast<const char*>(std::memchr(ampersand + 1, ';', window));
            char symbol = 0;
            if (semicolon != nullptr &&
                find(ampersand + 1, static_cast<std::size_t>(semicolon - ampersand - 1), symbol))
            {
                *out++ = symbol;
                at = static_cast<std::size_t>(semicolon - data) + 1;
                changed = true;
            }
            else
            {
                *out++ = '&';
                at = position + 1;
            }
            ampersand = static_cast<const char*>(std::memchr(data + at, '&', size - at));
        }
        if (!changed)
        {
            return false;
        }
        std::memcpy(out, data + at, size - at);
        out += size - at;
        coded.resize(static_cast<std::size_t>(out - coded.data()));
        return true;
    }

private:
    // Names are packed into one word with their length, in a table of open addressing that stays
    // well below half full; a packed name is never 0, the mark of a free slot. The table's names
    // have at most 6 bytes, so a name and its length fit.
    static constexpr std::size_t SLOTS = 256;
    // The longest form, "&frac14;".
    static constexpr std::size_t CODE_SLOT = 8;

    struct Slot
    {
        uint64_t key;
        char symbol;
    };

    EntityCoder() : mCodes(), mCodeSizes(), mSlots(), mLongestName(0)
    {
        for (std::size_t code = 0; code < 256; ++code)
        {
            mCodes[code][0] = static_cast<char>(code);
            mCodeSizes[code] = 1;
        }
        const qelListHtmlEntity& entities = qelHtmlEntityLibrary::getEntities();
        for (uint32 i = 0; i < entities.size(); ++i)
        {
            const qelHtmlEntity& entity = entities[i];
            const unsigned char code = static_cast<unsigned char>(entity.getSymbol()[0]);
            std::memcpy(mCodes[code], entity.getEntity().c_str(), entity.getEntity().size());
            mCodeSizes[code] = entity.getEntity().size();
            const qelString& name = entity.getName();
            mLongestName = std::max<std::size_t>(mLongestName, name.size());
            Slot* slot = &mSlots[slotOf(pack(name.c_str(), name.size()))];
            while (slot->key != 0)
            {
                slot = next(slot);
            }
            slot->key = pack(name.c_str(), name.size());
            slot->symbol = static_cast<char>(code);
        }
    }

    static uint64_t pack(const char* name, std::size_t size)
    {
        uint64_t key = 0;
        std::memcpy(&key, name, size);
        return key ^ (static_cast<uint64_t>(size) << 56);
    }

    static std::size_t slotOf(uint64_t key) { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 56); }

    Slot* next(Slot* slot) { return slot + 1 == mSlots + SLOTS ? mSlots : slot + 1; }

    const Slot* next(const Slot* slot) const { return slot + 1 == mSlots + SLOTS ? mSlots : slot + 1; }

    bool find(const char* name, std::size_t size, char& symbol) const
    {
        if (size == 0 || size > mLongestName)
        {
            return false;
        }
        const uint64_t key = pack(name, size);
        for (const Slot* slot = &mSlots[slotOf(key)]; slot->key != 0; slot = next(slot))
        {
            if (slot->key == key)
            {
                symbol = slot->symbol;
                return true;
            }
        }
        return false;
    }

    char mCodes[256][CODE_SLOT]; // by byte: its form, or the byte itself when it has no entity
    std::size_t mCodeSizes[256];
    Slot mSlots[SLOTS];
    std::size_t mLongestName;
};

// The coded bytes as the text's new value. Stretches between NUL bytes go in whole; each NUL is
// appended on its own, the one way to put a NUL into a text.
void assignBytes(qelString& text, const std::string& bytes)
{
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    if (std::memchr(data, '\0', size) == nullptr)
    {
        text = internal::StringStorage::ofBytes(data, size);
        return;
    }
    qelString result;
    std::size_t at = 0;
    for (;;)
    {
        const char* nul = static_cast<const char*>(std::memchr(data + at, '\0', size - at));
        const std::size_t end = nul == nullptr ? size : static_cast<std::size_t>(nul - data);
        result += internal::StringStorage::ofBytes(data + at, end - at);
        if (nul == nullptr)
        {
            break;
        }
        result += '\0';
        at = end + 1;
    }
    text = std::move(result);
}
} // namespace

qelHtmlParser::qelHtmlParser() : mTags(), mBuffer()
{
}

qelHtmlParser::qelHtmlParser(const qelHtmlParser& other) : mTags(other.mTags), mBuffer(other.mBuffer)
{
}

qelHtmlParser::~qelHtmlParser()
{
}

qelHtmlParser& qelHtmlParser::operator=(const qelHtmlParser& other)
{
    if (this != &other)
    {
        mTags = other.mTags;
        mBuffer = other.mBuffer;
    }
    return *this;
}

bool qelHtmlParser::setWorkingBuffer(const char* text, sint32 length)
{
    // A negative length made unsigned would ask for gigabytes and read past the caller's text.
    if (length < 0 || (text == nullptr && length > 0))
    {
        return false;
    }
    static const char nothing = '\0';
    const char* source = text != nullptr ? text : &nothing;
    if (!mBuffer.set(reinterpret_cast<const uint8*>(source), static_cast<uint32>(length)))
    {
        return false;
    }
    mTags.clear();
    return parse();
}

uint32 qelHtmlParser::getTagCount()
{
    return mTags.size();
}

bool qelHtmlParser::getTag(uint32 index, qelString& tag)
{
    if (index >= mTags.size())
    {
        return false;
    }
    const qelHtmlTagDescriptor& descriptor = mTags[index];
    tag = qelString::extractString(reinterpret_cast<const char*>(mBuffer.getBuffer()) + descriptor.getOffset(),
                                   descriptor.getLength());
    return true;
}

qelListUInt32 qelHtmlParser::findTags(const char* name)
{
    return findTags(name, qelTagType(qelTagType::Opening));
}

qelListUInt32 qelHtmlParser::findTags(const char* name, const qelTagType& type)
{
    qelListUInt32 found;
    if (name == nullptr || name[0] == '\0')
    {
        return found;
    }
    qelString wanted(name);
    wanted.trim('<');
    wanted.trim('>');
    const int wantedType = type.getValue();
    for (uint32 i = 0; i < mTags.size(); ++i)
    {
        qelHtmlTagDescriptor& tag = mTags[i];
        if (tag.getType().getValue() == wantedType && wanted == tag.getTagName())
        {
            found.add(i);
        }
    }
    return found;
}

bool qelHtmlParser::findClosingTag(uint32 index, uint32& closing)
{
    if (index >= mTags.size() || mTags[index].getType().getValue() != qelTagType::Opening)
    {
        return false;
    }
    const qelString name(mTags[index].getTagName());
    uint32 depth = 0;
    for (uint32 i = index + 1; i < mTags.size(); ++i)
    {
        qelHtmlTagDescriptor& tag = mTags[i];
        if (name != tag.getTagName())
        {
            continue;
        }
        const int type = tag.getType().getValue();
        if (type == qelTagType::Opening)
        {
            ++depth;
        }
        else if (type == qelTagType::Closing)
        {
            if (depth == 0)
            {
                closing = i;
                return true;
            }
            --depth;
        }
    }
    return false;
}

void qelHtmlParser::getTagInnerText(uint32 index, qelString& text)
{
    text.clear();
    if (index >= mTags.size())
    {
        return;
    }
    const char* data = reinterpret_cast<const char*>(mBuffer.getBuffer());
    const uint32 size = mBuffer.getSize();
    qelHtmlTagDescriptor& tag = mTags[index];
    const int type = tag.getType().getValue();
    if (type == qelTagType::Opening)
    {
        uint32 closing = 0;
        if (findClosingTag(index, closing))
        {
            const uint32 start = tag.getOffset() + tag.getLength();
            text = qelString::extractString(data + start, mTags[closing].getOffset() - start);
        }
    }
    else if (type == qelTagType::Special)
    {
        const qelListHtmlTag& known = qelHtmlTagLibrary::getTags();
        for (uint32 i = 0; i < known.size(); ++i)
        {
            const qelHtmlTag& candidate = known[i];
            const qelString& opening = candidate.getOpeningPattern();
            const qelString& closing = candidate.getClosingPattern();
            if (!candidate.isSpecial() || !matchesAt(data, size, tag.getOffset(), opening) ||
                tag.getLength() < opening.size() + closing.size())
            {
                continue;
            }
            text = qelString::extractString(data + tag.getOffset() + opening.size(),
                                            tag.getLength() - opening.size() - closing.size());
        }
    }
}

bool qelHtmlParser::makeTagsUpperCase()
{
    char* data = reinterpret_cast<char*>(mBuffer.getBuffer());
    const uint32 size = mBuffer.getSize();
    for (uint32 i = 0; i < mTags.size(); ++i)
    {
        qelHtmlTagDescriptor& tag = mTags[i];
        const uint32 end = tag.getOffset() + tag.getLength();
        for (uint32 k = tag.getOffset(); k < end && k < size && data[k] != ' ' && data[k] != '>'; ++k)
        {
            data[k] = ascii::toUpper(data[k]);
        }
        qelString name(tag.getTagName());
        name.makeUpper();
        tag.setName(name.c_str());
    }
    return true;
}

void qelHtmlParser::printTags()
{
    for (uint32 i = 0; i < mTags.size(); ++i)
    {
        std::printf("TAG #%u: ", static_cast<unsigned int>(i));
        printTag(mTags[i]);
    }
}

void qelHtmlParser::printTag(const qelHtmlTagDescriptor& tag)
{
    const char* data = reinterpret_cast<const char*>(mBuffer.getBuffer());
    const uint32 size = mBuffer.getSize();
    const uint32 end = tag.getOffset() + tag.getLength();
    for (uint32 k = tag.getOffset(); k < end && k < size; ++k)
    {
        std::printf("%c", data[k]);
    }
    std::printf("\n");
}

void qelHtmlParser::encodeEntities(qelString& text)
{
    std::string coded;
    if (EntityCoder::instance().encode(std::string_view(text.c_str(), text.size()), coded))
    {
        assignBytes(text, coded);
    }
}

void qelHtmlParser::decodeEntities(qelString& text)
{
    std::string coded;
    if (EntityCoder::instance().decode(std::string_view(text.c_str(), text.size()), coded))
    {
        assignBytes(text, coded);
    }
}

bool qelHtmlParser::parse()
{
    const char* data = reinterpret_cast<const char*>(mBuffer.getBuffer());
    const uint32 size = mBuffer.getSize();
    // The list is the parser's own plain list: its storage may be sized once and filled in place.
    std::vector<qelHtmlTagDescriptor>& tags =
        internal::ListStorage<qelListHtmlTagDescriptor, qelHtmlTagDescriptor>::of(mTags);
    tags.reserve(tags.size() + countTagBounds(data, size));
    uint32 position = 0;
    while (position < size)
    {
        const void* opening = std::memchr(data + position, '<', size - position);
        if (opening == nullptr)
        {
            break;
        }
        position = static_cast<uint32>(static_cast<const char*>(opening) - data);
        tags.emplace_back();
        const uint32 length = parseTag(position, tags.back());
        if (length == 0)
        {
            tags.pop_back();
            return false;
        }
        position += length;
    }
    return true;
}

uint32 qelHtmlParser::parseTag(uint32 position, qelHtmlTagDescriptor& tag)
{
    const uint32 size = mBuffer.getSize();
    const char* data = reinterpret_cast<const char*>(mBuffer.getBuffer());
    if (size - position >= 4 && std::memcmp(data + position, COMMENT_OPENING, 4) == 0)
    {
        return parseSpecialTag(position, tag, COMMENT_OPENING, COMMENT_CLOSING);
    }
    return parseUnknownTag(position, tag);
}

uint32 qelHtmlParser::parseSpecialTag(uint32 position, qelHtmlTagDescriptor& tag, const char* opening,
                                      const char* closing)
{
    const std::string_view openingText(opening != nullptr ? opening : "");
    const std::string_view closingText(closing != nullptr ? closing : "");
    const uint32 size = mBuffer.getSize();
    const char* data = reinterpret_cast<const char*>(mBuffer.getBuffer());
    if (position > size || openingText.size() > size - position || closingText.empty() ||
        openingText.compare(std::string_view(data + position, openingText.size())) != 0)
    {
        return 0;
    }
    const uint32 searchFrom = position + static_cast<uint32>(openingText.size());
    const std::size_t found = std::string_view(data + searchFrom, size - searchFrom).find(closingText);
    if (found == std::string_view::npos)
    {
        return 0;
    }
    const uint32 end = searchFrom + static_cast<uint32>(found + closingText.size()) - 1;
    std::string name;
    for (char c : openingText)
    {
        if (c != '<' && c != '>')
        {
            name += c;
        }
    }
    tag.set(noParameters(), noFlags(), name.c_str(), qelTagType(qelTagType::Special), position, end);
    return end - position + 1;
}

uint32 qelHtmlParser::parseUnknownTag(uint32 position, qelHtmlTagDescriptor& tag)
{
    const uint32 size = mBuffer.getSize();
    const char* data = reinterpret_cast<const char*>(mBuffer.getBuffer());
    Words words;
    // The current word runs from wordStart to the character being read; its text ends at a NUL.
    const auto endWord = [&](uint32 wordStart, uint32 at) {
        const uint32 length = textLength(data + wordStart, at - wordStart);
        if (length > 0)
        {
            words.add(Word{wordStart, length, false});
        }
    };
    uint32 length = 0;
    uint32 wordStart = position + 1;
    uint32 i = position + 1;
    while (i < size)
    {
        const char c = data[i];
        if (c == '>')
        {
            endWord(wordStart, i);
            length = i - position + 1;
            break;
        }
        if (c == ' ' || c == '=')
        {
            endWord(wordStart, i);
            if (c == '=')
            {
                words.add(Word{i, 1, false});
            }
            wordStart = ++i;
        }
        else if (isQuote(c))
        {
            // What was collected since the last separator is dropped.
            const uint32 quotedLength = parseString(i);
            if (quotedLength == 0)
            {
                return 0;
            }
            words.add(Word{i, textLength(data + i, quotedLength), true});
            i += quotedLength;
            wordStart = i;
        }
        else
        {
            ++i;
        }
    }
    if (length == 0 || words.size() == 0)
    {
        return 0;
    }

    qelString name = textOf(data, words[0]);
    int type = qelTagType::Opening;
    if (name.size() > 1 && name.c_str()[0] == '/')
    {
        type = qelTagType::Closing;
    }
    if (data[position + length - 2] == '/')
    {
        type = qelTagType::SingleLine;
    }
    if (type == qelTagType::Closing)
    {
        name.replace('/', '\0');
    }
    tag.set(noParameters(), noFlags(), name.c_str(), qelTagType(type), position, position + length - 1);

    // Filled in place: the descriptor's own lists, which set has just emptied.
    std::vector<qelTagParameter>& parameters =
        internal::ListStorage<qelListTagParameter, qelTagParameter>::of(tag.getParameters());
    std::vector<qelString>& flags = internal::ListStorage<qelListString, qelString>::of(tag.getFlags());
    uint32 k = 1;
    while (k < words.size())
    {
        const Word& word = words[k];
        if (k + 2 < words.size() && !words[k + 1].quoted && words[k + 1].length == 1 &&
            data[words[k + 1].start] == '=' && words[k + 2].quoted)
        {
            // The value without its quotes; it holds no other of its quote character, so this is
            // the quoted word trimmed of that character (cut at a NUL, it lacks the closing one).
            const Word& value = words[k + 2];
            const char quote = data[value.start];
            uint32 valueLength = value.length - 1;
            if (valueLength > 0 && data[value.start + valueLength] == quote)
            {
                --valueLength;
            }
            parameters.emplace_back();
            parameters.back().getName() = textOf(data, word);
            parameters.back().getValue() = textOf(data, Word{value.start + 1, valueLength, true});
            k += 3;
        }
        else
        {
            flags.emplace_back(textOf(data, word));
            ++k;
        }
    }
    return length;
}

uint32 qelHtmlParser::parseString(uint32 position)
{
    const uint32 size = mBuffer.getSize();
    const char* data = reinterpret_cast<const char*>(mBuffer.getBuffer());
    if (position >= size || !isQuote(data[position]))
    {
        return 0;
    }
    const void* closing = std::memchr(data + position + 1, data[position], size - position - 1);
    if (closing == nullptr)
    {
        return 0;
    }
    return static_cast<uint32>(static_cast<const char*>(closing) - (data + position)) + 1;
}
} // namespace net
} // namespace QELLIB
