#pragma once
// An unstable in-place sort (introsort) that stays inside [first, last) whatever the predicate
// answers. The standard library's sort relies on a strict weak order for sentinels and walks off
// the array when a caller's comparator breaks it; here every scan checks its bound, so a broken
// order costs only the order of the result: every element is kept exactly once. The work stays
// O(n log n) then too: each short range is finished by insertion as soon as partitioning reaches
// it, so no insertion pass ever spans the whole array.
// Private to qelBase; not exported, not installed.

#include <cstddef>
#include <utility>

namespace QELLIB
{
namespace safesort
{
// Ranges up to this size are finished by insertion.
constexpr std::ptrdiff_t INSERTION_RANGE = 16;

template <class T, class Less>
void insertionSort(T* first, T* last, Less& less)
{
    if (last - first < 2)
    {
        return;
    }
    for (T* next = first + 1; next < last; ++next)
    {
        T value = std::move(*next);
        T* hole = next;
        while (hole > first && less(value, *(hole - 1)))
        {
            *hole = std::move(*(hole - 1));
            --hole;
        }
        *hole = std::move(value);
    }
}

// The subtree below hole of the heap [base, base + size) becomes a heap again.
template <class T, class Less>
void siftDown(T* base, std::size_t hole, std::size_t size, Less& less)
{
    T value = std::move(base[hole]);
    for (;;)
    {
        std::size_t child = 2 * hole + 1;
        if (child >= size)
        {
            break;
        }
        if (child + 1 < size && less(base[child], base[child + 1]))
        {
            ++child;
        }
        if (!less(value, base[child]))
        {
            break;
        }
        base[hole] = std::move(base[child]);
        hole = child;
    }
    base[hole] = std::move(value);
}

template <class T, class Less>
void heapSort(T* first, T* last, Less& less)
{
    const std::size_t size = static_cast<std::size_t>(last - first);
    if (size < 2)
    {
        return;
    }
    for (std::size_t parent = size / 2; parent-- > 0;)
    {
        siftDown(first, parent, size, less);
    }
    for (std::size_t end = size - 1; end > 0; --end)
    {
        std::swap(first[0], first[end]);
        siftDown(first, 0, end, less);
    }
}

// Swaps the median of *a, *b, *c into *result (a, b, c lie behind result).
template <class T, class Less>
void moveMedianToFirst(T* result, T* a, T* b, T* c, Less& less)
{
    if (less(*a, *b))
    {
        if (less(*b, *c))
        {
            std::swap(*result, *b);
        }
        else if (less(*a, *c))
        {
            std::swap(*result, *c);
        }
        else
        {
            std::swap(*result, *a);
        }
    }
    else if (less(*a, *c))
    {
        std::swap(*result, *a);
    }
    else if (less(*b, *c))
    {
        std::swap(*result, *c);
    }
    else
    {
        std::swap(*result, *b);
    }
}

// With the pivot at *first, splits (first, last) into a front whose elements do not go after the
// pivot and a back whose elements do not go before it; returns the start of the back, in
// (first, last]. Both scans stop at each other, never at an element they rely on.
template <class T, class Less>
T* partition(T* first, T* last, Less& less)
{
    T* low = first + 1;
    T* high = last;
    for (;;)
    {
        while (low < high && less(*low, *first))
        {
            ++low;
        }
        --high;
        while (low < high && less(*first, *high))
        {
            --high;
        }
        if (!(low < high))
        {
            return low;
        }
        std::swap(*low, *high);
        ++low;
    }
}

template <class T, class Less>
void introSortLoop(T* first, T* last, std::size_t depthLimit, Less& less)
{
    while (last - first > INSERTION_RANGE)
    {
        if (depthLimit == 0)
        {
            heapSort(first, last, less);
            return;
        }
        --depthLimit;
        T* middle = first + (last - first) / 2;
        moveMedianToFirst(first, first + 1, middle, last - 1, less);
        T* cut = partition(first, last, less);
        // A broken order may leave cut at last; the depth limit then ends in the heap sort.
        introSortLoop(cut, last, depthLimit, less);
        last = cut;
    }
    insertionSort(first, last, less);
}

template <class T, class Less>
void sort(T* first, T* last, Less less)
{
    if (last - first < 2)
    {
        return;
    }
    std::size_t depthLimit = 0;
    for (std::size_t size = static_cast<std::size_t>(last - first); size > 1; size >>= 1)
    {
        depthLimit += 2;
    }
    introSortLoop(first, last, depthLimit, less);
}
} // namespace safesort
} // namespace QELLIB
