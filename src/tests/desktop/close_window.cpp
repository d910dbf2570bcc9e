// kistenbote-close-window: test helper for the desktop tests. Finds the
// top-level X11 window with a given title and either describes it (title,
// position, size, minimum size, icon size as one JSON line) or closes it the
// way a window manager's close button does (WM_DELETE_WINDOW). Also counts the
// windows of a title, moves the input focus away, waits for a window to hold
// it, and reads one pixel of the screen.
//   kistenbote-close-window describe|close|focused <title> [timeout seconds]
//   kistenbote-close-window count <title> | unfocus - | pixel <x>,<y> | screenshot <file>
//   kistenbote-close-window samples <title> <seconds> [<r>,<g>,<b>]: from the moment
//     the window shows, the colours near its lower right corner, one line per
//     change, until the seconds are over or the given colour shows
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdk.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

// Lets unique_ptr close the display connection on every return path out of main.
struct DisplayClose {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// The length argument of 1024 counts 32-bit units, so at most 4096 bytes of the title are fetched.
// A window without the property gives nullopt.
std::optional<std::string> utf8Title(Display* display, Window window)
{
    Atom type{};
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) !=
            Success ||
        !data)
        return std::nullopt;
    // For an 8-bit UTF8_STRING property, count is the byte length. The copy is made before XFree
    // releases the data.
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
}

// Counts only the root window's direct children that are viewable and whose title matches exactly.
int countWindows(Display* display, const std::string& title)
{
    Window root = DefaultRootWindow(display), parent{}, *children = nullptr;
    unsigned int count = 0;
    int found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
                utf8Title(display, children[i]) == title)
                ++found;
        }
        XFree(children);
    }
    return found;
}

// The window holding the input focus is `window` or lies inside it.
bool holdsFocus(Display* display, Window window)
{
    Window focus{};
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // Walks up the parent chain from the focus window. None (0), PointerRoot or the root window
    // ends the walk with false.
    while (focus != 0 && focus != PointerRoot && focus != DefaultRootWindow(display)) {
        if (focus == window)
            return true;
        Window root{}, parent{}, *children = nullptr;
        unsigned int count = 0;
        // If the focus window vanished, XQueryTree fails and the result is false, so the caller
        // simply polls again.
        if (!XQueryTree(display, focus, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        focus = parent;
    }
    return false;
}

// Each channel is found by shifting its mask down to its lowest set bit. For example, red_mask
// 0xff0000 gives a shift of 16, so the pixel value 0x123456 yields red 0x12, which is 18.
std::optional<std::array<int, 3>> colourAt(Display* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    const unsigned long value = XGetPixel(image, 0, 0);
    const auto channel = [value](unsigned long mask) {
        int shift = 0;
        // A zero mask leaves the shift at 0, and the channel comes out as 0.
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<int>((value >> shift) & mask);
    };
    std::array<int, 3> colour{channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
    XDestroyImage(image);
    return colour;
}

// Every 10 ms, reads the pixel 24 pixels in from the window's lower right corner and prints a line
// only when its colour changes. Returns 1 once the window cannot be queried, and 0 otherwise,
// whether or not `until` showed.
int samples(Display* display, Window window, int seconds, std::optional<std::array<int, 3>> until)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::optional<std::array<int, 3>> last;
    while (std::chrono::steady_clock::now() < end) {
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        Window child{};
        // The position is translated to root coordinates on every pass, so the sample follows a
        // window that moves or resizes.
        if (!XGetWindowAttributes(display, window, &attributes) ||
            !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
            return 1;
        const auto colour = colourAt(display, x + attributes.width - 24, y + attributes.height - 24);
        // On the first pass `last` is empty, so the first colour that can be read is always
        // printed.
        if (colour && colour != last) {
            std::printf("%d %d %d\n", (*colour)[0], (*colour)[1], (*colour)[2]);
            // Flushing after each line lets a process reading the pipe see each change as it
            // happens.
            std::fflush(stdout);
            last = colour;
            // An empty `until` never equals a colour, so without one the loop runs for the full
            // time.
            if (colour == until)
                return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// Returns 2 when the argument is not of the form x,y and 1 when the pixel cannot be read. The
// channels are found as in colourAt.
int pixel(Display* display, const char* where)
{
    int x = 0, y = 0;
    if (std::sscanf(where, "%d,%d", &x, &y) != 2)
        return 2;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 1;
    const unsigned long value = XGetPixel(image, 0, 0);
    const auto channel = [value](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<int>((value >> shift) & mask);
    };
    std::printf("%d %d %d\n", channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask));
    XDestroyImage(image);
    return 0;
}

// Returns the first viewable top-level window with exactly this title, or 0. main treats 0 as "not
// shown yet" and polls again.
Window findWindow(Display* display, const std::string& title)
{
    Window root = DefaultRootWindow(display), parent{}, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
                utf8Title(display, children[i]) == title)
                found = children[i];
        }
        XFree(children);
    }
    return found;
}

// Fetches only the first two CARDINALs of _NET_WM_ICON, the width and height of its first image.
// Xlib hands 32-bit format data back as an array of long, hence the cast. Returns 0 when there is
// no icon.
long iconWidth(Display* display, Window window)
{
    Atom type{};
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(display, window, netWmIcon, 0, 2, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success ||
        !data)
        return 0;
    const long width = count >= 1 ? reinterpret_cast<long*>(data)[0] : 0;
    XFree(data);
    return width;
}

// x and y are the window's own origin translated to root coordinates. The minimum size prints as 0
// when the window sets no PMinSize hint.
int describe(Display* display, Window window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child{};
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(display, window, &hints, &supplied);
    // If XGetWMNormalHints fails, the hints stay zeroed, so PMinSize is unset and both minimums
    // print as 0.
    const bool hasMin = hints.flags & PMinSize;
    std::printf("{\"title\":\"%s\",\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d,\"minWidth\":%d,\"minHeight\":%d,"
                "\"screenWidth\":%d,\"screenHeight\":%d,\"iconWidth\":%ld}\n",
                utf8Title(display, window).value_or("").c_str(), x, y, attributes.width, attributes.height,
                hasMin ? hints.min_width : 0, hasMin ? hints.min_height : 0,
                DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)),
                iconWidth(display, window));
    return 0;
}

