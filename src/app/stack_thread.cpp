// pthread side of runOnStackThread.
#include "app/stack_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace kistenbote::app::detail {
namespace {

// 8388608 bytes gives "8MiB", while 1000 gives "1000 bytes".
std::string describeSize(std::size_t bytes)
{
    constexpr std::size_t MiB = 1024 * 1024;
    return bytes % MiB == 0 ? std::to_string(bytes / MiB) + "MiB" : std::to_string(bytes) + " bytes";
}

// pthread functions return their error code instead of setting errno, so the caller passes the
// code in.
std::string osError(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

// Packs the entry function and its argument so that pthread's single void* start argument can
// carry both.
struct Trampoline {
    ThreadEntry entry;
    void* state;
};

// Owns a pthread_attr_t and destroys it only if pthread_attr_init succeeded.
class ThreadAttributes {
public:
    ThreadAttributes() { error_ = pthread_attr_init(&attr_); }
    ~ThreadAttributes()
    {
        if (error_ == 0)
            pthread_attr_destroy(&attr_);
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    int initError() const { return error_; }
    pthread_attr_t* get() { return &attr_; }

private:
    pthread_attr_t attr_{};
    int error_ = 0;
};

} // namespace

// Every failure carries the caller's `where` instead of a location in this file. The result of
// `entry` travels back only through `state`.
base::Result<void> runJoined(std::size_t stackBytes, ThreadEntry entry, void* state, std::source_location where)
{
    const auto cannotCreate = [&](int code) {
        return base::Failure{"unable to create thread with " + describeSize(stackBytes) + " stack: " + osError(code),
                             where};
    };

    ThreadAttributes attributes;
    if (attributes.initError() != 0)
        return cannotCreate(attributes.initError());
    if (const int rc = pthread_attr_setstacksize(attributes.get(), stackBytes); rc != 0)
        return cannotCreate(rc);

    // The trampoline lives in this frame, which stays alive until pthread_join returns, so the
    // pointer given to the thread outlives the thread's run.
    Trampoline trampoline{entry, state};
    pthread_t thread{};
    // A lambda without captures converts to the plain function pointer that pthread_create needs.
    // Because `entry` is noexcept, no exception leaves the thread.
    const auto start = [](void* raw) -> void* {
        const auto& t = *static_cast<Trampoline*>(raw);
        t.entry(t.state);
        return nullptr;
    };
    if (const int rc = pthread_create(&thread, attributes.get(), start, &trampoline); rc != 0)
        return cannotCreate(rc);
    // Joining here makes the call synchronous: the thread has finished, and has written into
    // `state`, before this function returns.
    if (const int rc = pthread_join(thread, nullptr); rc != 0)
        return base::Failure{"waiting for the context-creation thread failed: " + osError(rc), where};
    return {};
}

} // namespace kistenbote::app::detail
