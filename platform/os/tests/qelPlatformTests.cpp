#include "qelPlatform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

using namespace QELLIB;

TEST(qelPlatformLastError, IsKeptPerThread)
{
    platform::setLastError(EACCES);
    uint32 seenElsewhere = 12345;
    std::thread other([&] { seenElsewhere = platform::getLastError(); platform::setLastError(ENOENT); });
    other.join();
    EXPECT_EQ(0u, seenElsewhere);
    EXPECT_EQ(static_cast<uint32>(EACCES), platform::getLastError());
}

TEST(qelPlatformLastError, TextEndsWithCarriageReturnLineFeed)
{
    std::string text = platform::getErrorText(ENOENT);
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ("\r\n", text.substr(text.size() - 2));
    EXPECT_NE(std::string::npos, text.find("No such file"));
    // An unknown number still gives a text, never a crash.
    EXPECT_FALSE(platform::getErrorText(999999).empty());
}

namespace
{
struct Probe : platform::HandleObject
{
    explicit Probe(int* destroyed) : mDestroyed(destroyed) {}
    ~Probe() override { ++*mDestroyed; }
    int* mDestroyed;
};
struct OtherKind : platform::HandleObject
{
};
} // namespace

TEST(qelPlatformHandles, CloseReleasesTheObjectAndStaleHandlesFail)
{
    int destroyed = 0;
    platform::Handle handle = platform::registerHandle(std::make_shared<Probe>(&destroyed));
    ASSERT_NE(platform::NULL_HANDLE, handle);
    EXPECT_NE(nullptr, platform::lookupHandleAs<Probe>(handle));
    EXPECT_EQ(nullptr, platform::lookupHandleAs<OtherKind>(handle)); // wrong kind
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());

    EXPECT_TRUE(platform::closeHandle(handle));
    EXPECT_EQ(1, destroyed);
    platform::setLastError(0);
    EXPECT_FALSE(platform::closeHandle(handle));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    EXPECT_EQ(nullptr, platform::lookupHandle(handle));
    EXPECT_FALSE(platform::closeHandle(platform::NULL_HANDLE));

    platform::Handle next = platform::registerHandle(std::make_shared<OtherKind>());
    EXPECT_NE(handle, next); // ids are not handed out again
    platform::closeHandle(next);
}

TEST(qelPlatformHandles, ObjectOutlivesCloseWhileInUse)
{
    int destroyed = 0;
    platform::Handle handle = platform::registerHandle(std::make_shared<Probe>(&destroyed));
    std::shared_ptr<Probe> inUse = platform::lookupHandleAs<Probe>(handle);
    platform::closeHandle(handle);
    EXPECT_EQ(0, destroyed);
    inUse.reset();
    EXPECT_EQ(1, destroyed);
}
