// One outside address per user gesture.
#include "platform/user_gestures.hpp"

namespace kistenbote::platform {

void UserGestures::buttonDown()
{
    // Clearing the held key makes that key's next press count as a new gesture.
    heldKey_.reset();
    open_ = true;
}

void UserGestures::keyDown(unsigned key)
{
    // A repeat of the held key opens nothing.
    if (heldKey_ == key)
        return; // auto-repeat
    heldKey_ = key;
    open_ = true;
}

void UserGestures::keyUp(unsigned key)
{
    if (heldKey_ == key)
        heldKey_.reset();
}

void UserGestures::focusLost() { heldKey_.reset(); }

bool UserGestures::takeOne()
{
    // Consumes the gesture: a second call returns false until the next one.
    const bool open = open_;
    open_ = false;
    return open;
}

} // namespace kistenbote::platform
