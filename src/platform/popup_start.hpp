// How a window the page opened comes up. A print document names itself only
// after its load, in which it asks to print, and the print dialog would hold
// its title back while it is up: so the window waits for its document's title
// (or a short while) before it shows, and the print dialog waits for the
// window. The window carries its own title from its first frame, also under
// the print dialog. A window still without a document of its own that goes
// to an outside address (window.open('') and then w.location) opened only to
// go there: it closes.
#pragma once

namespace kistenbote::platform {

class PopupStart {
public:
    struct Steps {
        bool show = false;  // map the window, with its title, and give it the keyboard
        bool print = false; // run the print dialog over it
        bool close = false;

        friend bool operator==(const Steps&, const Steps&) = default;
    };

    // The document's title changed; named: it is not empty.
    Steps titled(bool named);
    // The wait for a title is over.
    Steps waited();
    // The document asked to print.
    Steps printAsked();
    // The window's view goes to an outside address (which never shows in it).
    Steps leftForOutside();

private:
    Steps show();

    bool shown_ = false;
    bool named_ = false;
    bool printPending_ = false;
};

} // namespace kistenbote::platform
