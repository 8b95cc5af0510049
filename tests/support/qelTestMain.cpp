/*
 * Runs a child role and exits with its result when asked, otherwise runs the Google Tests.
 */
#include "qelTestChild.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    int childResult = qeltest::runChildRoleIfAsked(argc, argv);
    if (childResult >= 0)
    {
        return childResult;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
