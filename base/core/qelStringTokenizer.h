#pragma once
// Cuts a text at every occurrence of a separator and hands out the non-empty pieces front to back.
// Separators at the ends and separators in a row give no empty pieces; an empty separator gives
// no pieces at all. The separator is matched left to right and skipped whole, so "aaab" cut at
// "aa" gives the one piece "ab".
//
// The tokenizer keeps its own copy of the text and cuts it on first use (countTokens,
// hasMoreTokens or nextToken), never again; nextToken builds each piece as it hands it out.
// Copies are deep: two tokenizers never share a piece. One thread at a time per tokenizer.

#include "qelListString.h"
#include "qelString.h"
#include "qelTypes.h"

#include <string>

namespace QELLIB
{
class QEL_API qelStringTokenizer
{
public:
    // The separator is one backslash.
    qelStringTokenizer(const char* text);
    qelStringTokenizer(const char* text, const char* separator);
    qelStringTokenizer(const qelStringTokenizer& other);
    qelStringTokenizer& operator=(const qelStringTokenizer& other);
    virtual ~qelStringTokenizer();

    // The number of pieces not yet taken.
    int countTokens();
    bool hasMoreTokens();
    // Takes the next piece; the empty text when none is left.
    qelString nextToken();

    // Every piece of text, in order.
    static qelListString split(const char* text, const char* separator);

private:
    void parse();
    // Moves the position to the start of the next piece; false when none is left.
    bool seekToken();

    // The text; once cut, every separator found is overwritten with NUL bytes, so the pieces are
    // the runs of other bytes (the text itself holds no NUL) and each ends in a NUL.
    std::string mText;
    std::string mSeparator;
    // Where the pieces not yet taken begin to be looked for.
    std::size_t mPosition;
    // The number of pieces not yet taken, once counted; negative before.
    int mCount;
    bool mParsed;
};
} // namespace QELLIB
