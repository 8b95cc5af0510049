#pragma once
// A small time-stamped key-value cache: items of a key, a value and an expiry time (whole
// seconds), kept in the order they were added. Keys are unique. Every find first purges the items
// whose expiry has passed, so an expired item is never found. Searched linearly: meant for a
// modest number of items.
//
// K needs a copy constructor and ==; V a copy constructor and assignment. Copying a cache copies
// every item deeply. The operations call each other through the virtual table (add, update, set
// and touch go through find, find through purge), so a derived class that replaces one changes
// its callers too. No locks: one thread at a time, or the caller serialises access.
//
// Defined in this header so that any K and V compile; a library that exports an instantiation
// declares it extern and instantiates it explicitly in one of its sources.

#include "qelTime.h"
#include "qelTypes.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace QELLIB
{
template <class K, class V>
class QEL_API qelCacheT
{
public:
    // One entry; copying an item copies all three members.
    struct ITEM
    {
        qelTime expiry; // the item is purged once the current second is later than this
        K key;
        V value;
    };

    qelCacheT();
    qelCacheT(const qelCacheT& other);
    qelCacheT& operator=(const qelCacheT& other);
    virtual ~qelCacheT();

    // Removes every item.
    virtual void clear();
    // Removes every item whose expiry is strictly earlier than the current second; the others keep
    // their order. An item that expires in the current second stays.
    virtual void purge();
    // Appends a copy of the three when find of the key finds nothing; an existing item is kept
    // as it is, value and expiry included.
    virtual void add(const K& key, const V& value, const qelTime& expiry);
    // Replaces value and expiry of the item find finds; nothing when there is none.
    virtual void update(const K& key, const V& value, const qelTime& expiry);
    // update when find finds the key, add otherwise.
    virtual void set(const K& key, const V& value, const qelTime& expiry);
    // Replaces only the expiry of the item find finds; nothing when there is none.
    virtual void touch(const K& key, const qelTime& expiry);
    // Purges, then the item whose key equals key (K's ==), or null. The pointer stays valid until
    // the item is removed.
    virtual ITEM* find(const K& key);

    // The items in their order as they are now, without a purge (expired ones included).
    uint32 size() const { return static_cast<uint32>(mItems.size()); }
    // position must be below size(); there is no bounds test.
    ITEM& at(uint32 position) { return *mItems[position]; }
    const ITEM& at(uint32 position) const { return *mItems[position]; }

private:
    // Items on the heap, so that removals and growth never copy keys or values.
    std::vector<std::unique_ptr<ITEM>> mItems;
};

template <class K, class V>
qelCacheT<K, V>::qelCacheT()
{
}

template <class K, class V>
qelCacheT<K, V>::qelCacheT(const qelCacheT& other)
{
    mItems.reserve(other.mItems.size());
    for (const std::unique_ptr<ITEM>& item : other.mItems)
    {
        mItems.push_back(std::unique_ptr<ITEM>(new ITEM(*item)));
    }
}

template <class K, class V>
qelCacheT<K, V>& qelCacheT<K, V>::operator=(const qelCacheT& other)
{
    if (&other != this)
    {
        qelCacheT copy(other);
        mItems.swap(copy.mItems);
    }
    return *this;
}

template <class K, class V>
qelCacheT<K, V>::~qelCacheT()
{
}

template <class K, class V>
void qelCacheT<K, V>::clear()
{
    mItems.clear();
}

template <class K, class V>
void qelCacheT<K, V>::purge()
{
    const qelTime now;
    // One stable pass does what removing the expired ones from the highest position down does.
    mItems.erase(std::remove_if(mItems.begin(), mItems.end(),
                                [&now](const std::unique_ptr<ITEM>& item) { return item->expiry < now; }),
                 mItems.end());
}

template <class K, class V>
void qelCacheT<K, V>::add(const K& key, const V& value, const qelTime& expiry)
{
    if (find(key) == nullptr)
    {
        mItems.push_back(std::unique_ptr<ITEM>(new ITEM{expiry, key, value}));
    }
}

template <class K, class V>
void qelCacheT<K, V>::update(const K& key, const V& value, const qelTime& expiry)
{
    ITEM* item = find(key);
    if (item != nullptr)
    {
        item->expiry = expiry;
        item->value = value;
    }
}

template <class K, class V>
void qelCacheT<K, V>::set(const K& key, const V& value, const qelTime& expiry)
{
    if (find(key) != nullptr)
    {
        update(key, value, expiry);
    }
    else
    {
        add(key, value, expiry);
    }
}

template <class K, class V>
void qelCacheT<K, V>::touch(const K& key, const qelTime& expiry)
{
    ITEM* item = find(key);
    if (item != nullptr)
    {
        item->expiry = expiry;
    }
}

template <class K, class V>
typename qelCacheT<K, V>::ITEM* qelCacheT<K, V>::find(const K& key)
{
    purge();
    for (const std::unique_ptr<ITEM>& item : mItems)
    {
        if (item->key == key)
        {
            return item.get();
        }
    }
    return nullptr;
}
} // namespace QELLIB
