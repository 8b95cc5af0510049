#pragma once
// Entity encoding and decoding as first written: one entity after the other in list order, each
// replacing every occurrence left to right and resuming after what it put in. A reference that the
// tests and the fuzz target compare the one-pass coders with.

#include "qelHtmlEntityLibrary.h"
#include "qelListHtmlEntity.h"
#include "qelString.h"

#include <cstddef>
#include <string>

namespace qeltest
{
namespace entityref
{
inline std::string refBytes(const QELLIB::qelString& text)
{
    return std::string(text.c_str(), text.size());
}

inline void refReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    std::string result;
    std::size_t rest = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, rest))
    {
        result.append(text, rest, at - rest);
        result += to;
        rest = at + from.size();
    }
    result.append(text, rest, std::string::npos);
    text = result;
}

inline std::string refEncodeEntities(std::string text)
{
    const QELLIB::net::qelListHtmlEntity& entities = QELLIB::net::qelHtmlEntityLibrary::getEntities();
    for (QELLIB::uint32 i = 0; i < entities.size(); ++i)
    {
        refReplaceAll(text, refBytes(entities[i].getSymbol()), refBytes(entities[i].getEntity()));
    }
    return text;
}

inline std::string refDecodeEntities(std::string text)
{
    const QELLIB::net::qelListHtmlEntity& entities = QELLIB::net::qelHtmlEntityLibrary::getEntities();
    for (QELLIB::uint32 i = 0; i < entities.size(); ++i)
    {
        refReplaceAll(text, refBytes(entities[i].getEntity()), refBytes(entities[i].getSymbol()));
    }
    return text;
}

// A text holding every byte given, NULs included (the one-byte append is the way to put a NUL in).
inline QELLIB::qelString refText(const std::string& bytes)
{
    QELLIB::qelString text;
    for (const char byte : bytes)
    {
        text += byte;
    }
    return text;
}
} // namespace entityref
} // namespace qeltest
