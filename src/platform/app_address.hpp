// Which addresses the web view may follow itself: the app's own origin and
// the page's own documents (blank popups, blob downloads). Of the rest, only
// web and mail addresses the user asked for go to the user's other programs.
#pragma once

#include "platform/user_gestures.hpp"

#include <string>
#include <string_view>

namespace kistenbote::platform {

// "scheme://host[:port]" of an absolute URL; empty when it has no host part.
std::string originOf(std::string_view url);

// True for an address under origin, for about: documents, and for blob: and
// data: URLs the page made itself. origin is as originOf gives it.
bool staysInApp(std::string_view address, std::string_view origin);

// What becomes of an address outside the app.
enum class OutsideAddress {
    HandOver,       // to the desktop's handler for its scheme
    SchemeRefused,  // not http, https or mailto: files, shares, other programs' schemes
    NotAUserAction, // the page went there on its own, without a click or key
    GestureSpent,   // the click or key allowed one address already
};

// userAction: the navigation came from the user's click or key press.
OutsideAddress judgeOutsideAddress(std::string_view address, bool userAction);

// As above, where the page's word that the user asked (pageSaysUser: the web
// view's gesture flag) must also meet a gesture the host saw, which it uses up.
OutsideAddress judgeOutsideAddress(std::string_view address, bool pageSaysUser, UserGestures& gestures);

} // namespace kistenbote::platform
