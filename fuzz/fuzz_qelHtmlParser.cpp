// Parses arbitrary bytes, NULs included, as HTML, then asks every query on every tag, looks up each
// tag's name as every type, upper-cases the tags and asks again; checks what the answers must
// satisfy. Also checks that decoding undoes encoding for texts without NUL or "&". Any mismatch
// aborts, so the fuzzer reports it like a crash.

#include "qelHtmlParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace QELLIB;
using QELLIB::net::qelHtmlParser;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

const int TYPES[] = {qelTagType::Opening, qelTagType::Closing, qelTagType::SingleLine, qelTagType::Special, 0, 3};

void askEverything(qelHtmlParser& parser, uint32 size)
{
    const uint32 count = parser.getTagCount();
    for (uint32 i = 0; i <= count; ++i)
    {
        qelString raw;
        check(parser.getTag(i, raw) == (i < count));
        check(raw.size() <= size);
        // A tag text starts with "<"; a NUL right behind it leaves just that.
        check(i == count || (raw.size() >= 1 && raw.c_str()[0] == '<'));
        uint32 closing = 0;
        if (parser.findClosingTag(i, closing))
        {
            check(i < count && closing > i && closing < count);
        }
        qelString inner;
        parser.getTagInnerText(i, inner);
        check(inner.size() <= size);
        if (i < count && raw.size() > 1)
        {
            // The name is the tag text's first word or close to it: look it up under every type.
            std::string name(raw.c_str() + 1);
            name = name.substr(0, name.find_first_of(" =>\"'"));
            for (int type : TYPES)
            {
                const qelListUInt32 found = parser.findTags(name.c_str(), qelTagType(type));
                for (uint32 k = 0; k < found.size(); ++k)
                {
                    check(found[k] < count);
                }
            }
        }
    }
    parser.printTags();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // printTags writes every tag: keep the fuzzer's output readable.
    check(std::freopen("/dev/null", "w", stdout) != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
    {
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(data);
    qelHtmlParser parser;
    parser.setWorkingBuffer(text, static_cast<sint32>(size));
    askEverything(parser, static_cast<uint32>(size));
    const uint32 count = parser.getTagCount();
    check(parser.makeTagsUpperCase());
    check(parser.getTagCount() == count);
    askEverything(parser, static_cast<uint32>(size));

    qelHtmlParser copy(parser);
    check(copy.getTagCount() == count);

    // The round trip holds where no "&" can make a form that was not there.
    if (std::memchr(text, '\0', size) == nullptr && std::memchr(text, '&', size) == nullptr)
    {
        const std::string plain(text, size);
        qelString s(plain.c_str());
        qelHtmlParser::encodeEntities(s);
        qelHtmlParser::decodeEntities(s);
        check(std::string(s.c_str(), s.size()) == plain);
    }
    return 0;
}
