/*
 * Gives a slow but direct form of the renamer's rules for the tests to compare against.
 * refMatchPattern matches a name against a wildcard text by backtracking and records one capture
 * per wildcard in pattern order. refExpand puts those captures into the from and to texts, and
 * refReplaceAll then swaps every occurrence in the name. refReplaceName joins these for Replace
 * mode, refValid decides which text pairs are accepted, and refApplyPattern builds a Pattern mode
 * name with a counter the caller carries across names.
 */
#pragma once
// The renamer's rules as written, recursive and exponential in the number of '*': a reference that
// the tests and the fuzz target compare the renamer with, on short texts only.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qeltest
{
namespace renamerref
{
using std::size_t;

// One wildcard's share of a match: the wildcard character, its index in the pattern, and the part
// of the name it took.
struct RefCapture
{
    char wildcard;
    size_t position;
    std::string text;
};

inline bool refIsWildcard(char c)
{
    return c == '*' || c == '?';
}

inline bool refHasWildcards(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

// Matches from pi and ni onward. '?' takes exactly one character, a final '*' takes the rest, and
// an inner '*' tries its longest share first. Captures are appended in pattern order and are kept
// only from the branch that succeeds.
inline bool refMatchWildcards(const std::string& p, size_t pi, const std::string& n, size_t ni,
                              std::vector<RefCapture>& captures)
{
    while (pi < p.size() || ni < n.size())
    {
        // The pattern is used up but name is left over: no match.
        if (pi == p.size())
        {
            return false;
        }
        const char c = p[pi];
        if (c == '?')
        {
            if (ni == n.size())
            {
                return false;
            }
            captures.push_back({c, pi, n.substr(ni, 1)});
            ++pi;
            ++ni;
        }
        else if (c == '*' && pi + 1 == p.size())
        {
            captures.push_back({c, pi, n.substr(ni)});
            ++pi;
            ni = n.size();
        }
        else if (c == '*')
        {
            // L counts the literal characters after this '*' up to the next wildcard, plus one for
            // that wildcard, and bounds the share. For "*a*" on "xa", L is 2, so the first '*' may
            // take 0 characters only, and then 'a' fails against 'x'.
            long long L = 0;
            size_t q = pi + 1;
            while (q < p.size())
            {
                ++L;
                if (refIsWildcard(p[q]))
                {
                    break;
                }
                ++q;
            }
            // A negative start skips the loop, so a name too short for the bound fails at once.
            for (long long k = static_cast<long long>(n.size() - ni) - L; k >= 0; --k)
            {
                // Each try works on a copy, so a failed branch leaves captures as they were.
                std::vector<RefCapture> copy = captures;
                copy.push_back({c, pi, n.substr(ni, static_cast<size_t>(k))});
                if (refMatchWildcards(p, pi + 1, n, ni + static_cast<size_t>(k), copy))
                {
                    captures = copy;
                    return true;
                }
            }
            return false;
        }
        else
        {
            if (ni == n.size() || n[ni] != c)
            {
                return false;
            }
            ++pi;
            ++ni;
        }
    }
    return true;
}

inline bool refMatchPattern(const std::string& p, const std::string& n, std::vector<RefCapture>& captures)
{
    captures.clear();
    // Without wildcards the match is plain equality and records no captures.
    if (!refHasWildcards(p))
    {
        return p == n;
    }
    return refMatchWildcards(p, 0, n, 0, captures);
}

inline std::string refReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // An empty from would match everywhere, so the text comes back unchanged.
    if (from.empty())
    {
        return text;
    }
    size_t at = text.find(from);
    while (at != std::string::npos)
    {
        text.replace(at, from.size(), to);
        // The search resumes after the inserted text, so a to that holds from is not replaced
        // again: "aaaa" with "aa" to "a" becomes "aaa", then "aa".
        at = text.find(from, at + to.size());
    }
    return text;
}

inline std::string refExpand(std::string from, std::string to, const std::string& name,
                             const std::vector<RefCapture>& caps)
{
    // Each capture, in order, replaces the first remaining occurrence of its wildcard in from and
    // in to. A captured text that holds '*' or '?' can therefore be replaced by a later capture.
    for (const RefCapture& c : caps)
    {
        size_t at = from.find(c.wildcard);
        if (at != std::string::npos)
        {
            from.replace(at, 1, c.text);
        }
        at = to.find(c.wildcard);
        if (at != std::string::npos)
        {
            to.replace(at, 1, c.text);
        }
    }
    return refReplaceAll(name, from, to);
}

inline std::vector<std::pair<char, size_t>> refGroups(const std::string& text)
{
    // Lists the distinct wildcards in order of first appearance, with their counts: "*?*" gives
    // ('*',2) then ('?',1).
    std::vector<std::pair<char, size_t>> groups;
    for (char c : text)
    {
        if (!refIsWildcard(c))
        {
            continue;
        }
        size_t g = 0;
        while (g < groups.size() && groups[g].first != c)
        {
            ++g;
        }
        if (g == groups.size())
        {
            groups.push_back({c, 0});
        }
        ++groups[g].second;
    }
    return groups;
}

inline bool refValid(const std::string& from, const std::string& to)
{
    size_t fromCount = 0;
    size_t toCount = 0;
    for (char c : from)
    {
        fromCount += refIsWildcard(c) ? 1 : 0;
    }
    for (char c : to)
    {
        toCount += refIsWildcard(c) ? 1 : 0;
    }
    const auto fromGroups = refGroups(from);
    const auto toGroups = refGroups(to);
    // to may have no more wildcards and no more kinds than from, and each of its groups must equal
    // from's group at the same index. "*_*" to "*" fails because ('*',1) differs from ('*',2).
    if (toCount > fromCount || toGroups.size() > fromGroups.size())
    {
        return false;
    }
    for (size_t g = 0; g < toGroups.size(); ++g)
    {
        if (fromGroups[g] != toGroups[g])
        {
            return false;
        }
    }
    return true;
}

// The new name of one name in mode Replace (texts already valid).
inline std::string refReplaceName(const std::string& from, const std::string& to, const std::string& name)
{
    if (!refHasWildcards(from) && !refHasWildcards(to))
    {
        return refReplaceAll(name, from, to);
    }
    std::vector<RefCapture> caps;
    if (!refMatchPattern(from, name, caps))
    {
        // A name that does not match keeps its old name.
        return name;
    }
    return refExpand(from, to, name, caps);
}

// The new name of one name in mode Pattern; counter numbers the runs of '#' across names.
inline std::string refApplyPattern(const std::string& pattern, const std::string& old, unsigned& counter)
{
    std::string out;
    size_t cursor = 0;
    // '?' copies the next old character if there is one, and '|' skips one. A run of '#' takes the
    // next counter value, padded with zeros to the run's length. With "#-##" and a counter of 0,
    // the first name gives "1-02" and the second "3-04".
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (pattern[i] == '?')
        {
            if (cursor < old.size())
            {
                out += old[cursor++];
            }
        }
        else if (pattern[i] == '|')
        {
            ++cursor;
        }
        else if (pattern[i] == '#')
        {
            size_t run = 1;
            while (i + 1 < pattern.size() && pattern[i + 1] == '#')
            {
                ++run;
                ++i;
            }
            // Pre-increment, so the first number written is 1.
            const std::string digits = std::to_string(++counter);
            out += std::string(run > digits.size() ? run - digits.size() : 0, '0') + digits;
        }
        else
        {
            out += pattern[i];
        }
    }
    return out;
}
} // namespace renamerref
} // namespace qeltest
