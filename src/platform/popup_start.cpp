// When a page's window shows, prints and closes.
#include "platform/popup_start.hpp"

namespace kistenbote::platform {

PopupStart::Steps PopupStart::show()
{
    if (shown_)
        return {};
    shown_ = true;
    Steps steps{.show = true, .print = printPending_};
    printPending_ = false;
    return steps;
}

PopupStart::Steps PopupStart::titled(bool named)
{
    named_ = named_ || named; // once named, it has a document of its own
    return named ? show() : Steps{};
}

PopupStart::Steps PopupStart::waited() { return show(); }

PopupStart::Steps PopupStart::printAsked()
{
    if (shown_)
        return {.print = true};
    printPending_ = true;
    return {};
}

PopupStart::Steps PopupStart::leftForOutside() { return named_ ? Steps{} : Steps{.close = true}; }

} // namespace kistenbote::platform
