// The four file events as values: types, fields, deep copies.

#include "qelEventTypes.h"
#include "qelFileCopyEvent.h"
#include "qelFileDeleteEvent.h"
#include "qelFolderCopyEvent.h"
#include "qelFolderDeleteEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace QELLIB;

namespace
{
// Each kind of event is reached through a qelEvent pointer, so getType must come from the derived
// class.
TEST(FileEventTest, TypesThroughTheBase)
{
    std::unique_ptr<qelEvent> events[] = {
        std::make_unique<qelFileCopyEvent>(),
        std::make_unique<qelFolderCopyEvent>(),
        std::make_unique<qelFileDeleteEvent>(),
        std::make_unique<qelFolderDeleteEvent>(),
    };
    // The types expected at each array position: file copy 0, folder copy 1, file delete 2, folder
    // delete 3.
    const uint64 expected[] = {0, 1, 2, 3};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i], events[i]->getType());
    }
    EXPECT_EQ(static_cast<uint64>(qelEventTypes::FolderDelete), events[3]->getType());
}

// The two classes with a source and a target behave alike.
template <class E>
class CopyEventTest : public ::testing::Test
{
};
using CopyEvents = ::testing::Types<qelFileCopyEvent, qelFolderCopyEvent>;
TYPED_TEST_SUITE(CopyEventTest, CopyEvents);

TYPED_TEST(CopyEventTest, FieldsAndDeepCopies)
{
    // A default-built event holds empty paths and a progress of zero.
    const TypeParam empty;
    EXPECT_STREQ("", empty.getSourcePath());
    EXPECT_STREQ("", empty.getTargetPath());
    EXPECT_EQ(0.0, empty.getProgress());

    TypeParam event("C:\\a", "D:\\b", 0.25);
    EXPECT_STREQ("C:\\a", event.getSourcePath());
    EXPECT_STREQ("D:\\b", event.getTargetPath());
    EXPECT_EQ(0.25, event.getProgress());

    // The copy and the assignment are made before the original changes, so they still show the old
    // values only if each holds its own path buffer.
    TypeParam copy(event);
    TypeParam assigned;
    assigned = event;
    event.setSourcePath("x");
    // A null path reads back as an empty string, not a null pointer.
    event.setTargetPath(nullptr);
    event.setProgress(1.0);
    EXPECT_STREQ("x", event.getSourcePath());
    EXPECT_STREQ("", event.getTargetPath());
    EXPECT_EQ(1.0, event.getProgress());
    for (const TypeParam* e : {&copy, &assigned})
    {
        EXPECT_STREQ("C:\\a", e->getSourcePath());
        EXPECT_STREQ("D:\\b", e->getTargetPath());
        EXPECT_EQ(0.25, e->getProgress());
    }

    // Assigning the object to itself through a reference must keep both paths intact.
    TypeParam& self = assigned;
    assigned = self;
    EXPECT_STREQ("C:\\a", assigned.getSourcePath());
    EXPECT_STREQ("D:\\b", assigned.getTargetPath());
}

template <class E>
class DeleteEventTest : public ::testing::Test
{
};
using DeleteEvents = ::testing::Types<qelFileDeleteEvent, qelFolderDeleteEvent>;
TYPED_TEST_SUITE(DeleteEventTest, DeleteEvents);

TYPED_TEST(DeleteEventTest, FieldsAndDeepCopies)
{
    const TypeParam empty;
    EXPECT_STREQ("", empty.getPath());
    EXPECT_EQ(0.0, empty.getProgress());

    // A delete event holds a single path and a progress.
    TypeParam event("C:\\a\\b.txt", 0.5);
    EXPECT_STREQ("C:\\a\\b.txt", event.getPath());
    EXPECT_EQ(0.5, event.getProgress());

    TypeParam copy(event);
    TypeParam assigned;
    assigned = event;
    // Setting the path to null makes it read back empty, while the copy and the assignment keep
    // the old path.
    event.setPath(nullptr);
    event.setProgress(1.0);
    EXPECT_STREQ("", event.getPath());
    EXPECT_EQ(1.0, event.getProgress());
    for (const TypeParam* e : {&copy, &assigned})
    {
        EXPECT_STREQ("C:\\a\\b.txt", e->getPath());
        EXPECT_EQ(0.5, e->getProgress());
    }

    TypeParam& self = assigned;
    assigned = self;
    EXPECT_STREQ("C:\\a\\b.txt", assigned.getPath());
}
} // namespace
