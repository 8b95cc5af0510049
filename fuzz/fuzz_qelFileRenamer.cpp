// Previews renames in both modes with fuzzer-chosen rule texts and names, in an empty scratch
// folder made once per process and removed at exit (nothing is renamed). Besides crashes, hangs and
// reads past the input, this aborts when, for short texts, the new names differ from those of a
// plain recursive transcription of the rule, or when a preview refuses where the rule does not.
//
// Input: a mode byte (bit 0: replace), then NUL-ended texts: the pattern or the replace-from text,
// the replace-to text, then the names up to an empty one or the end.

#include "qelAssertManager.h"
#include "qelFileRenamer.h"
#include "qelFileRenamerReference.h"
#include "qelListString.h"
#include "qelPlatformFs.h"
#include "internal/qelFuzzInput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace QELLIB;
using namespace qeltest::renamerref;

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

// Made once per process and removed, with anything in it, when the process exits.
struct Scratch
{
    std::string native;
    std::string library;

    Scratch() : native(qelfuzz::makeScratchFolder()), library(platform::fs::toLibraryPath(native)) {}
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(native, ignored);
    }
};

const std::string& scratchFolder()
{
    static const Scratch scratch;
    return scratch.library;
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
    if (unique.empty() || (replace && !refValid(first, second)))
    {
        check(!done);
        return 0;
    }
    check(done && preview.size() == unique.size());
    unsigned counter = 0;
    for (std::size_t i = 0; i < unique.size(); ++i)
    {
        const std::string expected =
            replace ? refReplaceName(first, second, unique[i]) : refApplyPattern(first, unique[i], counter);
        check(expected == preview[static_cast<uint32>(i)].c_str());
    }
    return 0;
}