// Sends a WM_PROTOCOLS message with WM_DELETE_WINDOW in data.l[0]. The receiving program decides
// for itself whether to close. Returns 0 as soon as the request is flushed, without waiting for
// the window to go.
int close(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return 0;
}

// Uses GDK's own display connection, so it needs no Xlib display. Writes the whole root window as
// a PNG, or returns 1 with a message on standard error.
int screenshot(const char* file)
{
    gdk_init(nullptr, nullptr);
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    GError* error = nullptr;
    const bool saved = shot && gdk_pixbuf_save(shot, file, "png", &error, nullptr);
    if (!saved)
        std::fprintf(stderr, "screenshot failed: %s\n", error ? error->message : "no picture");
    if (shot)
        g_object_unref(shot);
    return saved ? 0 : 1;
}

} // namespace

// A window may vanish between listing and asking for its attributes (GTK makes
// and drops helper windows while a program starts): that is no error here.
int ignoreVanishedWindows(Display*, XErrorEvent* event)
{
    // Every error returns 0, whereas Xlib's default handler would end the program. The failing
    // call then reports its own failure, for example XGetWindowAttributes returning 0, and the
    // callers check for that.
    if (event->error_code != BadWindow)
        std::fprintf(stderr, "X error %d\n", event->error_code);
    return 0;
}

int main(int argc, char** argv)
{
    // Installed before any X request, so an X error never ends the tool.
    XSetErrorHandler(ignoreVanishedWindows);
    // Every mode needs an argument, which is why "unfocus" is given as "unfocus -".
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s describe|close|focused|count|unfocus|pixel|screenshot <argument> [timeout]\n",
                     argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    // Handled before XOpenDisplay because screenshot opens its own connection through GDK.
    if (mode == "screenshot")
        return screenshot(argv[2]);

    std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    if (mode == "count") {
        std::printf("%d\n", countWindows(display.get(), argv[2]));
        return 0;
    }
    if (mode == "unfocus") {
        // Gives the focus to the pointer root, so a later "focused" check can see a window take
        // it.
        XSetInputFocus(display.get(), PointerRoot, RevertToPointerRoot, CurrentTime);
        // XSync waits until the server has handled the request before the tool exits.
        XSync(display.get(), False);
        return 0;
    }
    if (mode == "pixel")
        return pixel(display.get(), argv[2]);
    // For samples, argv[3] is the sampling time, so the wait for the window stays 30 s. Other
    // modes take argv[3] as their timeout. For example, "describe Kistenbote 5" waits up to 5 s,
    // and a non-numeric value gives 0, which allows a single search.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::seconds(argc > 3 && mode != "samples" ? std::atoi(argv[3]) : 30);
    Window window = 0;
    // Polls every 100 ms because the window may not be mapped or titled yet when the tool starts.
    while (!(window = findWindow(display.get(), argv[2]))) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "no window titled \"%s\"\n", argv[2]);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (mode == "describe")
        return describe(display.get(), window);
    if (mode == "close")
        return close(display.get(), window);
    if (mode == "samples") {
        std::optional<std::array<int, 3>> until;
        std::array<int, 3> colour{};
        // A stop colour is used only if all three numbers parse; otherwise sampling runs for the
        // full time.
        if (argc > 4 && std::sscanf(argv[4], "%d,%d,%d", &colour[0], &colour[1], &colour[2]) == 3)
            until = colour;
        // Samples for 10 seconds when no time is given.
        return samples(display.get(), window, argc > 3 ? std::atoi(argv[3]) : 10, until);
    }
    if (mode == "focused") {
        // Uses the same deadline as the window search, so finding the window and waiting for focus
        // share one timeout.
        while (!holdsFocus(display.get(), window)) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "the window titled \"%s\" does not hold the focus\n", argv[2]);
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }
    // An unknown mode is reported only after the window has been found, so a misspelt mode still
    // waits for the title.
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
