#pragma once
// What a qelException thrown by an action carried, for checking the texts, sources and lines that
// callers match on. Header-only: every .cpp in this folder is a test source.

#include "qelException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qeltest
{
struct Thrown
{
    bool thrown = false;
    QELLIB::uint32 number = 0;
    std::string description;
    std::string source;
    QELLIB::uint32 line = 0;
};

inline Thrown thrownBy(const std::function<void()>& action)
{
    Thrown result;
    try
    {
        action();
    }
    catch (const QELLIB::qelException& e)
    {
        result.thrown = true;
        result.number = e.getErrorNumber();
        result.description = e.getDescription();
        result.source = e.getSourceFile();
        result.line = e.getLineNumber();
    }
    return result;
}

// A qelException with these texts and line, and error number 0.
inline void expectThrown(const Thrown& t, const char* description, const char* source, QELLIB::uint32 line)
{
    ASSERT_TRUE(t.thrown) << description;
    EXPECT_EQ(0u, t.number);
    EXPECT_EQ(description, t.description);
    EXPECT_EQ(source, t.source);
    EXPECT_EQ(line, t.line);
}
} // namespace qeltest
