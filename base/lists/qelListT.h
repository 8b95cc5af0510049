#pragma once
// qelListT: the one design behind every typed list. A list class over an element type T is a
// class of its own that derives from qelListT<list class, T>: its own INDEX, its own operations
// and its own virtual table, even where two lists hold the same T (qelListLong and qelListSInt32
// both hold sint32 yet are distinct types).
//
// The operations are defined in the library that declares the list class, by an explicit
// instantiation of this template next to the class's four own members. A list class over a new
// element type, in any library of qelLib, is therefore:
//
//     class QEL_API qelListThing; // exported already here, or the instantiation's type info is not
//     extern template class qelListT<qelListThing, qelThing>;
//
//     class QEL_API qelListThing : public qelListT<qelListThing, qelThing>
//     {
//     public:
//         qelListThing();
//         qelListThing(const qelListThing& other);
//         ~qelListThing() override;
//         qelListThing& operator=(const qelListThing& other);
//     };
//
// and, in qelListThing.cpp, after #include "internal/qelListTImpl.h" (qelBase's lists, not
// installed): template class qelListT<qelListThing, qelThing>; and the four members, which only
// forward to qelListT. The element type needs a copy constructor, assignment, == and != (equality)
// and < (the order of sort()); pointer elements are ordered by address.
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
// Not safe for concurrent changes: a list that several threads use is guarded by its users.

#include "qelISortable.h"
#include "qelTypes.h"

#include <memory>
#include <vector>

namespace QELLIB
{
class qelIComparator;

template <class L, class T>
class QEL_API qelListT : public qelISortable
{
public:
    // A position, 0 for the first element. Built implicitly from a uint32, so add(v, 0) and get(i)
    // read naturally; on lists of numbers erase(1) therefore means the value 1, and code that
    // means a position writes erase(L::INDEX(k)).
    struct INDEX
    {
        uint32 index;

        INDEX(uint32 position = 0) : index(position) {}
    };

    ~qelListT() override;

    void sort(const qelIComparator& comparator) override;
    virtual void clear();
    // Removes the first element equal to value.
    virtual bool erase(const T& value);
    // Removes [first, last): first below size(), last at most size(), first at most last.
    virtual bool erase(INDEX first, INDEX last);
    virtual bool erase(INDEX index);
    virtual bool empty() const;
    virtual uint32 size() const;
    // Swaps each facing pair that is unequal; equal pairs (0.0 and -0.0) stay.
    virtual void reverse();
    virtual bool find(const T& value, INDEX& found) const;
    // From start on; found is written in every case (0 on a miss).
    virtual bool find(const T& value, const INDEX& start, INDEX& found) const;
    virtual bool contains(const T& value) const;
    // Appends copies of other's elements; always true.
    virtual bool add(const L& other);
    // Inserts copies of other's elements before index (0: at the front); true when the size grew,
    // and true when other is empty whatever index is.
    virtual bool add(const L& other, INDEX index);
    virtual bool add(const T& value);
    // Index 0 appends as add(value) does; 1 up to size() inserts before index.
    virtual bool add(const T& value, INDEX index);
    virtual T& get(INDEX index);
    virtual const T& get(INDEX index) const;
    // Replaces out by at most count elements from start on.
    virtual bool subList(L& out, INDEX start, uint32 count) const;
    // A random permutation, n draws from the shared generator.
    virtual void randomize();
    // Keeps the first of every group of equal elements, in their order.
    virtual void unique();
    // The smallest and largest elements by a comparator; null on an empty list.
    virtual T* min(const qelIComparator& comparator);
    virtual const T* min(const qelIComparator& comparator) const;
    virtual T* max(const qelIComparator& comparator);
    virtual const T* max(const qelIComparator& comparator) const;
    virtual INDEX getMinIndex(const qelIComparator& comparator);
    virtual INDEX getMinIndex(const qelIComparator& comparator) const;
    virtual INDEX getMaxIndex(const qelIComparator& comparator);
    virtual INDEX getMaxIndex(const qelIComparator& comparator) const;
    // Among equivalent elements the lowest position wins; both 0 for fewer than two elements.
    virtual void getMinMaxIndex(const qelIComparator& comparator, INDEX& minIndex, INDEX& maxIndex) const;
    virtual T& operator[](uint32 index);
    virtual const T& operator[](uint32 index) const;
    // Ascending by the element's <; NaNs of floating-point lists end up last.
    virtual void sort();

    bool operator==(const L& other) const;
    bool operator!=(const L& other) const;
    bool operator<(const L& other) const;
    bool operator>(const L& other) const;
    bool operator<=(const L& other) const;
    bool operator>=(const L& other) const;
    L& operator+=(const L& other);
    L& operator+(const L& other);

protected:
    qelListT();
    qelListT(const qelListT& other);
    qelListT& operator=(const qelListT& other);

private:
    [[noreturn]] static void failIndex(uint32 index, uint32 size);

    std::unique_ptr<std::vector<T>> mData;
};
} // namespace QELLIB
