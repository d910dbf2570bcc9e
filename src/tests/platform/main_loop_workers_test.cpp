// The hand-back of worker results to the main loop: where each finish runs,
// that shutdown drops queued work and late results, and that a task is always
// destroyed on the main thread (it holds toolkit references in the program).
#include "platform/gtk/main_loop_workers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace kistenbote::platform::gtk {
namespace {

// What happened to the tasks of one test, and on which threads.
struct Log {
    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> runs{0};
    std::atomic<int> finishes{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> finishesOffMain{0};
    std::atomic<int> destroyedOffMain{0};
    std::atomic<int> finishedTwice{0};
    std::atomic<bool> closed{false};
    std::atomic<int> finishesAfterClose{0};

    // Tasks with gated = true wait in run() until the gate opens.
    std::mutex mutex;
    std::condition_variable changed;
    bool gateOpen = false;
    int gatedRunning = 0;

    void openGate()
    {
        {
            std::lock_guard lock(mutex);
            gateOpen = true;
        }
        changed.notify_all();
    }
};

class RecordingTask final : public WorkerTask {
public:
    RecordingTask(Log& log, bool gated = false) : log_(log), gated_(gated) {}
    ~RecordingTask() override
    {
        ++log_.destroyed;
        if (std::this_thread::get_id() != log_.mainThread)
            ++log_.destroyedOffMain;
    }
    void run() noexcept override
    {
        ++log_.runs;
        if (gated_) {
            std::unique_lock lock(log_.mutex);
            ++log_.gatedRunning;
            log_.changed.notify_all();
            log_.changed.wait(lock, [this] { return log_.gateOpen; });
        }
    }
    void finish() noexcept override
    {
        if (finished_)
            ++log_.finishedTwice;
        finished_ = true;
        ++log_.finishes;
        if (std::this_thread::get_id() != log_.mainThread)
            ++log_.finishesOffMain;
        if (log_.closed)
            ++log_.finishesAfterClose;
    }

private:
    Log& log_;
    bool gated_;
    bool finished_ = false;
};

// The process's default context, as in the program: a worker is no owner of it
// but could acquire it whenever the main thread is between iterations.
struct Context {
    GMainContext* context = g_main_context_ref(g_main_context_default());
    ~Context() { g_main_context_unref(context); }
    // Runs the context until probe() holds.
    template <class Probe>
    void iterateUntil(Probe probe)
    {
        while (!probe())
            g_main_context_iteration(context, TRUE);
    }
};

std::unique_ptr<MainLoopWorkers> startWorkers(GMainContext* context, unsigned threads)
{
    auto workers = MainLoopWorkers::start(context, threads);
    EXPECT_TRUE(workers) << (workers ? "" : workers.failure().message);
    return workers ? std::move(workers).value() : nullptr;
}

// The main thread is between iterations while the workers finish, the way a
// program is once its loop has returned: nothing may then run on a worker.
TEST(MainLoopWorkers, FinishesOnTheMainThreadAlsoWhileTheLoopIsIdle)
{
    Log log;
    Context main;
    auto workers = startWorkers(main.context, 4);
    ASSERT_TRUE(workers);
    constexpr int Tasks = 200;
    for (int i = 0; i < Tasks; ++i)
        ASSERT_EQ(workers->submit(std::make_unique<RecordingTask>(log)), nullptr);
    while (log.runs < Tasks)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    main.iterateUntil([&] { return log.finishes == Tasks; });

    EXPECT_EQ(log.finishesOffMain, 0);
    EXPECT_EQ(log.finishedTwice, 0);
    EXPECT_EQ(log.destroyed, Tasks);
    EXPECT_EQ(log.destroyedOffMain, 0);
}

TEST(MainLoopWorkers, CloseDropsQueuedWorkAndResultsThatComeBackLate)
{
    Log log;
    Context main;
    auto workers = startWorkers(main.context, 2);
    ASSERT_TRUE(workers);
    // Both workers busy, a hundred tasks queued behind them.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(workers->submit(std::make_unique<RecordingTask>(log, true)), nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(workers->submit(std::make_unique<RecordingTask>(log)), nullptr);
    {
        std::unique_lock lock(log.mutex);
        log.changed.wait(lock, [&] { return log.gatedRunning == 2; });
    }
    // The running tasks end only once close() has begun.
    std::thread release([&] {
        while (!workers->closed())
            std::this_thread::yield();
        log.openGate();
    });
    workers->close();
    log.closed = true;
    release.join();
    while (g_main_context_pending(main.context))
        g_main_context_iteration(main.context, FALSE);

    EXPECT_EQ(log.runs, 2) << "queued work was worked through at shutdown";
    EXPECT_EQ(log.finishes, 0) << "a result came back after shutdown";
    EXPECT_EQ(log.destroyed, 102);
    EXPECT_EQ(log.destroyedOffMain, 0);
}

TEST(MainLoopWorkers, HandsWorkBackUnrunOnceClosed)
{
    Log log;
    Context main;
    auto workers = startWorkers(main.context, 1);
    ASSERT_TRUE(workers);
    workers->close();
    auto refused = workers->submit(std::make_unique<RecordingTask>(log));
    EXPECT_NE(refused, nullptr);
    refused.reset();
    EXPECT_EQ(log.runs, 0);
    EXPECT_EQ(log.destroyed, 1);
}

// Closing at any moment of a flood, many times: every task is destroyed once,
// on the main thread, and no finish runs off it or after the close.
TEST(MainLoopWorkers, CloseDuringAFloodOfWork)
{
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        Log log;
        Context main;
        auto workers = startWorkers(main.context, 1 + round % 8);
        ASSERT_TRUE(workers);
        const int tasks = 500;
        const int closeAfter = std::uniform_int_distribution<int>(0, tasks)(random);
        int submitted = 0;
        for (; submitted < tasks; ++submitted) {
            if (submitted == closeAfter)
                break;
            ASSERT_EQ(workers->submit(std::make_unique<RecordingTask>(log)), nullptr);
            if (submitted % 16 == 0)
                g_main_context_iteration(main.context, FALSE);
        }
        workers->close();
        log.closed = true;
        while (g_main_context_pending(main.context))
            g_main_context_iteration(main.context, FALSE);
        workers.reset();

        EXPECT_EQ(log.destroyed, submitted) << "round " << round;
        EXPECT_EQ(log.destroyedOffMain, 0) << "round " << round;
        EXPECT_EQ(log.finishesOffMain, 0) << "round " << round;
        EXPECT_EQ(log.finishesAfterClose, 0) << "round " << round;
        EXPECT_EQ(log.finishedTwice, 0) << "round " << round;
    }
}

} // namespace
} // namespace kistenbote::platform::gtk
