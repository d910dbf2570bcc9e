// Worker threads whose results go back to one GLib main context. Toolkit
// objects may only be touched on the main loop, so a task's result is finished
// there, and the task itself (which may hold toolkit references) is destroyed
// there too. At shutdown queued work is dropped, not worked through, and a
// result that comes back late is dropped without being finished.
#pragma once

#include "base/result.hpp"

#include <glib.h>

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kistenbote::platform::gtk {

class WorkerTask {
public:
    virtual ~WorkerTask() = default;    // on the main context's thread
    virtual void run() noexcept = 0;    // on a worker thread: no toolkit object here
    virtual void finish() noexcept = 0; // on the main context, at most once, never after close()
};

class MainLoopWorkers {
public:
    // Starts `threads` workers (at least one) handing their results to mainContext.
    static base::Result<std::unique_ptr<MainLoopWorkers>> start(GMainContext* mainContext, unsigned threads);
    ~MainLoopWorkers(); // closes
    MainLoopWorkers(const MainLoopWorkers&) = delete;
    MainLoopWorkers& operator=(const MainLoopWorkers&) = delete;

    // Queues the task. Once closed (or out of memory) the task is handed back
    // unrun, so the caller can answer it at once.
    std::unique_ptr<WorkerTask> submit(std::unique_ptr<WorkerTask> task) noexcept;

    // On the main context's thread, not from inside a finish(). Drops queued
    // tasks, waits for the running ones and drops their results; no finish()
    // runs afterwards.
    void close() noexcept;
    bool closed() const noexcept;

private:
    using TaskList = std::list<std::unique_ptr<WorkerTask>>;
    explicit MainLoopWorkers(GMainContext* mainContext);
    void workLoop() noexcept;
    static gboolean onResults(gpointer self) noexcept;

    GMainContext* mainContext_; // one reference of our own
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    TaskList queued_;
    TaskList done_;                   // worked, waiting for the main context
    GSource* resultSource_ = nullptr; // attached while done_ waits; our own reference
    bool closed_ = false;
    std::vector<std::thread> threads_;
};

} // namespace kistenbote::platform::gtk
