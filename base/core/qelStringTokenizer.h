#pragma once
// Cuts a text at every occurrence of a separator and hands out the non-empty pieces front to back.
// Separators at the ends and separators in a row give no empty pieces; an empty separator gives
// no pieces at all. The separator is matched left to right and skipped whole, so "aaab" cut at
// "aa" gives the one piece "ab".
//
// The text is cut on first use (countTokens, hasMoreTokens or nextToken), never again. Each piece
// is a heap string the tokenizer owns until nextToken hands it out. Copies are deep: two
// tokenizers never share a piece. One thread at a time per tokenizer.

#include "qelListString.h"
#include "qelListStringPtr.h"
#include "qelString.h"
#include "qelTypes.h"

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
    void deleteTokens();

    qelString mText;
    qelString mSeparator;
    // The pieces not yet taken, held last piece first so that taking one is cheap.
    qelListStringPtr mTokens;
    bool mParsed;
};
} // namespace QELLIB
