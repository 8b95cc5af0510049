#include "qelStringTokenizer.h"

#include <memory>
#include <string_view>
#include <vector>

namespace QELLIB
{
namespace
{
typedef qelListStringPtr::INDEX Position;

// A new string for every piece of source, in the same order. Nothing is left behind when an
// allocation fails.
void copyTokens(const qelListStringPtr& source, qelListStringPtr& target)
{
    try
    {
        for (uint32 i = 0; i < source.size(); ++i)
        {
            std::unique_ptr<qelString> token(new qelString(*source.get(Position(i))));
            target.add(token.get());
            token.release();
        }
    }
    catch (...)
    {
        for (uint32 i = 0; i < target.size(); ++i)
        {
            delete target.get(Position(i));
        }
        target.clear();
        throw;
    }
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
} // namespace

qelStringTokenizer::qelStringTokenizer(const char* text) : mText(text), mSeparator("\\"), mParsed(false)
{
}

qelStringTokenizer::qelStringTokenizer(const char* text, const char* separator)
    : mText(text), mSeparator(separator), mParsed(false)
{
}

qelStringTokenizer::qelStringTokenizer(const qelStringTokenizer& other)
    : mText(other.mText), mSeparator(other.mSeparator), mParsed(other.mParsed)
{
    copyTokens(other.mTokens, mTokens);
}

qelStringTokenizer& qelStringTokenizer::operator=(const qelStringTokenizer& other)
{
    if (this != &other)
    {
        // Copy first, so a failed allocation leaves this tokenizer as it was.
        qelListStringPtr copies;
        copyTokens(other.mTokens, copies);
        deleteTokens();
        mTokens = copies;
        mText = other.mText;
        mSeparator = other.mSeparator;
        mParsed = other.mParsed;
    }
    return *this;
}

qelStringTokenizer::~qelStringTokenizer()
{
    deleteTokens();
}

int qelStringTokenizer::countTokens()
{
    if (!mParsed)
    {
        parse();
    }
    return static_cast<int>(mTokens.size());
}

bool qelStringTokenizer::hasMoreTokens()
{
    return countTokens() > 0;
}

qelString qelStringTokenizer::nextToken()
{
    qelString result;
    if (!mParsed)
    {
        parse();
    }
    if (!mTokens.empty())
    {
        const Position last(mTokens.size() - 1);
        std::unique_ptr<qelString> token(mTokens.get(last));
        mTokens.erase(last);
        result = *token;
    }
    return result;
}

qelListString qelStringTokenizer::split(const char* text, const char* separator)
{
    qelListString result;
    qelStringTokenizer tokenizer(text, separator);
    while (tokenizer.hasMoreTokens())
    {
        result.add(tokenizer.nextToken());
    }
    return result;
}

void qelStringTokenizer::parse()
{
    deleteTokens();
    const std::string_view text(mText.c_str(), mText.size());
    const std::string_view separator(mSeparator.c_str(), mSeparator.size());
    const std::size_t k = separator.size();
    // An empty separator matches at every position and leaves nothing between its matches.
    if (k > 0)
    {
        const SeparatorSearch search(separator);
        std::size_t i = 0;
        while (i < text.size())
        {
            const std::size_t match = search.find(text, i);
            const std::size_t end = match == std::string_view::npos ? text.size() : match;
            if (end > i)
            {
                std::unique_ptr<qelString> token(
                    new qelString(qelString::extractString(text.data() + i, static_cast<uint32>(end - i))));
                mTokens.add(token.get());
                token.release();
            }
            if (match == std::string_view::npos)
            {
                break;
            }
            i = match + k;
        }
    }
    mTokens.reverse();
    mParsed = true;
}

void qelStringTokenizer::deleteTokens()
{
    for (uint32 i = 0; i < mTokens.size(); ++i)
    {
        delete mTokens.get(Position(i));
    }
    mTokens.clear();
}
} // namespace QELLIB
