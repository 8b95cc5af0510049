// The platform's socket start-up count is process-wide: a test that leaves a start behind makes
// every later "not started" case pass or fail by accident. Every test of this program must end
// with the count where it found it, and the program starts with none.
#include "qelPlatformNet.h"

#include <gtest/gtest.h>

namespace
{
using QELLIB::uint32;
namespace pnet = QELLIB::platform::net;

class StartupBalance : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override { mBefore = pnet::startupCount(); }
    void OnTestEnd(const testing::TestInfo& test) override
    {
        EXPECT_EQ(mBefore, pnet::startupCount())
            << test.test_suite_name() << "." << test.name() << " left the socket start-up count changed";
    }
    uint32 mBefore = 0;
};

const bool gInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new StartupBalance);
    return true;
}();

TEST(qelNetStartup, NothingIsStartedBetweenTests)
{
    EXPECT_EQ(0u, pnet::startupCount());
}
} // namespace
