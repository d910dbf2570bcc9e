// Addresses outside the app go to the user's own programs (mail, browser):
// the window never shows them. A hand-off that fails is said in a message.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace kistenbote::platform::gtk {

// Starts the system's handler for address's scheme without waiting for it;
// when there is none or it cannot start, a message over parent (if it is still
// open then) names the address; one such message shows at a time. Which
// addresses may leave is the caller's decision.
void openOutside(GtkWindow* parent, const std::string& address) noexcept;

} // namespace kistenbote::platform::gtk
