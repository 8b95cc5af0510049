/*
 * Writes a list of items by joining each item's own text or XML form. Reads by checking the whole
 * input first: the piece or element count and the presence of every name. Only then does each item
 * read its piece in list order, stopping at the first failure. All state lives in the list passed
 * in.
 */
#include "qelConfigurationItemUtils.h"

#include "qelAssertManager.h"
#include "qelListString.h"
#include "qelListUInt32.h"
#include "qelStringTokenizer.h"
#include "qelStringXmlTokenizer.h"
#include "internal/qelConfigXml.h"

#include <cstddef>

namespace QELLIB
{
namespace config
{
qelConfigurationItemUtils::qelConfigurationItemUtils()
{
}

qelConfigurationItemUtils::qelConfigurationItemUtils(const qelConfigurationItemUtils&)
{
}

qelConfigurationItemUtils& qelConfigurationItemUtils::operator=(const qelConfigurationItemUtils&)
{
    return *this;
}

qelConfigurationItemUtils::~qelConfigurationItemUtils()
{
}

qelString qelConfigurationItemUtils::toString(const qelListConfigurationItem& items)
{
    qelString text;
    for (uint32 k = 0; k < items.size(); ++k)
    {
        if (k > 0)
        {
            text += ";";
        }
        text += items[k].toString();
    }
    return text;
}

bool qelConfigurationItemUtils::fromString(qelListConfigurationItem& items, const char* text)
{
    const qelListString pieces = qelStringTokenizer::split(text == nullptr ? "" : text, ";");
    // The piece count must equal the item count before any matching is tried.
    if (pieces.size() != items.size())
    {
        return false;
    }
    qelListUInt32 indexes;
    for (uint32 k = 0; k < items.size(); ++k)
    {
        qelString key(items[k].getName());
        key += "=";
        bool matched = false;
        for (uint32 piece = 0; piece < pieces.size(); ++piece)
        {
            uint32 at = 0;
            // The match can be anywhere in the piece. For items "a" and "ba", the key "a=" also
            // matches the piece "ba=1".
            if (pieces[piece].find(key, at))
            {
                // Every piece that matches is recorded, so one item can add several indexes.
                indexes.add(piece);
                matched = true;
            }
        }
        if (!matched)
        {
            return false;
        }
    }
    indexes.unique();
    // After unique there must be exactly one index per item. Item k then reads pieces[indexes[k]],
    // and its own fromString refuses a piece whose name part differs.
    if (indexes.size() != items.size())
    {
        return false;
    }
    for (uint32 k = 0; k < items.size(); ++k)
    {
        if (!items[k].fromString(pieces[indexes[k]].c_str()))
        {
            return false;
        }
    }
    return true;
}

qelString qelConfigurationItemUtils::toXml(const qelListConfigurationItem& items)
{
    qelString xml;
    for (uint32 k = 0; k < items.size(); ++k)
    {
        xml += items[k].toXml();
    }
    return xml;
}

bool qelConfigurationItemUtils::fromXml(qelListConfigurationItem& items, const char* text)
{
    const qelString unwrapped(text);
    // Built by concatenation: a formatted buffer would limit the length.
    qelString wrapped("<root>");
    // The <root> wrapper lets a run of sibling elements parse as a single document whose children
    // can be counted.
    wrapped += unwrapped;
    wrapped += "</root>";
    internal::ConfigXmlElement root;
    if (!root.parse(wrapped.c_str()) || root.countChildElements() != items.size())
    {
        return false;
    }
    for (uint32 k = 0; k < items.size(); ++k)
    {
        // All names are checked before any item reads, so a missing name leaves every value
        // unchanged.
        if (root.findChildElement(items[k].getName()) == nullptr)
        {
            return false;
        }
    }
    for (uint32 k = 0; k < items.size(); ++k)
    {
        const void* itemElement = root.findChildElement(items[k].getName());
        qelAssert(itemElement != NULL, ".\\qelConfigurationItemUtils", 150);
        // The element is cut out of the original text by tag search rather than taken from the
        // parsed tree.
        const qelString piece = qelStringXmlTokenizer::extractXmlNode(unwrapped, items[k].getName(), false);
        if (!items[k].fromXml(piece.c_str()))
        {
            return false;
        }
    }
    return true;
}
} // namespace config
} // namespace QELLIB
