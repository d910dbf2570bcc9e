// The user's gestures as the host sees them: a pointer button, a touch or a
// key that went down on one of the views. The web view's own gesture flag
// lasts about a second and covers every call a page makes meanwhile (timers,
// fetches, any number of window.open), so it alone cannot say how many
// addresses one click asked for: each gesture seen here lets one outside
// address leave, and only shortly after it.
#pragma once

#include <chrono>
#include <optional>

namespace kistenbote::platform {

using Moment = std::chrono::microseconds; // on a monotonic clock

class UserGestures {
public:
    // How long after the gesture's last input (the release of its button or
    // key, which is when a click fires) its one address may still leave.
    static constexpr std::chrono::milliseconds Reach{500};

    void buttonDown(Moment at); // a pointer button or a touch
    void buttonUp(Moment at);
    // key: the key's hardware code. A held key's repeats start no gesture.
    void keyDown(unsigned key, Moment at);
    void keyUp(unsigned key, Moment at);
    // The view lost the keyboard: a release may go elsewhere.
    void focusLost();

    // True once per gesture, within Reach of its last input; false when no
    // gesture is open, its address has left, or it is too old.
    bool takeOne(Moment at);

private:
    void begin(Moment at);
    void extend(Moment at);

    bool open_ = false;
    Moment last_{};
    std::optional<unsigned> heldKey_;
};

} // namespace kistenbote::platform
