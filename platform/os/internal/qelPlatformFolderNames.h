// The order of a folder's entries, shared by the layer's folder readers.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace internal
{
struct OwnName
{
    const std::string& operator()(const std::string& name) const { return name; }
};

// Sorts entries read from a folder by name (byte order) and keeps each name once: tmpfs's readdir
// hands out names again when entries are removed while it runs. name(item) gives an item's name.
template <class Item, class Name = OwnName>
void sortByNameOnce(std::vector<Item>& items, Name name = Name())
{
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return name(a) < name(b); });
    items.erase(
        std::unique(items.begin(), items.end(), [&](const Item& a, const Item& b) { return name(a) == name(b); }),
        items.end());
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
