#pragma once
// Test helper: a list of strings as standard strings, for comparing whole lists in one check.

#include "qelListString.h"

#include <string>
#include <vector>

namespace qeltest
{
inline std::vector<std::string> textsOf(const QELLIB::qelListString& list)
{
    std::vector<std::string> texts;
    for (QELLIB::uint32 i = 0; i < list.size(); ++i)
    {
        texts.push_back(list[i].c_str());
    }
    return texts;
}
} // namespace qeltest
