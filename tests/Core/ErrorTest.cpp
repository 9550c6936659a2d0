#include "Core/Error.h"

#include <gtest/gtest.h>

namespace {

TEST(Error, UserFacingMessageSkipsCancellationAndFallsBackToTheGenericText) {
    struct PlainError final : Error {
        QString description() const override { return "generic"; }
    };
    EXPECT_EQ(userFacingMessage(CancellationError()), std::nullopt);
    EXPECT_EQ(userFacingMessage(PlainError()), "generic");
}

} // namespace
