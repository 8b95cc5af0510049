#pragma once
// Stores and restores the values of a list of configuration items: as one line of item text forms
// separated by ";", or as a run of item XML elements. Reading never adds or removes items: each
// listed item reads its own value, matched by name. A read that fails part-way keeps the values
// read before the failing item (no rollback); a failure found before the first item reads changes
// nothing. All operations are static.

#include "qelListConfigurationItem.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace config
{
class QEL_API qelConfigurationItemUtils
{
public:
    qelConfigurationItemUtils();
    qelConfigurationItemUtils(const qelConfigurationItemUtils& other);
    qelConfigurationItemUtils& operator=(const qelConfigurationItemUtils& other);
    virtual ~qelConfigurationItemUtils();

    // The items' text forms in list order, ";" between two; empty for an empty list.
    static qelString toString(const qelListConfigurationItem& items);
    // As many non-empty ";"-separated pieces as items; an item takes every piece holding its name
    // followed by "=" anywhere, and the pieces are handed out by their first places, so the result
    // depends on the order of the items when one name ends another.
    static bool fromString(qelListConfigurationItem& items, const char* text);
    // The items' XML forms in list order, nothing between or around them.
    static qelString toXml(const qelListConfigurationItem& items);
    // Exactly one element per item, every item's name among them; each item reads the element cut
    // out of the text by plain search for its tags. Any length; malformed XML is refused.
    static bool fromXml(qelListConfigurationItem& items, const char* text);
};
} // namespace config
} // namespace QELLIB
