// Runs fuzzer-chosen texts through the path-text operations of qelFiles and the inbound path
// translation, checking each result against a plain std::string model and against what must
// always hold. Any mismatch aborts, so the fuzzer reports it like a crash.
//
// Input: two texts separated by the first NUL byte (the second is empty when there is none).

#include "qelFiles.h"
#include "qelPlatformFs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
// Aborting turns any failed expectation into a crash that the fuzzer records together with its
// input.
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// This is the reference model for the list form of splitPaths: it cuts at each backslash and drops
// empty pieces. For example, "\a\\b\" gives {"a", "b"}.
std::vector<std::string> modelPieces(const std::string& path)
{
    std::vector<std::string> pieces;
    std::string current;
    for (char c : path)
    {
        if (c == '\\')
        {
            if (!current.empty())
            {
                pieces.push_back(current);
            }
            current.clear();
        }
        else
        {
            current.push_back(c);
        }
    }
    if (!current.empty())
    {
        pieces.push_back(current);
    }
    return pieces;
}

// A path without a backslash must split into folder ".\" and the whole text as the name. Otherwise
// it splits just after the last backslash: "a\b\c" gives folder "a\b\" (size 4 = last + 1) and
// name "c".
void checkSplit(const std::string& path)
{
    // Both outputs start non-empty, so a call that appended instead of replacing would fail the
    // equality checks.
    qelString folder("old");
    qelString name("old");
    qelFiles::splitPaths(path.c_str(), folder, name);
    size_t last = path.rfind('\\');
    if (last == std::string::npos)
    {
        check(std::string(folder.c_str()) == ".\\");
        check(std::string(name.c_str()) == path);
    }
    else
    {
        check(std::string(folder.c_str()) + name.c_str() == path);
        check(folder.size() == last + 1);
        check(std::strchr(name.c_str(), '\\') == nullptr);
    }

    qelString parent;
    qelFiles::getParentName(path.c_str(), parent);
    // The parent must equal the folder of the path with one trailing backslash removed. For
    // example, "a\b\" strips to "a\b", whose folder is "a\". The parent must also always end in a
    // backslash.
    std::string stripped = path;
    if (!stripped.empty() && stripped.back() == '\\')
    {
        stripped.pop_back();
    }
    qelString expectedParent;
    qelFiles::getFolderName(stripped.c_str(), expectedParent);
    check(parent == expectedParent);
    check(parent.size() > 0 && parent[parent.size() - 1] == '\\');

    qelListString pieces;
    // The seeded entry makes the size check prove that splitPaths appends to the list and keeps
    // what was there.
    pieces.add(qelString("first"));
    qelFiles::splitPaths(path.c_str(), pieces);
    std::vector<std::string> expected = modelPieces(path);
    check(pieces.size() == expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        check(expected[i] == pieces[static_cast<uint32>(i + 1)].c_str());
    }
}

void checkExtension(const std::string& name)
{
    qelString extension("prefix");
    qelFiles::getFileExtention(name.c_str(), extension);
    size_t dot = name.rfind('.');
    // A name without a dot leaves "prefix" in place with the whole name appended, so "readme"
    // gives "prefixreadme". Otherwise the text after the last dot is expected, so "a.tar.gz" gives
    // "gz".
    std::string expected = dot == std::string::npos ? "prefix" + name : name.substr(dot + 1);
    check(expected == extension.c_str());
}

void checkConcat(const std::string& first, const std::string& second)
{
    // A separator is added only between a non-empty first part and a second part, and only when
    // the first part lacks a trailing one. So "a" and "b" give "a\b", while "" and "b" give "b".
    // Both concat overloads must agree.
    std::string expected = first;
    if (!expected.empty() && expected.back() != '\\')
    {
        expected.push_back('\\');
    }
    expected += second;
    qelString joined("old");
    qelFiles::concat(first.c_str(), second.c_str(), joined);
    check(expected == joined.c_str());
    check(joined == qelFiles::concat(first.c_str(), second.c_str()));
}

void checkExpand(const std::string& pattern)
{
    qelListString results;
    qelFiles::expand(pattern.c_str(), results);
    // Only the first "[" and the first "]" after it count. Each character between them yields one
    // result, so "x[ab]y" gives "xay" and "xby", and "[]" gives none. Without such a pair, the
    // pattern comes back alone.
    size_t open = pattern.find('[');
    size_t close = open == std::string::npos ? std::string::npos : pattern.find(']', open);
    if (close == std::string::npos)
    {
        check(results.size() == 1 && pattern == results[0].c_str());
        return;
    }
    check(results.size() == close - open - 1);
    for (uint32 i = 0; i < results.size(); ++i)
    {
        std::string expected = pattern.substr(0, open) + pattern[open + 1 + i] + pattern.substr(close + 1);
        check(expected == results[i].c_str());
    }
}

void checkTranslation(const std::string& path)
{
    check(qelFiles::isWildcardPath(path.c_str()) == (path.find_first_of("*?") != std::string::npos));

    // Starting from "old" shows that a refused translation clears the output.
    std::string native("old");
    if (platform::fs::toNativePath(path.c_str(), native))
    {
        check(native.find('\\') == std::string::npos);
        // Translating back to the library form must leave no forward slashes.
        check(platform::fs::toLibraryPath(native).find('/') == std::string::npos);
    }
    else
    {
        check(native.empty());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(data, 0, size);
    size_t firstSize = nul == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
    std::string first(text, firstSize);
    std::string second;
    if (nul != nullptr)
    {
        // The second text stops at any further NUL, because the checks hand every text over as a C
        // string.
        std::string rest(text + firstSize + 1, size - firstSize - 1);
        second = rest.substr(0, rest.find('\0'));
    }

    checkSplit(first);
    checkExtension(first);
    // Both orders are checked, since the separator rule depends on which text comes first.
    checkConcat(first, second);
    checkConcat(second, first);
    checkExpand(first);
    checkTranslation(first);
    return 0;
}
