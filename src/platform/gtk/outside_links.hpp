// Addresses outside the app go to the user's own programs (mail, browser):
// the window never shows them. A hand-off that fails is said in a message.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace kistenbote::platform::gtk {

// Opens address with the system's handler for its scheme; when there is none
// or it cannot start, shows a message over parent naming the address.
void openOutside(GtkWindow* parent, const std::string& address) noexcept;

} // namespace kistenbote::platform::gtk
