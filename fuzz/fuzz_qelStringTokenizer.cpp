// Cuts fuzzer-chosen text at a fuzzer-chosen separator (split and the token walk, with copies made
// part-way) and extracts a fuzzer-chosen element from it, checking every result against a plain
// std::string model and against what must always hold. Any mismatch aborts, so the fuzzer reports
// it like a crash.
//
// Input: a control byte, then separator, name and text, separated by NUL bytes (missing parts are
// empty). Control: bit 0 inner; bits 1-7 how many tokens are taken before the copies are made.

#include "qelStringTokenizer.h"
#include "qelStringXmlTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
typedef std::vector<std::string> Texts;

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// The cut, written independently of the library: left to right, separator skipped whole.
Texts modelSplit(const std::string& text, const std::string& separator)
{
    Texts tokens;
    std::string current;
    std::size_t i = 0;
    while (i < text.size())
    {
        if (text.compare(i, separator.size(), separator) == 0 && i + separator.size() <= text.size())
        {
            if (!current.empty())
            {
                tokens.push_back(current);
            }
            current.clear();
            i += separator.empty() ? 1 : separator.size();
        }
        else
        {
            current += text[i++];
        }
    }
    if (!current.empty())
    {
        tokens.push_back(current);
    }
    return tokens;
}

std::string modelExtract(const std::string& text, const std::string& name, bool inner)
{
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    if (close.size() > 10239) // beyond the formatter
    {
        return "";
    }
    const std::size_t p = text.find(open);
    const std::size_t q = text.find(close);
    if (p == std::string::npos || q == std::string::npos)
    {
        return "";
    }
    const uint32 start = static_cast<uint32>(inner ? p + open.size() : p);
    const uint32 length = inner ? static_cast<uint32>(q) - start : static_cast<uint32>(q + close.size() - p);
    return start < text.size() ? text.substr(start, length) : "";
}

Texts drain(qelStringTokenizer& tokenizer)
{
    Texts out;
    while (tokenizer.hasMoreTokens())
    {
        const int before = tokenizer.countTokens();
        out.push_back(tokenizer.nextToken().c_str());
        check(tokenizer.countTokens() == before - 1);
    }
    check(tokenizer.countTokens() == 0);
    check(tokenizer.nextToken().empty());
    return out;
}

Texts listed(const qelListString& list)
{
    Texts out;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        out.push_back(list.get(qelListString::INDEX(i)).c_str());
    }
    return out;
}

std::string nextField(const uint8_t*& data, const uint8_t* end)
{
    const uint8_t* start = data;
    while (data < end && *data != 0)
    {
        ++data;
    }
    std::string field(reinterpret_cast<const char*>(start), static_cast<std::size_t>(data - start));
    if (data < end)
    {
        ++data; // the NUL
    }
    return field;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const uint8_t* end = data + size;
    const uint8_t control = *data++;
    const bool inner = (control & 1) != 0;
    const std::size_t takenFirst = control >> 1;
    const std::string separator = nextField(data, end);
    const std::string name = nextField(data, end);
    const std::string text = nextField(data, end);

    const Texts expected = modelSplit(text, separator);
    const Texts split = listed(qelStringTokenizer::split(text.c_str(), separator.c_str()));
    check(split == expected);
    std::size_t joined = 0;
    for (const std::string& token : split)
    {
        check(!token.empty());
        check(separator.empty() || token.find(separator) == std::string::npos);
        check(text.find(token) != std::string::npos);
        joined += token.size();
    }
    check(joined <= text.size());

    // The walk, with a copy and an assignment made part-way; the source goes first.
    qelStringTokenizer* source = new qelStringTokenizer(text.c_str(), separator.c_str());
    check(source->countTokens() == static_cast<int>(expected.size()));
    std::size_t taken = 0;
    for (; taken < takenFirst && source->hasMoreTokens(); ++taken)
    {
        check(expected[taken] == source->nextToken().c_str());
    }
    const Texts rest(expected.begin() + static_cast<std::ptrdiff_t>(taken), expected.end());
    qelStringTokenizer copied(*source);
    qelStringTokenizer assigned(text.c_str(), separator.c_str());
    assigned.countTokens();
    assigned = *source;
    if (!rest.empty())
    {
        check(rest.front() == source->nextToken().c_str());
    }
    delete source;
    check(drain(copied) == rest);
    check(drain(assigned) == rest);

    const qelString node = qelStringXmlTokenizer::extractXmlNode(text.c_str(), name.c_str(), inner);
    check(node.size() <= text.size());
    check(std::string(node.c_str()) == modelExtract(text, name, inner));
    return 0;
}
