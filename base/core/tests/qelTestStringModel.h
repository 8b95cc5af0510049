#pragma once
// Plain std::string models of qelString's edits, for the unit tests and the fuzz target.

#include "qelTypes.h"

#include <cstddef>
#include <string>

namespace qeltest
{
// Replaces every occurrence of from, resuming after the inserted text; an empty from changes
// nothing. Returns the number of replacements.
inline QELLIB::uint32 modelReplace(std::string& text, const std::string& from, const std::string& to)
{
    QELLIB::uint32 count = 0;
    if (from.empty())
    {
        return count;
    }
    std::size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos)
    {
        text.replace(position, from.size(), to);
        position += to.size();
        ++count;
    }
    return count;
}
} // namespace qeltest
