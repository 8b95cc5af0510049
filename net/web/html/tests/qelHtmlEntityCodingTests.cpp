#include "qelHtmlEntityLibrary.h"
#include "qelHtmlParser.h"
#include "qelListHtmlEntity.h"
#include "qelString.h"

#include "qelHtmlEntityReference.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

using QELLIB::qelString;
using QELLIB::uint32;
using QELLIB::net::qelHtmlEntityLibrary;
using QELLIB::net::qelHtmlParser;
using QELLIB::net::qelListHtmlEntity;
using namespace qeltest::entityref;
using namespace std::string_literals;

namespace
{
// Printable for a trace: bytes outside ASCII's printable range as \xNN.
std::string visible(const std::string& bytes)
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string shown;
    for (const char byte : bytes)
    {
        const unsigned char code = static_cast<unsigned char>(byte);
        if (code >= 0x20 && code < 0x7f && code != '\\')
        {
            shown += byte;
        }
        else
        {
            shown += "\\x";
            shown += DIGITS[code >> 4];
            shown += DIGITS[code & 15];
        }
    }
    return shown;
}

// Both coders against the entity-by-entity reference; true when decoding changed the text.
bool expectLikeReference(const std::string& input)
{
    SCOPED_TRACE(visible(input));
    qelString encoded = refText(input);
    qelHtmlParser::encodeEntities(encoded);
    EXPECT_EQ(visible(refEncodeEntities(input)), visible(refBytes(encoded)));

    qelString decoded = refText(input);
    qelHtmlParser::decodeEntities(decoded);
    const std::string expected = refDecodeEntities(input);
    EXPECT_EQ(visible(expected), visible(refBytes(decoded)));
    return expected != input;
}

std::string allBytes()
{
    std::string bytes;
    for (int code = 0; code < 256; ++code)
    {
        bytes += static_cast<char>(code);
    }
    return bytes;
}

std::string allForms()
{
    std::string forms;
    const qelListHtmlEntity& entities = qelHtmlEntityLibrary::getEntities();
    for (uint32 i = 0; i < entities.size(); ++i)
    {
        forms += refBytes(entities[i].getEntity());
    }
    return forms;
}
} // namespace

// Texts where a one-pass coder could part from the entity-by-entity rule: forms that are cut,
// nested, adjacent, wrongly cased or too long, NUL bytes, the byte 160 and the space.
TEST(qelHtmlEntityCoding, TrickyTextsLikeReference)
{
    struct Case
    {
        std::string input;
        std::string decoded; // what decoding must give, checked besides the reference
    };
    const Case cases[] = {
        {"", ""},
        {"&", "&"},
        {";", ";"},
        {"&;", "&;"},
        {"&am", "&am"},
        {"&amp;amp;", "&amp;amp;"},
        {"&nbsp;amp;", " amp;"},
        {"&&nbsp;;", "& ;"},
        {"&nb&nbsp;sp;", "&nb sp;"},
        {"&nbsp&nbsp;", "&nbsp "},
        {"&nbsp;&nbsp;&nbsp;", "   "},
        {"&nbsp;nbsp;", " nbsp;"},
        {"&nbsp", "&nbsp"},
        {"x&", "x&"},
        {"&eacute;&Eacute;&EACUTE;", "\xe9\xc9&EACUTE;"},
        {"&not;&notin;&no;", "\xac&notin;&no;"},
        {"&frac14;&frac1;&frac145;", "\xbc&frac1;&frac145;"},
        {"&plusmn;&plusmnx;&plusmnxy;", "\xb1&plusmnx;&plusmnxy;"},
        {"&#160;&#xA0;&#233;", "&#160;&#xA0;&#233;"},
        {"&yuml;", "\xff"},
        {"&copy;;", "\xa9;"},
        {"&&&copy;", "&&\xa9"},
        {"&nb\0sp;"s, "&nb\0sp;"s},
        {"&nbsp;\0&copy;\0"s, " \0\xa9\0"s},
        {"\0"s, "\0"s},
        {"\xa0\xa0 \xe9", "\xa0\xa0 \xe9"},
        {"a b\tc\n", "a b\tc\n"},
        {"&iexcl&iexcl;", "&iexcl\xa1"},
        {allBytes(), allBytes()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(visible(c.input));
        expectLikeReference(c.input);
        qelString decoded = refText(c.input);
        qelHtmlParser::decodeEntities(decoded);
        EXPECT_EQ(visible(c.decoded), visible(refBytes(decoded)));
    }

    // Every form and every symbol at once, and each text coded twice over.
    const std::string forms = allForms();
    for (const std::string& input : {forms, allBytes() + forms + allBytes(), refEncodeEntities(allBytes()),
                                     refEncodeEntities(forms), refEncodeEntities(refEncodeEntities(allBytes()))})
    {
        expectLikeReference(input);
    }
}

// Thousands of texts made from a fixed seed out of forms, their pieces and the bytes that matter.
TEST(qelHtmlEntityCoding, GeneratedTextsLikeReference)
{
    const qelListHtmlEntity& entities = qelHtmlEntityLibrary::getEntities();
    std::vector<std::string> forms;
    for (uint32 i = 0; i < entities.size(); ++i)
    {
        forms.push_back(refBytes(entities[i].getEntity()));
        forms.push_back(refBytes(entities[i].getDecimalEntity()));
        forms.push_back(refBytes(entities[i].getHexEntity()));
    }
    const std::string pieces[] = {"&", ";", "&amp;", "&&", ";;", "&#", "a", "Z", "1", "\0"s, "\t"};

    std::mt19937 random(8105);
    constexpr int TEXTS = 4000;
    int decodedSome = 0;
    for (int n = 0; n < TEXTS; ++n)
    {
        std::string input;
        for (unsigned parts = random() % 24; parts > 0; --parts)
        {
            const std::string& form = forms[random() % forms.size()];
            switch (random() % 8)
            {
            case 0:
            case 1:
                input += form;
                break;
            case 2:
                input += form.substr(0, random() % form.size()); // a form cut short
                break;
            case 3:
                input += form.substr(1 + random() % (form.size() - 1)); // a form without its start
                break;
            case 4:
                input += static_cast<char>(160 + random() % 96);
                break;
            case 5:
                input += ' ';
                break;
            case 6:
                input += pieces[random() % (sizeof pieces / sizeof pieces[0])];
                break;
            default:
            {
                std::string upper = form; // a name in the wrong case
                upper[1 + random() % (upper.size() - 2)] ^= 0x20;
                input += upper;
                break;
            }
            }
        }
        if (expectLikeReference(input))
        {
            ++decodedSome;
        }
        if (HasFailure())
        {
            break;
        }
    }
    // The texts must exercise decoding, not only pass through unchanged.
    EXPECT_GT(decodedSome, TEXTS / 2);
}
