#include "internal/qelFileRenamerWildcards.h"

#include "qelAssertManager.h"

#include <cstring>

namespace QELLIB
{
namespace internal
{
namespace
{
bool isWildcard(char c)
{
    return c == '*' || c == '?';
}

// A copy of a replace text whose wildcards are filled in one by one. For each wildcard character
// it keeps a place before which the copy holds none of it, so that finding the first remaining one
// does not rescan the parts already filled in; captured text may itself hold wildcards, and then the
// place moves back onto them.
class ExpandingText
{
public:
    explicit ExpandingText(const std::string& text) : mText(text), mClean{0, 0} {}

    void fillFirst(char wildcard, const std::string& capture)
    {
        const int own = slot(wildcard);
        const size_t at = mText.find(wildcard, mClean[own]);
        if (at == std::string::npos)
        {
            mClean[own] = mText.size();
            return;
        }
        mText.replace(at, 1, capture);
        const size_t ownInside = capture.find(wildcard);
        mClean[own] = ownInside == std::string::npos ? at + capture.size() : at + ownInside;
        const int other = 1 - own;
        if (at < mClean[other])
        {
            const size_t otherInside = capture.find(other == 0 ? '*' : '?');
            mClean[other] = otherInside == std::string::npos ? mClean[other] + capture.size() - 1 : at + otherInside;
        }
    }

    const std::string& text() const { return mText; }

private:
    static int slot(char wildcard) { return wildcard == '*' ? 0 : 1; }

    std::string mText;
    size_t mClean[2];
};
} // namespace

bool hasWildcardCharacters(const char* text)
{
    return text != nullptr && std::strpbrk(text, "*?") != nullptr;
}

std::vector<uint32> findWildcardPositions(const std::string& text, uint32 start)
{
    std::vector<uint32> positions;
    for (size_t i = start; i < text.size(); ++i)
    {
        if (isWildcard(text[i]))
        {
            positions.push_back(static_cast<uint32>(i));
        }
    }
    return positions;
}

sint64 getNextWildcardPosition(const std::vector<uint32>& positions, uint32 position)
{
    for (size_t i = 0; i < positions.size(); ++i)
    {
        if (positions[i] == position)
        {
            return i + 1 < positions.size() ? static_cast<sint64>(positions[i + 1]) : -1;
        }
    }
    return -1;
}

std::vector<WildcardGroup> groupWildcardPositions(const std::string& text)
{
    std::vector<WildcardGroup> groups;
    for (uint32 position : findWildcardPositions(text, 0))
    {
        const char wildcard = text[position];
        size_t g = 0;
        while (g < groups.size() && groups[g].wildcard != wildcard)
        {
            ++g;
        }
        if (g == groups.size())
        {
            groups.push_back(WildcardGroup{wildcard, {}});
        }
        groups[g].positions.push_back(position);
    }
    return groups;
}

bool matchPattern(const std::string& pattern, const std::string& name, std::vector<WildcardCapture>& captures)
{
    captures.clear();
    if (!hasWildcardCharacters(pattern.c_str()))
    {
        return pattern == name;
    }
    return matchWildcards(pattern, name, captures);
}

bool matchWildcards(const std::string& pattern, const std::string& name, std::vector<WildcardCapture>& captures)
{
    // Rows of the table "pattern from p matches name from j", filled from the pattern's end. A '*'
    // that is not last reaches the row below at the largest allowed j that matches, whatever j it
    // starts from: that one column (bestEnd) is all the walk back needs, so only two rows are kept.
    const size_t m = pattern.size();
    const size_t n = name.size();
    std::vector<char> below(n + 1, 0);
    std::vector<char> row(n + 1, 0);
    std::vector<sint64> bestEnd(m, -1);
    below[n] = 1;
    sint64 nextWildcard = -1; // the first wildcard after p, -1 when none
    for (size_t p = m; p-- > 0;)
    {
        const char c = pattern[p];
        bool any = false;
        if (c == '*' && p + 1 == m)
        {
            std::fill(row.begin(), row.end(), 1);
            any = true;
        }
        else if (c == '*')
        {
            const size_t reach = nextWildcard >= 0 ? static_cast<size_t>(nextWildcard) - p : m - 1 - p;
            sint64 best = -1;
            if (reach <= n)
            {
                for (size_t j = n - reach + 1; j-- > 0;)
                {
                    if (below[j] != 0)
                    {
                        best = static_cast<sint64>(j);
                        break;
                    }
                }
            }
            bestEnd[p] = best;
            for (size_t j = 0; j <= n; ++j)
            {
                row[j] = static_cast<sint64>(j) <= best ? 1 : 0;
            }
            any = best >= 0;
        }
        else
        {
            for (size_t j = 0; j < n; ++j)
            {
                row[j] = (c == '?' || name[j] == c) && below[j + 1] != 0 ? 1 : 0;
                any = any || row[j] != 0;
            }
            row[n] = 0;
        }
        if (!any)
        {
            return false;
        }
        row.swap(below);
        if (isWildcard(c))
        {
            nextWildcard = static_cast<sint64>(p);
        }
    }
    if (below[0] == 0)
    {
        return false;
    }
    size_t j = 0;
    for (size_t p = 0; p < m; ++p)
    {
        const char c = pattern[p];
        if (c == '*')
        {
            const size_t end = p + 1 == m ? n : static_cast<size_t>(bestEnd[p]);
            captures.push_back(WildcardCapture{c, static_cast<uint32>(p), name.substr(j, end - j)});
            j = end;
        }
        else
        {
            if (c == '?')
            {
                captures.push_back(WildcardCapture{c, static_cast<uint32>(p), name.substr(j, 1)});
            }
            ++j;
        }
    }
    return true;
}

qelString expandWildcards(const std::string& from, const std::string& to, const std::string& name,
                          const std::vector<WildcardCapture>& captures)
{
    ExpandingText fromCopy(from);
    ExpandingText toCopy(to);
    for (const WildcardCapture& capture : captures)
    {
        fromCopy.fillFirst(capture.wildcard, capture.text);
        toCopy.fillFirst(capture.wildcard, capture.text);
    }
    const std::string& expandedFrom = fromCopy.text();
    const std::string& expandedTo = toCopy.text();
    qelAssert(hasWildcardCharacters(expandedFrom.c_str()) == false, ".\\qelFileRenamer", 101);
    qelAssert(hasWildcardCharacters(expandedTo.c_str()) == false, ".\\qelFileRenamer", 102);
    qelString result(name.c_str());
    result.replace(expandedFrom.c_str(), expandedTo.c_str());
    return result;
}
} // namespace internal
} // namespace QELLIB
