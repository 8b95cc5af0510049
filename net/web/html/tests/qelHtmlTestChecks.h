#pragma once
// Checks shared by the tests of the HTML value types.

#include "qelString.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace qelhtmltest
{
// Every byte of a text, NULs included, for messages and comparisons.
inline std::string str(const QELLIB::qelString& text)
{
    return std::string(text.c_str(), text.size());
}

// ==, != and < of two values, each asked both ways.
template <class T>
void expectOrder(const T& left, const T& right, bool equal, bool less, bool greater)
{
    EXPECT_EQ(equal, left == right);
    EXPECT_EQ(equal, right == left);
    EXPECT_EQ(!equal, left != right);
    EXPECT_EQ(!equal, right != left);
    EXPECT_EQ(less, left < right);
    EXPECT_EQ(greater, right < left);
}

// A table's list: every call, also first calls from several threads at once, gives the same object.
template <class List>
void expectOneList(const List& (*get)())
{
    const List* first = &get();
    EXPECT_EQ(first, &get());
    std::vector<const List*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
    {
        threads.emplace_back([&seen, i, get] { seen[i] = &get(); });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (const List* list : seen)
    {
        EXPECT_EQ(first, list);
    }
}
} // namespace qelhtmltest
