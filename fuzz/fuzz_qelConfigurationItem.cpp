// Configuration items and their lists reading outside text: items of four formats (String,
// SInt32, Bool, Float64) named from the input, and a list of them, read every piece of the input
// through fromString and fromXml. Reads never rename an item, a refused item read leaves the value
// as it was, and list reads never add or remove items. Then a String value from the input goes
// through toXml and fromXml: it comes back as it was, or changed only by condensed white space, or
// is refused, as the variant refuses such a text. Any mismatch aborts, so the fuzzer reports it
// like a crash.
//
// Input: NUL-ended pieces. The first four name the items, the fifth is the value that goes through
// the XML form; each further piece (at most MAX_READS) is read by every item and by the list, in
// both forms.

#include "qelConfigurationItem.h"
#include "qelConfigurationItemUtils.h"
#include "qelListConfigurationItem.h"
#include "qelVariant.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr std::size_t ITEMS = 4;
constexpr std::size_t MAX_READS = 8;

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// The input cut at each NUL; the last piece needs none.
std::vector<std::string> pieces(const uint8_t* data, std::size_t size)
{
    std::vector<std::string> out;
    const char* at = reinterpret_cast<const char*>(data);
    const char* end = at + size;
    while (at < end)
    {
        const void* nul = std::memchr(at, 0, static_cast<std::size_t>(end - at));
        const char* stop = nul == nullptr ? end : static_cast<const char*>(nul);
        out.emplace_back(at, stop);
        at = nul == nullptr ? end : stop + 1;
    }
    return out;
}

bool sameValue(const qelVariant& a, const qelVariant& b)
{
    return a.getFormat().getValue() == b.getFormat().getValue() && a == b;
}

// An XML name made of the piece's letters, digits, '_', '-' and '.', starting with a letter or '_'.
std::string xmlName(const std::string& text)
{
    std::string name;
    for (char c : text)
    {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (letter || (digit && !name.empty()))
        {
            name += c;
        }
    }
    return name.empty() ? std::string("value") : name;
}

bool blank(char c, bool anyWhiteSpace)
{
    return c == ' ' || (anyWhiteSpace && (c == '\t' || c == '\r' || c == '\n'));
}

// Leading and trailing white space dropped, each inner run one blank. anyWhiteSpace: tab, CR and
// LF count as white space too; otherwise only the blank does.
std::string condensed(const std::string& text, bool anyWhiteSpace)
{
    std::string out;
    bool pending = false;
    for (char c : text)
    {
        if (blank(c, anyWhiteSpace))
        {
            pending = !out.empty();
            continue;
        }
        if (pending)
        {
            out += ' ';
            pending = false;
        }
        out += c;
    }
    return out;
}

config::qelConfigurationItem makeItem(const std::string& name, const qelVariant& value)
{
    config::qelConfigurationItem item;
    item.setName(name.c_str());
    item.setValue(value);
    return item;
}

// An item's read: the name never changes, and a refused read leaves the value alone.
void readItem(config::qelConfigurationItem& item, const std::string& text, bool xml)
{
    const std::string name = item.getName();
    const qelVariant before = item.getValue();
    const bool read = xml ? item.fromXml(text.c_str()) : item.fromString(text.c_str());
    check(name == item.getName());
    if (!read)
    {
        check(sameValue(before, item.getValue()));
    }
}

void readList(config::qelListConfigurationItem& items, const std::string& text, bool xml)
{
    std::vector<std::string> names;
    for (uint32 i = 0; i < items.size(); ++i)
    {
        names.emplace_back(items[i].getName());
    }
    if (xml)
    {
        config::qelConfigurationItemUtils::fromXml(items, text.c_str());
    }
    else
    {
        config::qelConfigurationItemUtils::fromString(items, text.c_str());
    }
    check(items.size() == names.size());
    for (uint32 i = 0; i < items.size(); ++i)
    {
        check(names[i] == items[i].getName());
    }
}

void roundTrip(const std::string& name, const std::string& text)
{
    const config::qelConfigurationItem source = makeItem(name, qelVariant(text.c_str()));
    const std::string written = source.getValue().getString().c_str();
    const qelString xml = source.toXml();

    const qelVariant start("x");
    check(start.getFormat().getValue() == qelVariantFormat::String);
    config::qelConfigurationItem target = makeItem(name, start);
    const bool read = target.fromXml(xml.c_str());

    // A text of white space only, vertical tab and form feed included, reads as no text at all.
    const bool onlyWhiteSpace = written.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
    const std::string forms[] = {written, condensed(written, false), condensed(written, true),
                                 onlyWhiteSpace ? std::string() : written};
    if (read)
    {
        const std::string back = target.getValue().getString().c_str();
        bool allowed = false;
        for (const std::string& form : forms)
        {
            allowed = allowed || back == form;
        }
        check(allowed);
        // What came back is what the variant makes of that text.
        qelVariant expected = start;
        check(expected.fromString(back.c_str()));
        check(sameValue(expected, target.getValue()));
    }
    else
    {
        // The text the variant was given is one of the forms, and the variant refuses it.
        bool refused = false;
        for (const std::string& form : forms)
        {
            refused = refused || !start.accept(form.c_str());
        }
        check(refused);
        check(sameValue(start, target.getValue()));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::vector<std::string> input = pieces(data, size);
    auto piece = [&input](std::size_t index) { return index < input.size() ? input[index] : std::string(); };

    const qelVariant values[ITEMS] = {qelVariant("text"), qelVariant(static_cast<sint32>(-42)), qelVariant(true),
                                      qelVariant(2.5)};
    config::qelListConfigurationItem list;
    std::vector<config::qelConfigurationItem> items;
    for (std::size_t i = 0; i < ITEMS; ++i)
    {
        items.push_back(makeItem(piece(i), values[i]));
        list.add(items.back());
    }

    const std::size_t reads = std::min(input.size(), ITEMS + 1 + MAX_READS);
    for (std::size_t p = ITEMS + 1; p < reads; ++p)
    {
        const std::string& text = input[p];
        for (config::qelConfigurationItem& item : items)
        {
            readItem(item, text, false);
            readItem(item, text, true);
        }
        readList(list, text, false);
        readList(list, text, true);
    }
    // The forms written, read back by the same items.
    const qelString listText = config::qelConfigurationItemUtils::toString(list);
    readList(list, listText.c_str(), false);
    const qelString listXml = config::qelConfigurationItemUtils::toXml(list);
    readList(list, listXml.c_str(), true);

    roundTrip(xmlName(piece(0)), piece(ITEMS));
    return 0;
}
