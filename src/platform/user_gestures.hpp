// The user's gestures as the host sees them: a pointer button, a touch or a
// key that went down on one of the views. The web view's own gesture flag says
// whether a navigation comes from the user's input, and it holds however long
// the page's handler takes; but it covers every call a page makes meanwhile
// (timers and fetches for about a second after the event, any number of
// window.open), so it alone cannot say how many addresses one click asked for:
// each gesture seen here lets one outside address leave. A gesture waits for
// its address as long as the page takes, since a slow page answers late, until
// the next gesture takes its place.
#pragma once

#include <optional>

namespace kistenbote::platform {

class UserGestures {
public:
    void buttonDown(); // a pointer button or a touch
    // key: the key's hardware code. A held key's repeats start no gesture.
    void keyDown(unsigned key);
    void keyUp(unsigned key);
    // The view lost the keyboard: a release may go elsewhere.
    void focusLost();

    // True once per gesture: false when none is open or its address has left.
    bool takeOne();

private:
    bool open_ = false;
    std::optional<unsigned> heldKey_;
};

} // namespace kistenbote::platform
