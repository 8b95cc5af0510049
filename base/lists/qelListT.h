#pragma once
// qelListT: the one design behind every typed list. A list class over an element type T is a
// class of its own that derives from qelListT<list class, T>: its own INDEX, its own operations
// and its own virtual table, even where two lists hold the same T (qelListLong and qelListSInt32
// both hold sint32 yet are distinct types).
//
// The operations are defined in the library that declares the list class, by an explicit
// instantiation of this template next to the class's own members. A list class over a new
// element type, in any library of qelLib, is therefore:
//
//     class QEL_API qelListThing; // exported already here, or the instantiation's type info is not
//     extern template class qelListT<qelListThing, qelThing>;
//
//     class QEL_API qelListThing : public qelListT<qelListThing, qelThing>
//     {
//     public:
//         qelListThing() {}
//         qelListThing(const qelListThing& other);
//         ~qelListThing() override = default;
//         qelListThing& operator=(const qelListThing& other);
//     };
//
// and, in qelListThing.cpp, after #include "internal/qelListTImpl.h" (qelBase's lists, not
// installed): template class qelListT<qelListThing, qelThing>; and the other two members, which
// only forward to qelListT. The destructor stays in the class: a class without an out-of-line
// virtual member has its virtual table in every program that uses it, which is what lets the
// compiler see which operation a call on a list of known class reaches. The default constructor
// stays in the class too, and the destructor and constructor it reaches are inline down to
// qelISortable: a list whose address goes to a function the compiler cannot see may be changed by
// any store of a byte, so add(value) on a list of 8-bit numbers would store and reload the end of
// the storage on every element instead of keeping it in a register. The element type needs a copy
// constructor, assignment, == and != (equality) and < (the order of sort()); pointer elements are
// ordered by address. Elements that change place are moved where the type has a move (growth needs
// a noexcept one), copied otherwise.
//
// Behaviour at the edges:
// - Positions are compared with the size() that an operation starts with. Refusals answer false
//   and change nothing; a search that misses sets found to 0.
// - add(value, 0) appends, while add(other, 0) inserts at the front.
// - get and operator[] at or above size() end the process with a message on stderr.
// - A list may be assigned, added or sub-listed to itself: it works on a copy of what it held.
// - <, >, <=, >= compare sizes only.
// - operator+ is operator+=: it changes and returns the left list.
// - The operations call each other through the virtual table (a derived class that replaces one
//   changes its callers too); clear, empty, size, add(value), get and both sorts use the storage.
//
// The storage is a std::vector<T> in the object, and the members that a loop calls per element
// (clear, empty, size, add(value), get, operator[]) are defined in this header: where the compiler
// knows the list's class (a list object, not a reference) it calls them directly and inlines them;
// elsewhere they go through the virtual table as every other operation. add(value) grows the
// storage geometrically (amortised constant time); growing, inserting, erasing, reverse and the
// sorts move the elements that change place.
//
// Not safe for concurrent changes: a list that several threads use is guarded by its users.

