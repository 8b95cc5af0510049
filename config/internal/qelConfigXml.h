#pragma once
// The one XML reading step of configuration items and their lists. TinyXML reads a copy of the
// text in which every byte that is not part of well-formed UTF-8, and every byte of a character
// U+F780 to U+F7FF, stands as U+F700 plus that byte; names and texts read are mapped back, so any
// bytes (Windows-1252 values included) come back as they were. The copy ends in the padding that
// keeps TinyXML inside it, and a text nested deeper than MAX_DEPTH levels is refused before
// TinyXML, which recurses once per level, sees it. Private to qelConfig; not installed.

#include "qelString.h"
#include "qelTypes.h"

#include <memory>
#include <string>

class TiXmlElement;

namespace QELLIB
{
namespace config
{
namespace internal
{
class ConfigXmlElement
{
public:
    // Element levels a text may nest.
    static const uint32 MAX_DEPTH = 32;

    ConfigXmlElement();
    ~ConfigXmlElement();
    ConfigXmlElement(const ConfigXmlElement&) = delete;
    ConfigXmlElement& operator=(const ConfigXmlElement&) = delete;

    // Parses text (null: the empty text) as one element; false when it nests too deep or TinyXML
    // finds it malformed.
    bool parse(const char* text);
    // The element's name and the text of its first child when that is text; empty otherwise.
    qelString getName() const;
    qelString getText() const;
    // The number of child elements.
    uint32 countChildElements() const;
    // The first child element of exactly this name (mapped for the look-up); null when none.
    const TiXmlElement* findChildElement(const char* name) const;

    // The text TinyXML is given (without the padding), and the way back.
    static std::string toParserText(const char* text);
    static qelString fromParserText(const char* text);
    // The deepest element level of a parser text, as TinyXML would reach it, or higher; counting
    // stops once above limit.
    static uint32 countDepth(const std::string& text, uint32 limit);

private:
    std::unique_ptr<TiXmlElement> mElement;
};
} // namespace internal
} // namespace config
} // namespace QELLIB
