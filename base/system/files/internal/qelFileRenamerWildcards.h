#pragma once
// The renamer's wildcard work: '*' and '?' in a replace text, the match of the replace-from text
// against a name with what each wildcard took, and the new name built from those parts. Private
// to qelBase; not exported, not installed.
//
// Texts are read up to their first NUL; positions are byte offsets into the pattern.

#include "qelString.h"
#include "qelTypes.h"

#include <string>
#include <vector>

namespace QELLIB
{
namespace internal
{
// What one wildcard of a pattern matched.
struct WildcardCapture
{
    char wildcard;   // '*' or '?'
    uint32 position; // in the pattern
    std::string text;
};

// Where one wildcard character stands in a pattern.
struct WildcardGroup
{
    char wildcard;
    std::vector<uint32> positions; // ascending
};

// True when text (null counts as empty) holds '*' or '?'.
bool hasWildcardCharacters(const char* text);
// The positions of every '*' and '?' of text at or after start, ascending.
std::vector<uint32> findWildcardPositions(const std::string& text, uint32 start);
// The entry that follows position in positions, or -1 when position is the last or absent.
sint64 getNextWildcardPosition(const std::vector<uint32>& positions, uint32 position);
// One group per wildcard character, in the order of its first appearance.
std::vector<WildcardGroup> groupWildcardPositions(const std::string& text);
// Whether pattern matches the whole name; captures (cleared first) get one entry per wildcard, in
// the pattern's order, on success. Without wildcards the texts must be equal.
bool matchPattern(const std::string& pattern, const std::string& name, std::vector<WildcardCapture>& captures);
// The match itself. A '*' that is not last takes the most characters that still let the rest match,
// but never more than the name's rest less the pattern characters up to and including the next
// wildcard (up to the end when none follows). Time O(pattern x name), memory O(pattern + name),
// no recursion.
bool matchWildcards(const std::string& pattern, const std::string& name, std::vector<WildcardCapture>& captures);
// Puts every capture in place of the first remaining occurrence of its wildcard in from and in to,
// asserts that neither keeps a wildcard, and returns name with every occurrence of the expanded
// from replaced by the expanded to.
qelString expandWildcards(const std::string& from, const std::string& to, const std::string& name,
                          const std::vector<WildcardCapture>& captures);
} // namespace internal
} // namespace QELLIB
