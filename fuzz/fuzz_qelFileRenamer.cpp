// Previews renames in both modes with fuzzer-chosen rule texts and names, in an empty scratch
// folder made once per process (nothing is renamed). Besides crashes, hangs and reads past the
// input, this aborts when, for short texts, the new names differ from those of a plain recursive
// transcription of the rule, or when a preview refuses where the rule does not.
//
// Input: a mode byte (bit 0: replace), then NUL-ended texts: the pattern or the replace-from text,
// the replace-to text, then the names up to an empty one or the end.

#include "qelAssertManager.h"
#include "qelFileRenamer.h"
#include "qelListString.h"
#include "qelPlatformFs.h"
#include "internal/qelFuzzInput.h"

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
// Longer texts are only run: the recursive rule takes exponential time.
constexpr std::size_t REFERENCE_LIMIT = 12;

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

struct Capture
{
    char wildcard;
    std::string text;
};

bool isWildcard(char c)
{
    return c == '*' || c == '?';
}

bool hasWildcards(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

bool matchWildcards(const std::string& p, std::size_t pi, const std::string& n, std::size_t ni,
                    std::vector<Capture>& captures)
{
    while (pi < p.size() || ni < n.size())
    {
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
            captures.push_back({c, n.substr(ni, 1)});
            ++pi;
            ++ni;
        }
        else if (c == '*' && pi + 1 == p.size())
        {
            captures.push_back({c, n.substr(ni)});
            ++pi;
            ni = n.size();
        }
        else if (c == '*')
        {
            long long reach = 0;
            for (std::size_t q = pi + 1; q < p.size(); ++q)
            {
                ++reach;
                if (isWildcard(p[q]))
                {
                    break;
                }
            }
            for (long long k = static_cast<long long>(n.size() - ni) - reach; k >= 0; --k)
            {
                std::vector<Capture> copy = captures;
                copy.push_back({c, n.substr(ni, static_cast<std::size_t>(k))});
                if (matchWildcards(p, pi + 1, n, ni + static_cast<std::size_t>(k), copy))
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

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
    {
        return text;
    }
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::vector<std::pair<char, std::size_t>> groups(const std::string& text)
{
    std::vector<std::pair<char, std::size_t>> out;
    for (char c : text)
    {
        if (isWildcard(c))
        {
            auto found = std::find_if(out.begin(), out.end(), [c](const auto& g) { return g.first == c; });
            if (found == out.end())
            {
                out.push_back({c, 1});
            }
            else
            {
                ++found->second;
            }
        }
    }
    return out;
}

bool replaceValid(const std::string& from, const std::string& to)
{
    const auto count = [](const std::string& text) { return std::count_if(text.begin(), text.end(), isWildcard); };
    const auto fromGroups = groups(from);
    const auto toGroups = groups(to);
    if (count(to) > count(from) || toGroups.size() > fromGroups.size())
    {
        return false;
    }
    return std::equal(toGroups.begin(), toGroups.end(), fromGroups.begin());
}

std::string replaceName(const std::string& from, const std::string& to, const std::string& name)
{
    if (!hasWildcards(from) && !hasWildcards(to))
    {
        return replaceAll(name, from, to);
    }
    std::vector<Capture> captures;
    if (!matchWildcards(from, 0, name, 0, captures))
    {
        return name;
    }
    std::string expandedFrom = from;
    std::string expandedTo = to;
    for (const Capture& capture : captures)
    {
        for (std::string* copy : {&expandedFrom, &expandedTo})
        {
            const std::size_t at = copy->find(capture.wildcard);
            if (at != std::string::npos)
            {
                copy->replace(at, 1, capture.text);
            }
        }
    }
    return replaceAll(name, expandedFrom, expandedTo);
}

std::string applyPattern(const std::string& pattern, const std::string& old, unsigned& counter)
{
    std::string out;
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i)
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
            std::size_t run = 1;
            while (i + 1 < pattern.size() && pattern[i + 1] == '#')
            {
                ++run;
                ++i;
            }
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

std::vector<std::string> splitTexts(const uint8_t* data, std::size_t size)
{
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (at < size)
    {
        const void* nul = std::memchr(data + at, 0, size - at);
        const std::size_t end =
            nul == nullptr ? size : static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - data);
        texts.emplace_back(reinterpret_cast<const char*>(data + at), end - at);
        at = end + 1;
        if (texts.size() > 2 && texts.back().empty())
        {
            texts.pop_back();
            break;
        }
    }
    texts.resize(std::max<std::size_t>(texts.size(), 2));
    return texts;
}

const std::string& scratchFolder()
{
    static const std::string folder = platform::fs::toLibraryPath(qelfuzz::makeScratchFolder());
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    // Names holding wildcards fail the expansion's checks: in this mode they only report.
    qelAssertManager::getInstance().setMode(qelAssertManager::Mode::Default);
    const bool replace = (data[0] & 1) != 0;
    const std::vector<std::string> texts = splitTexts(data + 1, size - 1);
    const std::string& first = texts[0];
    const std::string& second = texts[1];
    std::vector<std::string> names(texts.begin() + 2, texts.end());

    qelListString list;
    std::vector<std::string> unique;
    for (const std::string& name : names)
    {
        list.add(qelString(name.c_str()));
        if (std::find(unique.begin(), unique.end(), name) == unique.end())
        {
            unique.push_back(name);
        }
    }
    qelFileRenamer renamer;
    renamer.setFiles(scratchFolder().c_str(), list);
    if (replace)
    {
        renamer.setReplaceMode(first.c_str(), second.c_str());
    }
    else
    {
        renamer.setPatternMode(first.c_str());
    }
    qelListString preview;
    bool collision = false;
    const bool done = renamer.preview(preview, collision);

    bool small = first.size() <= REFERENCE_LIMIT && second.size() <= REFERENCE_LIMIT && unique.size() <= 6;
    for (const std::string& name : unique)
    {
        small = small && name.size() <= REFERENCE_LIMIT;
    }
    if (!small)
    {
        return 0;
    }
    if (unique.empty() || (replace && !replaceValid(first, second)))
    {
        check(!done);
        return 0;
    }
    check(done && preview.size() == unique.size());
    unsigned counter = 0;
    for (std::size_t i = 0; i < unique.size(); ++i)
    {
        const std::string expected =
            replace ? replaceName(first, second, unique[i]) : applyPattern(first, unique[i], counter);
        check(expected == preview[static_cast<uint32>(i)].c_str());
    }
    return 0;
}
