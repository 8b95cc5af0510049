#include "qelStringTokenizer.h"

#include "internal/qelListStorage.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace QELLIB
{
namespace
{
// Null reads as the empty text, as everywhere in the library.
const char* orEmpty(const char* text)
{
    return text == nullptr ? "" : text;
}

// Finds the separator: the leftmost match at or after a position, which is where a scan that
// compares the separator at every position would stop. Knuth-Morris-Pratt keeps a whole cut
// linear in the text, whatever the separator (outside text may bring long, repetitive ones).
class SeparatorSearch
{
public:
    explicit SeparatorSearch(std::string_view separator) : mSeparator(separator), mFallback(separator.size(), 0)
    {
        for (std::size_t i = 1, matched = 0; i < mSeparator.size(); ++i)
        {
            while (matched > 0 && mSeparator[i] != mSeparator[matched])
            {
                matched = mFallback[matched - 1];
            }
            if (mSeparator[i] == mSeparator[matched])
            {
                ++matched;
            }
            mFallback[i] = matched;
        }
    }

    // The position of the match; npos when there is none. The separator is not empty.
    std::size_t find(std::string_view text, std::size_t from) const
    {
        const std::size_t k = mSeparator.size();
        if (k == 1)
        {
            return text.find(mSeparator[0], from);
        }
        std::size_t matched = 0;
        for (std::size_t i = from; i < text.size(); ++i)
        {
            while (matched > 0 && text[i] != mSeparator[matched])
            {
                matched = mFallback[matched - 1];
            }
            if (text[i] == mSeparator[matched] && ++matched == k)
            {
                return i + 1 - k;
            }
        }
        return std::string_view::npos;
    }

private:
    std::string_view mSeparator;
    // For each prefix of the separator, the length of its longest proper prefix that is also its
    // suffix.
    std::vector<std::size_t> mFallback;
};

// Overwrites every separator found in text with NUL bytes. The separator is not empty.
void cutText(std::string& text, std::string_view separator)
{
    char* const data = &text[0];
    const std::size_t size = text.size();
    if (separator.size() == 1)
    {
        // A plain loop the compiler vectorises.
        const char c = separator[0];
        for (std::size_t i = 0; i < size; ++i)
        {
            data[i] = data[i] == c ? '\0' : data[i];
        }
        return;
    }
    const SeparatorSearch search(separator);
    const std::string_view view(data, size);
    for (std::size_t match = search.find(view, 0); match != std::string_view::npos;
         match = search.find(view, match + separator.size()))
    {
        // The match is behind the search, so clearing it changes nothing ahead.
        std::memset(data + match, 0, separator.size());
    }
}

// The position of the first byte at or after position that is not NUL; size when there is none.
std::size_t skipCut(const std::string& text, std::size_t position)
{
    const char* const data = text.data();
    const std::size_t size = text.size();
    while (position < size && data[position] == '\0')
    {
        ++position;
    }
    return position;
}
} // namespace

qelStringTokenizer::qelStringTokenizer(const char* text)
    : mText(orEmpty(text)), mSeparator("\\"), mPosition(0), mCount(-1), mParsed(false)
{
}

qelStringTokenizer::qelStringTokenizer(const char* text, const char* separator)
    : mText(orEmpty(text)), mSeparator(orEmpty(separator)), mPosition(0), mCount(-1), mParsed(false)
{
}

qelStringTokenizer::qelStringTokenizer(const qelStringTokenizer& other) = default;

qelStringTokenizer& qelStringTokenizer::operator=(const qelStringTokenizer& other)
{
    if (this != &other)
    {
        // Copy first, so a failed allocation leaves this tokenizer as it was.
        std::string text(other.mText);
        std::string separator(other.mSeparator);
        mText.swap(text);
        mSeparator.swap(separator);
        mPosition = other.mPosition;
        mCount = other.mCount;
        mParsed = other.mParsed;
    }
    return *this;
}

qelStringTokenizer::~qelStringTokenizer()
{
}

int qelStringTokenizer::countTokens()
{
    if (!mParsed)
    {
        parse();
    }
    if (mCount < 0)
    {
        // A piece starts at every byte that is not NUL and follows a NUL or the position, where
        // the previous piece (if any) has ended. Written so that the compiler vectorises it.
        const char* const data = mText.data();
        const std::size_t size = mText.size();
        std::size_t count = 0;
        if (mPosition < size)
        {
            count = data[mPosition] != '\0';
            for (std::size_t i = mPosition + 1; i < size; ++i)
            {
                count += static_cast<std::size_t>(data[i] != '\0' && data[i - 1] == '\0');
            }
        }
        mCount = static_cast<int>(count);
    }
    return mCount;
}

bool qelStringTokenizer::hasMoreTokens()
{
    return seekToken();
}

qelString qelStringTokenizer::nextToken()
{
    if (!seekToken())
    {
        return qelString();
    }
    // The piece ends in the NUL the cut wrote, so the string measures it with one strlen.
    qelString token(mText.data() + mPosition);
    mPosition += token.size();
    if (mCount > 0)
    {
        --mCount;
    }
    return token;
}

// Straight from the caller's text: a copy to cut in place would cost more than it saves. The pieces
// are counted first, so the list is sized once and each piece built in its place.
qelListString qelStringTokenizer::split(const char* text, const char* separator)
{
    qelListString result;
    const std::string_view view(orEmpty(text));
    const std::string_view cut(orEmpty(separator));
    if (cut.empty())
    {
        return result;
    }
    const SeparatorSearch search(cut);
    auto forEachPiece = [&](auto&& take) {
        std::size_t i = 0;
        while (i < view.size())
        {
            const std::size_t match = search.find(view, i);
            const std::size_t end = match == std::string_view::npos ? view.size() : match;
            if (end > i)
            {
                take(i, end);
            }
            if (match == std::string_view::npos)
            {
                break;
            }
            i = match + cut.size();
        }
    };
    std::size_t count = 0;
    forEachPiece([&](std::size_t, std::size_t) { ++count; });
    std::vector<qelString>& pieces = internal::ListStorage<qelListString, qelString>::of(result);
    pieces.reserve(count);
    forEachPiece([&](std::size_t begin, std::size_t end) {
        pieces.push_back(qelString::extractString(view.data() + begin, static_cast<uint32>(end - begin)));
    });
    return result;
}

void qelStringTokenizer::parse()
{
    // An empty separator matches at every position and leaves nothing between its matches.
    if (mSeparator.empty())
    {
        mText.clear();
    }
    else
    {
        cutText(mText, mSeparator);
    }
    mPosition = 0;
    mParsed = true;
}

bool qelStringTokenizer::seekToken()
{
    if (!mParsed)
    {
        parse();
    }
    mPosition = skipCut(mText, mPosition);
    return mPosition < mText.size();
}
} // namespace QELLIB
