#pragma once
// Time texts are read in the local calendar: tests that read or write them pin TZ (UTC without
// daylight saving unless a test picks another zone) and put the caller's zone back afterwards.
// Header-only: every .cpp in this folder is a test source.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace qeltest
{
class ZoneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        mHadZone = old != nullptr;
        if (mHadZone)
        {
            mOldZone = old;
        }
        useZone("UTC0");
    }
    void TearDown() override
    {
        if (mHadZone)
        {
            ::setenv("TZ", mOldZone.c_str(), 1);
        }
        else
        {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    static void useZone(const char* zone) { ::setenv("TZ", zone, 1); }

private:
    bool mHadZone = false;
    std::string mOldZone;
};
} // namespace qeltest
