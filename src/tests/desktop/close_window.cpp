// kistenbote-close-window: test helper for the desktop tests. Finds the
// top-level X11 window with a given title and either describes it (title,
// position, size, minimum size, icon size as one JSON line) or closes it the
// way a window manager's close button does (WM_DELETE_WINDOW).
//   kistenbote-close-window describe|close|screenshot <title|file> [timeout seconds]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdk.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

struct DisplayClose {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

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
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
}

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
    const bool hasMin = hints.flags & PMinSize;
    std::printf("{\"title\":\"%s\",\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d,\"minWidth\":%d,\"minHeight\":%d,"
                "\"screenWidth\":%d,\"screenHeight\":%d,\"iconWidth\":%ld}\n",
                utf8Title(display, window).value_or("").c_str(), x, y, attributes.width, attributes.height,
                hasMin ? hints.min_width : 0, hasMin ? hints.min_height : 0,
                DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)),
                iconWidth(display, window));
    return 0;
}

int close(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return 0;
}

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
    if (event->error_code != BadWindow)
        std::fprintf(stderr, "X error %d\n", event->error_code);
    return 0;
}

int main(int argc, char** argv)
{
    XSetErrorHandler(ignoreVanishedWindows);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s describe|close|screenshot <title|file> [timeout seconds]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "screenshot")
        return screenshot(argv[2]);

    std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(argc > 3 ? std::atoi(argv[3]) : 30);
    Window window = 0;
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
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
