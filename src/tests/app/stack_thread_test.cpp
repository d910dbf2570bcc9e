// The start-up thread: exact stack size, the result handed back, and failures
// that come back as values instead of ending the process.
#include "app/stack_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <climits>
#include <stdexcept>

namespace kistenbote::app {
namespace {

std::size_t currentStackSize()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

TEST(StackThread, RunsTheBodyOnAnotherThreadWithExactly8MiB)
{
    const auto caller = pthread_self();
    auto result = runOnStackThread(StartupStackBytes, [&]() -> base::Result<std::size_t> {
        if (pthread_equal(pthread_self(), caller))
            return base::fail("ran on the calling thread");
        return currentStackSize();
    });
    ASSERT_TRUE(result) << result.failure().message;
    EXPECT_EQ(result.value(), 8u * 1024 * 1024);
    EXPECT_EQ(StartupStackBytes, 8'388'608u);
}

TEST(StackThread, TheWholeStackIsUsable)
{
    // Touch most of the 8 MiB: a thread with the default size for small
    // stacks would crash here.
    auto result = runOnStackThread(StartupStackBytes, []() -> base::Result<int> {
        volatile char block[7 * 1024 * 1024];
        for (std::size_t i = 0; i < sizeof block; i += 4096)
            block[i] = static_cast<char>(i);
        return block[4096];
    });
    ASSERT_TRUE(result);
}

TEST(StackThread, MovesTheResultBackAndMoveOnlyInputsIn)
{
    auto input = std::make_unique<int>(41);
    auto result = runOnStackThread(StartupStackBytes, [p = std::move(input)]() -> base::Result<std::unique_ptr<int>> {
        return std::make_unique<int>(*p + 1);
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result.value(), 42);
}

TEST(StackThread, FailuresComeBackAsValues)
{
    auto failed = runOnStackThread(StartupStackBytes, []() -> base::Result<int> { return base::fail("no context"); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.failure().message, "no context");

    auto threw = runOnStackThread(StartupStackBytes, []() -> base::Result<int> { throw std::runtime_error("boom"); });
    ASSERT_FALSE(threw);
    EXPECT_EQ(threw.failure().message, "uncaught exception: boom");
}

TEST(StackThread, AStackThatCannotBeHadIsReportedWithTheOsError)
{
    // Below PTHREAD_STACK_MIN the attributes refuse the size (EINVAL).
    auto result = runOnStackThread(PTHREAD_STACK_MIN - 1, []() -> base::Result<int> { return 1; });
    ASSERT_FALSE(result);
    EXPECT_NE(result.failure().message.find("unable to create thread with"), std::string::npos);
    EXPECT_NE(result.failure().message.find("(os error 22)"), std::string::npos) << result.failure().message;
    EXPECT_STREQ(result.failure().where.function_name(),
                 std::source_location::current().function_name()); // reported where it was started
}

} // namespace
} // namespace kistenbote::app
