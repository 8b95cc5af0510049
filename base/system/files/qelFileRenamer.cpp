/*
 * Renames a list of names within one folder, either by a per-character pattern or by replacing a
 * from text with a to text, where '*' and '?' in from capture parts of each name that to reuses.
 * preview and rename share processRename and differ only in the RENAME_INFO they pass: a preview
 * list and collision flag, or a notifier and leave to touch the disk. Each call restarts the
 * pattern counter, computes the new names in list order and, for a rename, moves each file before
 * the next name is handled.
 */
#include "qelFileRenamer.h"

#include "qelFiles.h"
#include "internal/qelFileRenamerWildcards.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelFileRenamer::Mode, QEL_FILE_RENAMER_MODE_ROWS)

namespace
{
// A name that stays in the folder: a path, "." or ".." would rename across folders.
bool isBareName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/") == std::string::npos;
}

size_t countWildcards(const std::string& text)
{
    size_t count = 0;
    for (char c : text)
    {
        count += (c == '*' || c == '?') ? 1 : 0;
    }
    return count;
}
} // namespace

qelFileRenamer::IProgressNotifier::~IProgressNotifier()
{
}

// The default replace of " " by " " leaves every name as it is, so a rename before any mode is set
// changes no file.
qelFileRenamer::qelFileRenamer() : mMode(Mode::Replace), mCounter(0), mReplaceFrom(" "), mReplaceTo(" ")
{
}

qelFileRenamer::qelFileRenamer(const qelFileRenamer& other)
    : mFolder(other.mFolder), mFiles(other.mFiles), mMode(other.mMode), mPattern(other.mPattern),
      mCounter(other.mCounter), mReplaceFrom(other.mReplaceFrom), mReplaceTo(other.mReplaceTo)
{
}

qelFileRenamer& qelFileRenamer::operator=(const qelFileRenamer& other)
{
    mFolder = other.mFolder;
    mFiles = other.mFiles;
    mMode = other.mMode;
    mPattern = other.mPattern;
    mCounter = other.mCounter;
    mReplaceFrom = other.mReplaceFrom;
    mReplaceTo = other.mReplaceTo;
    return *this;
}

qelFileRenamer::~qelFileRenamer()
{
}

void qelFileRenamer::setFiles(const char* folder, const qelListString& names)
{
    mFolder = folder;
    mFiles = names;
    mFiles.unique();
}

void qelFileRenamer::setPatternMode(const char* pattern)
{
    mMode = Mode::Pattern;
    mPattern = pattern;
}

void qelFileRenamer::setReplaceMode(const char* from, const char* to)
{
    mMode = Mode::Replace;
    mReplaceFrom = from;
    mReplaceTo = to;
}

bool qelFileRenamer::preview(qelListString& newNames, bool& collision)
{
    // The collision flag is only ever raised, never cleared, so the caller must set it to false
    // before calling.
    RENAME_INFO info = {&newNames, &collision, nullptr, false};
    return processRename(info);
}

bool qelFileRenamer::rename(IProgressNotifier* notifier)
{
    RENAME_INFO info = {nullptr, nullptr, notifier, true};
    return processRename(info);
}

bool qelFileRenamer::isReplaceParamsValid()
{
    const std::string from(mReplaceFrom.c_str());
    const std::string to(mReplaceTo.c_str());
    if (countWildcards(to) > countWildcards(from))
    {
        return false;
    }
    // Groups come in order of first appearance: from "*.?" with to "*" passes because to's one
    // group matches from's first, while to "?.*" fails as its first group is '?'.
    const std::vector<internal::WildcardGroup> fromGroups = internal::groupWildcardPositions(from);
    const std::vector<internal::WildcardGroup> toGroups = internal::groupWildcardPositions(to);
    if (toGroups.size() > fromGroups.size())
    {
        return false;
    }
    // Each of to's groups needs the same wildcard and the same number of occurrences as from's
    // group at that index; from's trailing groups may go unused.
    for (size_t g = 0; g < toGroups.size(); ++g)
    {
        if (fromGroups[g].wildcard != toGroups[g].wildcard ||
            fromGroups[g].positions.size() != toGroups[g].positions.size())
        {
            return false;
        }
    }
    return true;
}

