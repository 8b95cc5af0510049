#pragma once
// The operations of qelListT. Included only by the source file that instantiates the design for a
// list class (template class qelListT<L, T>;), so each list's code exists once, in its library.
// Private to qelBase and the libraries of qelLib that declare lists; not installed.

#include "qelIComparator.h"
#include "qelListT.h"
#include "qelRandom.h"
#include "qelString.h"
#include "internal/qelComparatorAdaptor.h"
#include "internal/qelSafeSort.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace QELLIB
{
template <class L, class T>
qelListT<L, T>::qelListT(const qelListT& other) : qelISortable(other), mData()
{
    qelListT::add(static_cast<const L&>(other));
}

template <class L, class T>
qelListT<L, T>& qelListT<L, T>::operator=(const qelListT& other)
{
    // clear() first would empty other too.
    if (this != &other)
    {
        clear();
        add(static_cast<const L&>(other));
    }
    return *this;
}

template <class L, class T>
void qelListT<L, T>::failIndex(uint32 index, uint32 size)
{
    // A position past the end is a caller's fault that no result can report; going on would read or
    // write outside the storage.
    std::fprintf(stderr, "qelList: index %u is out of range (size %u)\n", index, size);
    std::fflush(stderr);
    std::abort();
}

template <class L, class T>
std::vector<T> qelListT<L, T>::grown(const T* data, std::size_t size, const T& value)
{
    // The growth of std::vector: double, at least one. The old elements outlive the copy of value.
    std::vector<T> bigger;
    bigger.reserve(size + std::max<std::size_t>(size, 1));
    bigger.insert(bigger.end(), data, data + size);
    bigger.push_back(value);
    return bigger;
}

// The address of an element of a list of objects, which the sorts of such a list rearrange
// instead of the element.
template <class T>
struct ElementKey
{
    const T* element;

    explicit ElementKey(const T& value) : element(std::addressof(value)) {}
};

// What sort() of a list of objects sorts: the element's address, ordered by the element's <.
template <class T>
struct SortKey : ElementKey<T>
{
    explicit SortKey(const T& value) : ElementKey<T>(value) {}

    bool operator<(const SortKey& other) const { return *this->element < *other.element; }
};

// qelString's < reads its own bytes whole and the other's up to the first NUL, which comes to the
// order of the two texts up to their first NULs, bytes compared unsigned (what follows a NUL never
// decides it). Each text is measured once here, not once per comparison, and its first eight
// bytes are kept in the key as a big-endian number, which settles most comparisons without
// reading the text.
template <>
struct SortKey<qelString>
{
    const qelString* element;
    const char* text;
    std::size_t size;
    uint64 head;

    explicit SortKey(const qelString& value) : element(&value), text(value.c_str()), size(std::strlen(text)), head(0)
    {
        // A text holds no NUL, so the zero padding of a short text sorts it before every longer
        // text that it begins.
        unsigned char bytes[8] = {};
        std::memcpy(bytes, text, std::min<std::size_t>(size, 8));
        for (unsigned char byte : bytes)
        {
            head = (head << 8) | byte;
        }
    }

    bool operator<(const SortKey& other) const
    {
        if (head != other.head)
        {
            return head < other.head;
        }
        // Equal heads: both texts begin with the same eight bytes, or they are one short text.
        const std::size_t common = std::min(size, other.size);
        if (common > 8)
        {
            const int result = std::memcmp(text + 8, other.text + 8, common - 8);
            if (result != 0)
            {
                return result < 0;
            }
        }
        return size < other.size;
    }
};

// An in-place sort moves each object about log n times, and an object without a move is copied
// each time. Their keys are sorted instead, then the objects are moved in place along the cycles of
// the permutation: one assignment per object that moves, one move into a spare per cycle, none
// when the list is in order. The order is the element's < or the caller's comparator, not ours:
// the sort stays in bounds whatever it answers, and a comparator sees the addresses of the list's
// own elements.
template <class Key, class T, class Less>
void sortObjectsAlongCycles(std::vector<T>& data, Less less)
{
    const std::size_t n = data.size();
    if (n < 2)
    {
        return;
    }
    std::vector<Key> keys;
    keys.reserve(n);
    for (const T& value : data)
    {
        keys.emplace_back(value);
    }
    safesort::sort(keys.data(), keys.data() + n, less);

    // source[i]: the position whose object goes to position i; set to i once position i is done.
    std::vector<std::size_t> source(n);
    const T* const base = data.data();
    for (std::size_t i = 0; i < n; ++i)
    {
        source[i] = static_cast<std::size_t>(keys[i].element - base);
    }
    keys = std::vector<Key>();
    for (std::size_t start = 0; start < n; ++start)
    {
        if (source[start] == start)
        {
            continue;
        }
        T first(std::move(data[start]));
        std::size_t hole = start;
        while (source[hole] != start)
        {
            const std::size_t next = source[hole];
            data[hole] = std::move(data[next]);
            source[hole] = hole;
            hole = next;
        }
        data[hole] = std::move(first);
        source[hole] = hole;
    }
}

template <class L, class T>
void qelListT<L, T>::sort(const qelIComparator& comparator)
{
    std::vector<T>& data = mData;
    const ComparatorAdaptor before(comparator);
    if constexpr (std::is_class<T>::value)
    {
        sortObjectsAlongCycles<ElementKey<T>>(
            data, [&before](const ElementKey<T>& x, const ElementKey<T>& y) { return before(*x.element, *y.element); });
    }
    else
    {
        safesort::sort(data.data(), data.data() + data.size(), before);
    }
}

template <class L, class T>
void qelListT<L, T>::sort()
{
    std::vector<T>& data = mData;
    if constexpr (std::is_class<T>::value)
    {
        sortObjectsAlongCycles<SortKey<T>>(data, [](const SortKey<T>& x, const SortKey<T>& y) { return x < y; });
    }
    else
    {
        auto end = data.end();
        if constexpr (std::is_floating_point<T>::value)
        {
            // A NaN is neither below nor above anything, which breaks the order std::sort needs.
            end = std::partition(data.begin(), data.end(), [](const T& x) { return x == x; });
        }
        // Pointers too: std::less orders any two addresses, where < between unrelated ones is
        // unspecified.
        std::sort(data.begin(), end, std::less<T>());
    }
}

template <class L, class T>
bool qelListT<L, T>::erase(const T& value)
{
    INDEX found;
    if (!find(value, found))
    {
        return false;
    }
    return erase(found);
}

template <class L, class T>
bool qelListT<L, T>::erase(INDEX first, INDEX last)
{
    const uint32 n = size();
    if (first.index >= n || last.index > n || first.index > last.index)
    {
        return false;
    }
    mData.erase(mData.begin() + first.index, mData.begin() + last.index);
    return true;
}

template <class L, class T>
bool qelListT<L, T>::erase(INDEX index)
{
    if (index.index >= size())
    {
        return false;
    }
    mData.erase(mData.begin() + index.index);
    return true;
}

template <class L, class T>
void qelListT<L, T>::reverse()
{
    const uint32 n = size();
    std::vector<T>& data = mData;
    for (uint32 i = 0; i < n / 2; ++i)
    {
        const uint32 j = n - 1 - i;
        if (data[i] != data[j])
        {
            using std::swap;
            swap(data[i], data[j]);
        }
    }
}

template <class L, class T>
bool qelListT<L, T>::find(const T& value, INDEX& found) const
{
    return find(value, INDEX(0), found);
}

template <class L, class T>
bool qelListT<L, T>::find(const T& value, const INDEX& start, INDEX& found) const
{
    // start and found may be one object.
    const uint32 from = start.index;
    const uint32 n = size();
    const std::vector<T>& data = mData;
    for (uint32 i = from; i < n; ++i)
    {
        if (data[i] == value)
        {
            found = INDEX(i);
            return true;
        }
    }
    found = INDEX(0);
    return false;
}

template <class L, class T>
bool qelListT<L, T>::contains(const T& value) const
{
    INDEX found;
    return find(value, found);
}

template <class L, class T>
bool qelListT<L, T>::add(const L& other)
{
    return add(other, INDEX(size()));
}

template <class L, class T>
bool qelListT<L, T>::add(const L& other, INDEX index)
{
    if (other.size() == 0)
    {
        return true;
    }
    const uint32 before = size();
    if (index.index > before)
    {
        return false;
    }
    const std::vector<T>& source = static_cast<const qelListT&>(other).mData;
    if (&source == &mData)
    {
        // Inserting a vector's own range into it is undefined: copy it first.
        const std::vector<T> copy(source);
        mData.insert(mData.begin() + index.index, copy.begin(), copy.end());
    }
    else
    {
        mData.insert(mData.begin() + index.index, source.begin(), source.end());
    }
    return size() > before;
}

template <class L, class T>
bool qelListT<L, T>::add(const T& value, INDEX index)
{
    if (index.index == 0)
    {
        return add(value);
    }
    if (index.index > size())
    {
        return false;
    }
    mData.insert(mData.begin() + index.index, value);
    return true;
}

template <class L, class T>
bool qelListT<L, T>::subList(L& out, INDEX start, uint32 count) const
{
    const uint32 n = size();
    const uint32 from = start.index;
    const uint32 taken = from < n ? std::min(count, n - from) : 0;
    bool all = true;
    if (static_cast<const qelListT*>(&out) == this)
    {
        // Clearing out would clear the source: take the range first.
        std::vector<T> range;
        range.reserve(taken);
        for (uint32 i = 0; i < taken; ++i)
        {
            range.push_back(get(INDEX(from + i)));
        }
        out.clear();
        for (const T& value : range)
        {
            all = out.add(value) && all;
        }
        return all;
    }
    out.clear();
    for (uint32 i = 0; i < taken; ++i)
    {
        all = out.add(get(INDEX(from + i))) && all;
    }
    return all;
}

template <class L, class T>
void qelListT<L, T>::randomize()
{
    uint32 n = size();
    if (n == 0)
    {
        return;
    }
    L drawn;
    while (n != 0)
    {
        const INDEX r(qelRandom::getUInt32(0, n - 1));
        drawn.add(get(r));
        erase(r);
        n = size();
    }
    add(drawn);
}

template <class L, class T>
void qelListT<L, T>::unique()
{
    const uint32 n = size();
    if (n == 0)
    {
        return;
    }
    std::vector<bool> repeated(n, false);
    for (uint32 i = 0; i < n; ++i)
    {
        INDEX found;
        if (find(get(INDEX(i)), found) && found.index < i)
        {
            repeated[i] = true;
        }
    }
    for (uint32 i = n; i-- > 0;)
    {
        if (repeated[i])
        {
            erase(INDEX(i));
        }
    }
}

template <class L, class T>
T* qelListT<L, T>::min(const qelIComparator& comparator)
{
    if (size() == 0)
    {
        return nullptr;
    }
    INDEX minIndex;
    INDEX maxIndex;
    getMinMaxIndex(comparator, minIndex, maxIndex);
    return std::addressof(get(minIndex));
}

template <class L, class T>
const T* qelListT<L, T>::min(const qelIComparator& comparator) const
{
    if (size() == 0)
    {
        return nullptr;
    }
    INDEX minIndex;
    INDEX maxIndex;
    getMinMaxIndex(comparator, minIndex, maxIndex);
    return std::addressof(get(minIndex));
}

template <class L, class T>
T* qelListT<L, T>::max(const qelIComparator& comparator)
{
    if (size() == 0)
    {
        return nullptr;
    }
    INDEX minIndex;
    INDEX maxIndex;
    getMinMaxIndex(comparator, minIndex, maxIndex);
    return std::addressof(get(maxIndex));
}

template <class L, class T>
const T* qelListT<L, T>::max(const qelIComparator& comparator) const
{
    if (size() == 0)
    {
        return nullptr;
    }
    INDEX minIndex;
    INDEX maxIndex;
    getMinMaxIndex(comparator, minIndex, maxIndex);
    return std::addressof(get(maxIndex));
}

template <class L, class T>
typename qelListT<L, T>::INDEX qelListT<L, T>::getMinIndex(const qelIComparator& comparator)
{
    INDEX minIndex;
    INDEX maxIndex;
    getMinMaxIndex(comparator, minIndex, maxIndex);
    return minIndex;
}

template <class L, class T>
typename qelListT<L, T>::INDEX qelListT<L, T>::getMinIndex(const qelIComparator& comparator) const
{
    INDEX minIndex;
    INDEX maxIndex;
    getMinMaxIndex(comparator, minIndex, maxIndex);
    return minIndex;
}

template <class L, class T>
typename qelListT<L, T>::INDEX qelListT<L, T>::getMaxIndex(const qelIComparator& comparator)
{
    INDEX minIndex;
    INDEX maxIndex;
    getMinMaxIndex(comparator, minIndex, maxIndex);
    return maxIndex;
}

template <class L, class T>
typename qelListT<L, T>::INDEX qelListT<L, T>::getMaxIndex(const qelIComparator& comparator) const
{
    INDEX minIndex;
    INDEX maxIndex;
    getMinMaxIndex(comparator, minIndex, maxIndex);
    return maxIndex;
}

template <class L, class T>
void qelListT<L, T>::getMinMaxIndex(const qelIComparator& comparator, INDEX& minIndex, INDEX& maxIndex) const
{
    minIndex = INDEX(0);
    maxIndex = INDEX(0);
    const uint32 n = size();
    if (n < 2)
    {
        return;
    }
    const T* smallest = std::addressof(get(INDEX(0)));
    const T* largest = smallest;
    for (uint32 i = 1; i < n; ++i)
    {
        const T* element = std::addressof(get(INDEX(i)));
        if (comparator.compare(element, largest) > 0)
        {
            largest = element;
            maxIndex = INDEX(i);
        }
        if (comparator.compare(element, smallest) < 0)
        {
            smallest = element;
            minIndex = INDEX(i);
        }
    }
}

template <class L, class T>
bool qelListT<L, T>::operator==(const L& other) const
{
    if (size() != other.size())
    {
        return false;
    }
    for (uint32 i = 0; i < size() && i < other.size(); ++i)
    {
        if (get(INDEX(i)) != other.get(INDEX(i)))
        {
            return false;
        }
    }
    return true;
}

template <class L, class T>
bool qelListT<L, T>::operator!=(const L& other) const
{
    return !(*this == other);
}

template <class L, class T>
bool qelListT<L, T>::operator<(const L& other) const
{
    return size() < other.size();
}

template <class L, class T>
bool qelListT<L, T>::operator>(const L& other) const
{
    return size() > other.size();
}

template <class L, class T>
bool qelListT<L, T>::operator<=(const L& other) const
{
    return size() <= other.size();
}

template <class L, class T>
bool qelListT<L, T>::operator>=(const L& other) const
{
    return size() >= other.size();
}

template <class L, class T>
L& qelListT<L, T>::operator+=(const L& other)
{
    add(other);
    return static_cast<L&>(*this);
}

template <class L, class T>
L& qelListT<L, T>::operator+(const L& other)
{
    add(other);
    return static_cast<L&>(*this);
}
} // namespace QELLIB
