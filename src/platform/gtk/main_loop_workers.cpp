// MainLoopWorkers: a queue, its threads, and one idle source per batch of results.
#include "platform/gtk/main_loop_workers.hpp"

#include <exception>
#include <string>
#include <system_error>

namespace kistenbote::platform::gtk {

MainLoopWorkers::MainLoopWorkers(GMainContext* mainContext) : mainContext_(g_main_context_ref(mainContext)) {}

base::Result<std::unique_ptr<MainLoopWorkers>> MainLoopWorkers::start(GMainContext* mainContext, unsigned threads)
{
    std::unique_ptr<MainLoopWorkers> workers(new MainLoopWorkers(mainContext));
    try {
        for (unsigned i = 0; i < (threads == 0 ? 1 : threads); ++i)
            workers->threads_.emplace_back([w = workers.get()] { w->workLoop(); });
    } catch (const std::exception& e) {
        return base::fail(std::string("cannot start the request workers: ") + e.what()); // closes those started
    }
    return workers;
}

MainLoopWorkers::~MainLoopWorkers()
{
    close();
    g_main_context_unref(mainContext_);
}

std::unique_ptr<WorkerTask> MainLoopWorkers::submit(std::unique_ptr<WorkerTask> task) noexcept
{
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return task;
        try {
            queued_.push_back(std::move(task));
        } catch (...) {
            return task; // push_back leaves it untouched when the node cannot be made
        }
    }
    wake_.notify_one();
    return nullptr;
}

void MainLoopWorkers::workLoop() noexcept
{
    for (;;) {
        TaskList running; // list nodes move by splicing: nothing below allocates
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closed_ || !queued_.empty(); });
            if (closed_)
                return;
            running.splice(running.end(), queued_, queued_.begin());
        }
        running.front()->run();

        std::lock_guard lock(mutex_);
        done_.splice(done_.end(), running); // also after close: close() destroys it on the main thread
        if (!closed_ && !resultSource_) {
            // Attached explicitly to the main context: the results are finished
            // there even when no loop runs right now, never on this thread.
            resultSource_ = g_idle_source_new();
            g_source_set_callback(resultSource_, &MainLoopWorkers::onResults, this, nullptr);
            g_source_attach(resultSource_, mainContext_);
        }
    }
}

gboolean MainLoopWorkers::onResults(gpointer self) noexcept
{
    auto* workers = static_cast<MainLoopWorkers*>(self);
    TaskList batch;
    {
        std::lock_guard lock(workers->mutex_);
        batch.splice(batch.end(), workers->done_);
        g_source_unref(workers->resultSource_); // the context drops its own when this returns
        workers->resultSource_ = nullptr;
    }
    for (auto& task : batch)
        task->finish();
    return G_SOURCE_REMOVE;
}

void MainLoopWorkers::close() noexcept
{
    TaskList dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.splice(dropped.end(), queued_);
    }
    wake_.notify_all();
    dropped.clear();
    for (auto& thread : threads_) {
        try {
            if (thread.joinable())
                thread.join();
        } catch (const std::system_error&) {
            thread.detach(); // joining itself: cannot happen from the main thread
        }
    }
    threads_.clear();

    std::lock_guard lock(mutex_);
    dropped.splice(dropped.end(), done_);
    if (resultSource_) {
        g_source_destroy(resultSource_);
        g_source_unref(resultSource_);
        resultSource_ = nullptr;
    }
    dropped.clear();
}

bool MainLoopWorkers::closed() const noexcept
{
    std::lock_guard lock(mutex_);
    return closed_;
}

} // namespace kistenbote::platform::gtk