#include "qelISortable.h"
#include "qelTypes.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace QELLIB
{
class qelIComparator;
namespace internal
{
template <class L, class T>
struct ListStorage;
}

template <class L, class T>
class QEL_API qelListT : public qelISortable
{
public:
    // A position, 0 for the first element. Built implicitly from a uint32, so add(v, 0) and get(i)
    // read naturally; on lists of numbers erase(1) therefore means the value 1, and code that
    // means a position writes erase(L::INDEX(k)).
    struct INDEX
    {
        uint32 index; // the position itself

        // Implicit, so a uint32 stands wherever a position is expected; 0 when none is given.
        INDEX(uint32 position = 0) : index(position) {}
    };

    // Destroys the elements; a list of pointers frees nothing they point to.
    ~qelListT() override;

    // Operations. All virtual; they call each other through the virtual table, so a list class
    // that replaces one changes the others' results too.

    // Puts x before y wherever comparator.compare(&x, &y) < 0; not stable. A comparator that is no
    // strict weak order costs only the order: every element stays, once.
    void sort(const qelIComparator& comparator) override;
    // Removes every element.
    virtual void clear();
    // Removes the first element equal (==) to value; false when none is.
    virtual bool erase(const T& value);
    // Removes [first, last): first below size(), last at most size(), first at most last (first
    // equal to last removes nothing, true). The elements after the range keep their order.
    virtual bool erase(INDEX first, INDEX last);
    // Removes the element at index; those after it move up one, in their order. False when index
    // is at or above size().
    virtual bool erase(INDEX index);
    // True when the list holds no element.
    virtual bool empty() const;
    // The number of elements.
    virtual uint32 size() const;
    // Reverses the order by swapping each facing pair that is unequal (!=); equal pairs (0.0 and
    // -0.0) stay.
    virtual void reverse();
    // The first element equal (==) to value: true and its position in found, else false and found 0.
    virtual bool find(const T& value, INDEX& found) const;
    // From start on; found is written in every case (0 on a miss), and may be start itself. A start
    // at or above size() finds nothing.
    virtual bool find(const T& value, const INDEX& start, INDEX& found) const;
    // True when an element is equal (==) to value.
    virtual bool contains(const T& value) const;
    // Appends copies of other's elements; always true.
    virtual bool add(const L& other);
    // Inserts copies of other's elements before index (0: at the front, size(): at the end); true
    // when the size grew, and true when other is empty whatever index is. An index above size()
    // is refused.
    virtual bool add(const L& other, INDEX index);
    // Appends a copy of value, which may be one of the list's own elements; always true.
    virtual bool add(const T& value);
    // Index 0 appends as add(value) does; 1 up to size() inserts before index (size(): at the end);
    // above size() is refused.
    virtual bool add(const T& value, INDEX index);
    // The element at index, valid until the list changes; an index at or above size() ends the
    // process with a message on stderr.
    virtual T& get(INDEX index);
    virtual const T& get(INDEX index) const;
    // Replaces out's elements by copies of at most count elements from start on, none when start
    // is at or above size(); out may be this list. True when out took each of them.
    virtual bool subList(L& out, INDEX start, uint32 count) const;
    // A random permutation, n draws from the shared generator (qelRandom).
    virtual void randomize();
    // Removes every element equal (==) to one before it, next to it or not; the others keep their
    // order.
    virtual void unique();
    // The address of the element at getMinIndex(comparator); null on an empty list.
    virtual T* min(const qelIComparator& comparator);
    virtual const T* min(const qelIComparator& comparator) const;
    // The address of the element at getMaxIndex(comparator); null on an empty list.
    virtual T* max(const qelIComparator& comparator);
    virtual const T* max(const qelIComparator& comparator) const;
    // The position of the element that the comparator puts first, as getMinMaxIndex finds it.
    virtual INDEX getMinIndex(const qelIComparator& comparator);
    virtual INDEX getMinIndex(const qelIComparator& comparator) const;
    // The position of the element that the comparator puts last, as getMinMaxIndex finds it.
    virtual INDEX getMaxIndex(const qelIComparator& comparator);
    virtual INDEX getMaxIndex(const qelIComparator& comparator) const;
    // The positions of the first and the last element in the comparator's order, in one pass that
    // hands compare the elements' addresses. Among equivalent elements the lowest position wins;
    // both 0 for fewer than two elements.
    virtual void getMinMaxIndex(const qelIComparator& comparator, INDEX& minIndex, INDEX& maxIndex) const;
    // The element at index, as get gives it: at or above size() ends the process with a message
    // on stderr.
    virtual T& operator[](uint32 index);
    virtual const T& operator[](uint32 index) const;
    // Ascending by the element's < (pointers by address); not stable. NaNs of floating-point lists
    // end up last.
    virtual void sort();

    // Comparison and joining. Not virtual.

    // True when both hold as many elements and no pair at one position is unequal (!=).
    bool operator==(const L& other) const;
    // The negation of ==.
    bool operator!=(const L& other) const;
    // Compares the sizes only; the elements play no part.
    bool operator<(const L& other) const;
    bool operator>(const L& other) const;
    bool operator<=(const L& other) const;
    bool operator>=(const L& other) const;
    // Appends copies of other's elements (add(other)); returns this list.
    L& operator+=(const L& other);
    // The same as +=: changes and returns the left list, makes no new one.
    L& operator+(const L& other);

protected:
    // An empty list.
    qelListT();
    // Copies of other's elements.
    qelListT(const qelListT& other);
    // Replaces the elements by copies of other's; returns this list. Assigning a list to itself
    // changes nothing.
    qelListT& operator=(const qelListT& other);

private:
    friend struct internal::ListStorage<L, T>;

    [[noreturn]] static void failIndex(uint32 index, uint32 size);
    // The size elements at data with twice the room, value appended (value may be one of them).
    static std::vector<T> grown(const T* data, std::size_t size, const T& value);

    std::vector<T> mData;
};

// The members that loops call per element, inline so that a caller that knows the list's class
// pays neither a call nor the virtual table for them; the constructor and destructor too, so that
// such a caller's list stays its own (see above).

template <class L, class T>
inline qelListT<L, T>::qelListT() : qelISortable(), mData()
{
}

template <class L, class T>
inline qelListT<L, T>::~qelListT() = default;

template <class L, class T>
inline void qelListT<L, T>::clear()
{
    mData.clear();
}

template <class L, class T>
inline bool qelListT<L, T>::empty() const
{
    return mData.empty();
}

template <class L, class T>
inline uint32 qelListT<L, T>::size() const
{
    return static_cast<uint32>(mData.size());
}

template <class L, class T>
inline bool qelListT<L, T>::add(const T& value)
{
    if constexpr (std::is_trivially_copyable<T>::value)
    {
        // Full: growing through a call that is given the elements, not the list, keeps the list's
        // address out of calls, so a loop of add keeps the storage's pointers in registers.
        if (mData.size() == mData.capacity())
        {
            std::vector<T> bigger = grown(mData.data(), mData.size(), value);
            mData.swap(bigger);
            return true;
        }
    }
    mData.push_back(value);
    return true;
}

template <class L, class T>
inline T& qelListT<L, T>::get(INDEX index)
{
    // First against size(), which a loop bounded by size() proves false (and can then vectorise),
    // then exactly.
    if (index.index >= static_cast<uint32>(mData.size()) && index.index >= mData.size())
    {
        failIndex(index.index, static_cast<uint32>(mData.size()));
    }
    return mData[index.index];
}

template <class L, class T>
inline const T& qelListT<L, T>::get(INDEX index) const
{
    // First against size(), which a loop bounded by size() proves false (and can then vectorise),
    // then exactly.
    if (index.index >= static_cast<uint32>(mData.size()) && index.index >= mData.size())
    {
        failIndex(index.index, static_cast<uint32>(mData.size()));
    }
    return mData[index.index];
}

template <class L, class T>
inline T& qelListT<L, T>::operator[](uint32 index)
{
    return get(INDEX(index));
}

template <class L, class T>
inline const T& qelListT<L, T>::operator[](uint32 index) const
{
    return get(INDEX(index));
}
} // namespace QELLIB