qelString qelFileRenamer::applyPattern(const char* pattern, const char* oldName)
{
    const std::string rule(pattern != nullptr ? pattern : "");
    const std::string old(oldName != nullptr ? oldName : "");
    std::string result;
    size_t cursor = 0;
    for (size_t i = 0; i < rule.size(); ++i)
    {
        const char c = rule[i];
        if (c == '?')
        {
            if (cursor < old.size())
            {
                result.push_back(old[cursor]);
                ++cursor;
            }
        }
        else if (c == '|')
        {
            // Past the end the cursor only has to stay there.
            cursor = cursor < old.size() ? cursor + 1 : old.size();
        }
        else if (c == '#')
        {
            size_t run = 1;
            while (i + 1 < rule.size() && rule[i + 1] == '#')
            {
                ++run;
                ++i;
            }
            // Each run takes the next counter value, so two runs in one pattern number
            // differently; padding only widens: "###" with counter 8 gives "008", "##" with 123
            // gives "123".
            ++mCounter;
            const std::string digits = std::to_string(mCounter);
            if (run > digits.size())
            {
                result.append(run - digits.size(), '0');
            }
            result.append(digits);
        }
        else
        {
            result.push_back(c);
        }
    }
    return qelString(result.c_str());
}

bool qelFileRenamer::processRename(RENAME_INFO& info)
{
    // Reset so that a preview and the rename after it number names alike, from 1.
    mCounter = 0;
    const uint32 count = mFiles.size();
    // Returning here leaves a preview list with its earlier contents.
    if (mFolder.empty() || count == 0)
    {
        return false;
    }
    if (info.previewList != nullptr)
    {
        info.previewList->clear();
    }
    const bool patternMode = mMode.getValue() == Mode::Pattern;
    // The same answer for every name: asked once, before the first one changes anything.
    if (!patternMode && !isReplaceParamsValid())
    {
        return false;
    }
    // Seeded with the folder's entries so that a new name equal to a file not being renamed counts
    // as a collision.
    std::unordered_set<std::string> names;
    if (info.collision != nullptr)
    {
        qelListString entries;
        qelFiles::getFiles(mFolder.c_str(), entries, false, false, nullptr);
        names.reserve(entries.size() + count);
        for (uint32 i = 0; i < entries.size(); ++i)
        {
            names.insert(std::string(entries[i].c_str()));
        }
    }
    const std::string from(mReplaceFrom.c_str());
    const std::string to(mReplaceTo.c_str());
    const bool wildcards = internal::hasWildcardCharacters(from.c_str()) || internal::hasWildcardCharacters(to.c_str());
    std::vector<internal::WildcardCapture> captures;
    for (uint32 i = 0; i < count; ++i)
    {
        const qelString& oldName = mFiles[i];
        qelString newName;
        if (patternMode)
        {
            newName = applyPattern(mPattern.c_str(), oldName.c_str());
        }
        else if (!wildcards)
        {
            newName = oldName.c_str();
            newName.replace(from.c_str(), to.c_str());
        }
        else
        {
            const std::string old(oldName.c_str());
            // matchPattern empties captures itself, so one vector reused across names carries
            // nothing over; a name the from text does not match keeps its name.
            if (internal::matchPattern(from, old, captures))
            {
                newName = internal::expandWildcards(from, to, old, captures);
            }
            else
            {
                newName = old.c_str();
            }
        }
        if (info.previewList != nullptr)
        {
            info.previewList->add(newName);
        }
        const bool changed = newName != oldName.c_str();
        if (changed && info.collision != nullptr)
        {
            // The old name leaves the set first, then the new one is checked: renaming "a" to "b"
            // and "b" to "a" reports a collision at the first step, since "b" is still taken.
            names.erase(std::string(oldName.c_str()));
            std::string added(newName.c_str());
            if (!*info.collision)
            {
                *info.collision = names.count(added) != 0;
            }
            names.insert(std::move(added));
        }
        if (changed && info.rename)
        {
            const std::string old(oldName.c_str());
            const std::string renamed(newName.c_str());
            // A failure here or at the rename stops the loop; names renamed earlier in the call
            // stay renamed.
            if (!isBareName(old) || !isBareName(renamed))
            {
                return false;
            }
            if (!qelFiles::rename(qelFiles::concat(mFolder.c_str(), old.c_str()).c_str(),
                                  qelFiles::concat(mFolder.c_str(), renamed.c_str()).c_str()))
            {
                return false;
            }
        }
        if (info.notifier != nullptr)
        {
            // Reported for every name, changed or not: with three names the progress runs 1/3,
            // 2/3, 1.0.
            info.notifier->onProgress(oldName.c_str(), newName.c_str(), static_cast<double>(i + 1) / count);
        }
    }
    return true;
}
} // namespace QELLIB
