// One outside address per user gesture.
#include "platform/user_gestures.hpp"

namespace kistenbote::platform {

void UserGestures::begin(Moment at)
{
    open_ = true;
    last_ = at;
}

void UserGestures::extend(Moment at)
{
    if (open_ && at > last_)
        last_ = at;
}

void UserGestures::buttonDown(Moment at)
{
    heldKey_.reset();
    begin(at);
}

void UserGestures::buttonUp(Moment at) { extend(at); }

void UserGestures::keyDown(unsigned key, Moment at)
{
    if (heldKey_ == key) {
        extend(at); // auto-repeat
        return;
    }
    heldKey_ = key;
    begin(at);
}

void UserGestures::keyUp(unsigned key, Moment at)
{
    if (heldKey_ == key)
        heldKey_.reset();
    extend(at);
}

void UserGestures::focusLost() { heldKey_.reset(); }

bool UserGestures::takeOne(Moment at)
{
    if (!open_)
        return false;
    open_ = false;
    return at >= last_ && at - last_ <= Reach;
}

} // namespace kistenbote::platform
