/*
 * Checks that throwStatusException raises a StatusException carrying the given status and text,
 * and that CHECK_STATUS raises one for a failed status and nothing for success.
 */
#include "core/StatusException.h"

#include <gtest/gtest.h>

TEST(StatusException, CarriesStatusAndMessage) {
    try {
        throwStatusException("layer not found", MStatus::kInvalidParameter);
        // Fails the test when nothing was thrown, since the checks in the handler would then not
        // run.
        FAIL() << "no exception";
    } catch (const StatusException& e) {
        EXPECT_EQ(e.getStatus(), MStatus::kInvalidParameter);
        EXPECT_STREQ(e.what(), "layer not found");
        EXPECT_EQ(e.getMessage(), MString("layer not found"));
    }
}

TEST(StatusException, CheckStatusThrowsOnlyOnFailure) {
    EXPECT_NO_THROW(CHECK_STATUS("fine", MStatus(MStatus::kSuccess)));
    EXPECT_THROW(CHECK_STATUS("broken", MStatus(MStatus::kFailure)), StatusException);
    // A std::runtime_error handler catches it too.
    EXPECT_THROW(CHECK_STATUS("broken", MStatus(MStatus::kNotFound)), std::runtime_error);
}
