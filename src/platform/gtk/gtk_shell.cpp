// The WebKitGTK shell: one running instance per user session and per profile,
// one web context with a persistent profile, the app scheme on a SchemeServer,
// the main window, the page's own popups, the outside addresses the user asked
// for handed to the desktop, and recovery from a lost web process.
#include "platform/app_address.hpp"
#include "platform/gtk/download_bar.hpp"
#include "platform/gtk/downloads.hpp"
#include "platform/gtk/file_chooser.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/outside_links.hpp"
#include "platform/gtk/permission_prompt.hpp"
#include "platform/gtk/scheme_server.hpp"
#include "platform/gtk/script_dialogs.hpp"
#include "platform/gtk/theme_keeper.hpp"
#include "platform/gtk/window_setup.hpp"
#include "platform/gtk/window_theme.hpp"
#include "platform/page_theme.hpp"
#include "platform/popup_start.hpp"
#include "platform/profile_folder.hpp"
#include "platform/shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace kistenbote::platform {
namespace gtk {
namespace {

#if defined(KISTENBOTE_ALLOW_AUTOMATION)
// Test flavour only: WebDriver may drive the views. Never defined for the product.
constexpr bool AutomationAllowed = true;
#else
constexpr bool AutomationAllowed = false;
#endif

#if GLIB_CHECK_VERSION(2, 74, 0)
constexpr GApplicationFlags UniqueFlags = G_APPLICATION_DEFAULT_FLAGS;
#else
constexpr GApplicationFlags UniqueFlags = G_APPLICATION_FLAGS_NONE;
#endif

// A web process that dies again this soon after the automatic reload is not
// reloaded again: the user is told instead.
constexpr gint64 RecoveryWindowMicroseconds = 15 * G_USEC_PER_SEC;
constexpr const char* RecoveredAtKey = "kistenbote-recovered-at";

// How long the page keeps a theme before the theme file is written.
constexpr std::chrono::milliseconds ThemeQuietTime{500};

// How long a window the page opened waits for its document's title before it
// shows without one. A print document names itself right after its load.
constexpr guint PopupTitleWaitMilliseconds = 2000;

std::optional<std::string> environmentValue(std::string_view name)
{
    if (name == "HOME")
        return g_get_home_dir(); // GLib falls back to the password database
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Another process of the program owns the identifier on the session bus:
// this start only asks it to show its window.
class RunningInstance final : public Shell {
public:
    explicit RunningInstance(GObjectPtr<GApplication> application) : application_(std::move(application)) {}

    base::Result<void> run(SetupHook) override
    {
        g_application_activate(application_.get());
        if (GDBusConnection* bus = g_application_get_dbus_connection(application_.get()))
            g_dbus_connection_flush_sync(bus, nullptr, nullptr); // the call must leave before we exit
        return {};
    }
    base::Result<void> openWindow(const WindowSpec&) override { return {}; }

private:
    GObjectPtr<GApplication> application_;
};

// Another process holds the profile and no session bus reaches it: this start
// says so and ends without opening the profile.
class ProfileInUse final : public Shell {
public:
    explicit ProfileInUse(std::string productName) : productName_(std::move(productName)) {}

    base::Result<void> run(SetupHook) override
    {
        GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                                   "%s läuft bereits.", productName_.c_str());
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                                 "Das offene Fenster arbeitet schon mit deinen Daten.");
        gtk_window_set_title(GTK_WINDOW(dialog), productName_.c_str());
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
        return {};
    }
    base::Result<void> openWindow(const WindowSpec&) override { return {}; }

private:
    std::string productName_;
};

class GtkShell final : public Shell {
public:
    static base::Result<std::unique_ptr<Shell>> build(ShellOptions options);
    ~GtkShell() override;

    base::Result<void> run(SetupHook setup) override;
    base::Result<void> openWindow(const WindowSpec& spec) override;

private:
    explicit GtkShell(ShellOptions options) : options_(std::move(options)) {}

    WebKitWebView* newWebView(WebKitWebView* related);
    WebKitWebView* newTopLevelView(GtkWidget* window); // fills window; dark until the page paints
    GtkWidget* newTopLevel(const base::WindowSettings& settings, std::optional<std::pair<int, int>> size);
    void presentMainWindow() noexcept;
    void giveKeyboardBack(GtkWidget* closing) noexcept;
    void recover(WebKitWebView* view) noexcept;
    void showRecoveryFailed(WebKitWebView* view);

    void keepPageTheme(PageTheme theme) noexcept;
    void sendOutside(WebKitWebView* view, WebKitNavigationAction* action, const std::string& address);

    // A window the page opened (a print document), from its view's creation on.
    struct Popup {
        GtkShell* shell = nullptr;
        WebKitWebView* view = nullptr;
        GtkWidget* window = nullptr; // made at ready-to-show; GTK owns it
        PopupStart start;
        GObjectPtr<WebKitPrintOperation> print; // asked for, waiting for the window to show
        guint titleWait = 0;                    // sources on the main context, removed with the view
        guint printSoon = 0;
    };
    void follow(Popup& popup, PopupStart::Steps steps) noexcept;
    void showPopup(Popup& popup) noexcept;
    void titlePopup(Popup& popup) noexcept;

    static void onActivate(GApplication*, gpointer self) noexcept;
    static void onThemeReported(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) noexcept;
    static GtkWidget* onCreatePopup(WebKitWebView* opener, WebKitNavigationAction*, gpointer self) noexcept;
    static void onPopupReady(WebKitWebView* view, gpointer self) noexcept;
    static gboolean onPopupKey(GtkWidget* window, GdkEventKey* event, gpointer) noexcept;
    static void onPopupTitle(WebKitWebView* view, GParamSpec*, gpointer self) noexcept;
    static gboolean onPopupPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self) noexcept;
    static void onViewClose(WebKitWebView* view, gpointer) noexcept;
    static void onViewGone(GtkWidget* view, gpointer self) noexcept;
    static void onWindowGone(GtkWidget* window, gpointer self) noexcept;
    static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) noexcept;
    static void onRecoveryAnswered(GtkDialog* dialog, gint response, gpointer self) noexcept;
    static gboolean onViewInput(GtkWidget*, GdkEvent* event, gpointer self) noexcept;
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) noexcept;
#if defined(KISTENBOTE_ALLOW_AUTOMATION)
    static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) noexcept;
    static WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer self) noexcept;
    bool mainViewHandedOut_ = false;
#endif

    ShellOptions options_;
    std::optional<ProfileLock> profileLock_; // held from before the profile opens until the shell ends
    GObjectPtr<GApplication> application_;   // holds the identifier on the session bus, when there is one
    std::unique_ptr<SchemeServer> schemeServer_;
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitSettings> settings_;
    GObjectPtr<WebKitUserContentManager> contentManager_; // the main windows' views: their page's theme
    std::filesystem::path themeFile_;                     // the page's last theme, for the next start's first frame
    PageTheme theme_ = PageTheme::Dark;
    std::unique_ptr<ThemeKeeper> themeKeeper_; // writes theme_ to themeFile_ after a quiet time, and at the end
    GMainLoopPtr loop_;
    std::optional<WindowSpec> mainSpec_; // popups take its title and icon
    std::string appOrigin_;              // the main window's start origin: what the views may show
    GtkWidget* mainWindow_ = nullptr;    // owned by GTK; cleared on destroy
    WebKitWebView* mainView_ = nullptr;
    // Every window and view made here, so none outlives the shell with a
    // handler pointing at it. GTK owns them; each leaves the set when destroyed.
    std::set<GtkWidget*> windows_;
    std::set<GtkWidget*> views_;
    // The views the page opened; closed, not reloaded, when their process ends.
    // Map nodes stay put: the popup's timers point at them.
    std::map<GtkWidget*, Popup> popups_;
    std::vector<GtkWidget*> shownPopups_; // their windows, in the order they showed: the newest last
    UserGestures gestures_;               // the user's input on any view: one outside address each
    bool closing_ = false;
};

// Registers the identifier on the session bus. Without a bus (or when the
// name cannot be had) the program runs on its own, as a plain process.
GObjectPtr<GApplication> registerInstance(const std::string& identifier)
{
    if (!g_application_id_is_valid(identifier.c_str()))
        return nullptr;
    auto application = adopt(g_application_new(identifier.c_str(), UniqueFlags));
    GError* raw = nullptr;
    if (!g_application_register(application.get(), nullptr, &raw)) {
        GErrorPtr error(raw);
        g_message("running without the single-instance check: %s", error ? error->message : "unknown reason");
        return nullptr;
    }
    return application;
}

base::Result<std::unique_ptr<Shell>> GtkShell::build(ShellOptions options)
{
    // No command line reaches GTK: arguments change nothing.
    g_set_prgname(options.identifier.c_str());
    g_set_application_name(options.productName.c_str());
    if (!gtk_init_check(nullptr, nullptr))
        return base::fail("cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)");

    // Two processes on one profile would share the database but not the
    // window storage: a second start shows the first one's window instead.
    auto application = registerInstance(options.identifier);
    if (application && g_application_get_is_remote(application.get()))
        return std::unique_ptr<Shell>(new RunningInstance(std::move(application)));

    auto profile = profileFolderFor(options.identifier, environmentValue);
    if (!profile)
        return std::move(profile).failure();
    for (const auto& folder : {profile.value().data, profile.value().cache})
        if (auto created = createPrivateFolder(folder); !created)
            return std::move(created).failure();

    // Without a bus (or beside a start that had none) the lock is what keeps a
    // second process off the database: it is taken before the web view opens it.
    auto lock = lockProfileFolder(profile.value().data);
    if (!lock)
        return std::move(lock).failure();
    if (std::holds_alternative<ProfileHeldElsewhere>(lock.value())) {
        g_message("another process holds the profile %s", profile.value().data.c_str());
        return std::unique_ptr<Shell>(new ProfileInUse(options.productName));
    }
    // A file system without locks costs only the guard, as a missing bus does.
    if (const auto* unavailable = std::get_if<ProfileLockUnavailable>(&lock.value()))
        g_message("running without the profile lock on %s: %s", profile.value().data.c_str(),
                  unavailable->reason.c_str());

    std::unique_ptr<GtkShell> shell(new GtkShell(std::move(options)));
    shell->themeFile_ = profile.value().data / ThemeFileName;
    shell->theme_ = readThemeFile(shell->themeFile_);
    shell->themeKeeper_ = std::make_unique<ThemeKeeper>(
        shell->theme_, ThemeQuietTime, g_main_context_default(), [file = shell->themeFile_](PageTheme theme) {
            auto written = writeThemeFile(file, theme);
            if (!written)
                g_message("the page's theme is not kept for the next start: %s", written.failure().message.c_str());
            return bool(written);
        });
    if (auto* held = std::get_if<ProfileLock>(&lock.value()))
        shell->profileLock_ = std::move(*held);
    shell->application_ = std::move(application);
    if (shell->application_)
        g_signal_connect(shell->application_.get(), "activate", G_CALLBACK(onActivate), shell.get());

    auto manager =
        adopt(webkit_website_data_manager_new("base-data-directory", profile.value().data.c_str(),
                                              "base-cache-directory", profile.value().cache.c_str(), nullptr));
    shell->context_ = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    WebKitWebContext* context = shell->context_.get();

    if (shell->options_.requestHandler) {
        auto server = SchemeServer::start(shell->options_.requestHandler, g_main_context_default());
        if (!server)
            return std::move(server).failure();
        shell->schemeServer_ = std::move(server).value();
        shell->schemeServer_->registerOn(context, shell->options_.appScheme.c_str());
    }
    g_signal_connect(
        context, "download-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) noexcept { followDownload(download); }),
        nullptr);

#if defined(KISTENBOTE_ALLOW_AUTOMATION)
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), shell.get());
#endif

    shell->settings_ = adopt(webkit_settings_new());
    webkit_settings_set_enable_media_stream(shell->settings_.get(), TRUE);
    webkit_settings_set_enable_developer_extras(shell->settings_.get(), FALSE);
    // No back/forward cache: a page it keeps holds its unfinished IndexedDB
    // transactions open while it waits there, and every later read-write
    // transaction on the same stores waits for them, with no end. The app
    // moves between its pages in the document, so the cache buys nothing.
    webkit_settings_set_enable_page_cache(shell->settings_.get(), FALSE);

    shell->contentManager_ = adopt(webkit_user_content_manager_new());
    g_signal_connect(shell->contentManager_.get(),
                     (std::string("script-message-received::") + ThemeMessageHandler).c_str(),
                     G_CALLBACK(onThemeReported), shell.get());

    shell->loop_.reset(g_main_loop_new(g_main_context_default(), FALSE));
    return std::unique_ptr<Shell>(std::move(shell));
}

GtkShell::~GtkShell()
{
    // No answer reaches WebKit any more, and no window or view that may
    // outlive this moment keeps a handler pointing here.
    closing_ = true;
    for (auto& [view, popup] : popups_)
        for (guint* source : {&popup.titleWait, &popup.printSoon})
            if (*source) {
                g_source_remove(*source);
                *source = 0;
            }
    if (schemeServer_)
        schemeServer_->close();
    if (application_)
        g_signal_handlers_disconnect_by_data(application_.get(), this);
    if (context_)
        g_signal_handlers_disconnect_by_data(context_.get(), this);
    if (contentManager_)
        g_signal_handlers_disconnect_by_data(contentManager_.get(), this);
    // Popup views WebKit asked for but never showed belong to no window below.
    std::vector<GtkWidget*> loose;
    for (GtkWidget* view : views_)
        if (!gtk_widget_get_parent(view))
            loose.push_back(view);
    for (GtkWidget* view : loose) {
        if (!views_.contains(view))
            continue;
        g_object_ref_sink(view);
        gtk_widget_destroy(view);
        g_object_unref(view);
    }
    // Each destroy takes the window (and the dialogs it carries) out of the set.
    while (!windows_.empty())
        gtk_widget_destroy(*windows_.begin());
    for (GtkWidget* view : views_)
        g_signal_handlers_disconnect_by_data(view, this);
    // The context and settings go last (members); the context releases the
    // scheme server's state when WebKit is done with it.
}

base::Result<void> GtkShell::run(SetupHook setup)
{
    struct Start {
        GtkShell* shell;
        SetupHook setup;
        std::optional<base::Failure> failure;
    } start{this, std::move(setup), std::nullopt};

    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) noexcept -> gboolean {
            auto& s = *static_cast<Start*>(data);
            try {
                if (auto ready = s.setup(*s.shell); !ready)
                    s.failure = std::move(ready).failure();
            } catch (const std::exception& e) {
                s.failure = base::fail(e.what());
            } catch (...) {
                s.failure = base::fail("unknown failure while opening the windows");
            }
            if (s.failure)
                g_main_loop_quit(s.shell->loop_.get());
            return G_SOURCE_REMOVE;
        },
        &start, nullptr);
    g_main_loop_run(loop_.get());
    if (start.failure)
        return std::move(*start.failure);
    return {};
}

WebKitWebView* GtkShell::newWebView(WebKitWebView* related)
{
    // A related view shares the opener's context and process; it is how the
    // page's own windows (print documents, target=_blank) get its origin's storage.
    // It takes the opener's automation switch too, which may not be set on it.
    auto* view = WEBKIT_WEB_VIEW(
        related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", settings_.get(), nullptr)
                : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "settings", settings_.get(),
                               "user-content-manager", contentManager_.get(), "is-controlled-by-automation",
                               AutomationAllowed, nullptr));
    views_.insert(GTK_WIDGET(view));
    g_signal_connect(view, "destroy", G_CALLBACK(onViewGone), this);
    g_signal_connect(view, "create", G_CALLBACK(onCreatePopup), this);
    g_signal_connect(view, "close", G_CALLBACK(onViewClose), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(onRunFileChooser), nullptr);
    g_signal_connect(view, "event", G_CALLBACK(onViewInput), this);
    // "print" keeps WebKit's own handler, the GTK print dialog. The test
    // flavour keeps WebKit's in-view script dialogs too: WebDriver answers those.
    if (!AutomationAllowed)
        g_signal_connect(view, "script-dialog", G_CALLBACK(onScriptDialog), nullptr);
    return view;
}

// The page's own background from the first moment, in the theme the page
// last showed, so a start shows no other colour before the first paint: the
// view's base colour, and the window's, which is all there is to see until the
// web process delivers its first frame. Popups keep the defaults: the print
// documents rely on white.
WebKitWebView* GtkShell::newTopLevelView(GtkWidget* window)
{
    WebKitWebView* view = newWebView(nullptr);
    if (mainSpec_) {
        installPageStyles(gtk_widget_get_screen(window), mainSpec_->palette);
        showPageTheme(window, view, mainSpec_->palette, theme_);
    }
    // The view fills the window below its download bar and follows its size.
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* bar = newDownloadBar();
    gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), column);
    attachDownloadBar(window, bar);
    return view;
}

GtkWidget* GtkShell::newTopLevel(const base::WindowSettings& settings, std::optional<std::pair<int, int>> size)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    windows_.insert(window);
    g_signal_connect(window, "destroy", G_CALLBACK(onWindowGone), this);
    applyWindowSettings(GTK_WINDOW(window), settings);
    if (size)
        setFirstSize(GTK_WINDOW(window), {size->first, size->second}, {});
    if (mainSpec_)
        applyWindowIcon(GTK_WINDOW(window), mainSpec_->icon);
    return window;
}

base::Result<void> GtkShell::openWindow(const WindowSpec& spec)
{
    const bool isMain = mainWindow_ == nullptr && !mainSpec_;
    if (isMain) {
        mainSpec_ = spec;
        appOrigin_ = originOf(spec.startUrl);
        watchPageTheme(contentManager_.get(), appOrigin_);
        watchFileInputs(contentManager_.get(), appOrigin_);
    }

    GtkWidget* window = newTopLevel(spec.settings, std::nullopt);
    applyWindowIcon(GTK_WINDOW(window), spec.icon);
    WebKitWebView* view = newTopLevelView(window);

    if (isMain) {
        mainWindow_ = window;
        mainView_ = view;
    }
    webkit_web_view_load_uri(view, spec.startUrl.c_str());
    if (spec.settings.visible) {
        gtk_widget_show_all(window);
        if (spec.settings.focus)
            gtk_window_present(GTK_WINDOW(window));
    }
    return {};
}

void GtkShell::presentMainWindow() noexcept
{
    if (mainWindow_) {
        gtk_window_deiconify(GTK_WINDOW(mainWindow_));
        gtk_window_present_with_time(GTK_WINDOW(mainWindow_), gtk_get_current_event_time());
    }
}

// A window closing with the keyboard hands it on: a message to the window it
// belongs to, a print window to the newest print window still open, the last
// one to the main window. A window manager would move it somewhere; without
// one it would go nowhere, and a click gives no window the keyboard.
void GtkShell::giveKeyboardBack(GtkWidget* closing) noexcept
{
    GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(closing));
    if (owner && windows_.contains(GTK_WIDGET(owner))) {
        gtk_window_present_with_time(owner, gtk_get_current_event_time());
        return;
    }
    if (shownPopups_.empty()) {
        presentMainWindow();
        return;
    }
    gtk_window_present_with_time(GTK_WINDOW(shownPopups_.back()), gtk_get_current_event_time());
}

void GtkShell::onThemeReported(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) noexcept
{
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_string(value))
        return;
    GCharPtr text(jsc_value_to_string(value));
    if (const auto theme = themeFromPage(text ? text.get() : ""))
        static_cast<GtkShell*>(self)->keepPageTheme(*theme);
}

// The windows around the page follow its theme at once, and the next start
// paints its first frame in it.
void GtkShell::keepPageTheme(PageTheme theme) noexcept
{
    if (theme == theme_ || !mainSpec_)
        return;
    theme_ = theme;
    for (GtkWidget* view : views_) {
        GtkWidget* toplevel = gtk_widget_get_toplevel(view);
        if (!popups_.contains(view) && GTK_IS_WINDOW(toplevel))
            showPageTheme(toplevel, WEBKIT_WEB_VIEW(view), mainSpec_->palette, theme);
    }
    try {
        themeKeeper_->keep(theme);
    } catch (...) {
    }
}

void GtkShell::onActivate(GApplication*, gpointer self) noexcept
{
    // A second start of the program asked for the window.
    static_cast<GtkShell*>(self)->presentMainWindow();
}

GtkWidget* GtkShell::onCreatePopup(WebKitWebView* opener, WebKitNavigationAction* action, gpointer self) noexcept
{
    try {
        auto* shell = static_cast<GtkShell*>(self);
        // window.open of an outside address: the address goes where a link's
        // would, and no window opens that would only stay blank.
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string address = uri ? uri : "";
        if (!staysInApp(address, shell->appOrigin_)) {
            shell->sendOutside(opener, action, address);
            return nullptr;
        }
        WebKitWebView* view = shell->newWebView(opener);
        Popup& popup = shell->popups_[GTK_WIDGET(view)];
        popup.shell = shell;
        popup.view = view;
        g_signal_connect(view, "ready-to-show", G_CALLBACK(onPopupReady), self);
        g_signal_connect(view, "notify::title", G_CALLBACK(onPopupTitle), self);
        g_signal_connect(view, "print", G_CALLBACK(onPopupPrint), self);
        return GTK_WIDGET(view);
    } catch (...) {
        return nullptr; // no popup: the page's window.open returns null
    }
}

// The print documents name themselves ("Bestellliste", "Etikett …"): their
// window says which is which. The main window's title never follows its page.
void GtkShell::titlePopup(Popup& popup) noexcept
{
    if (!popup.window)
        return;
    const char* title = webkit_web_view_get_title(popup.view);
    gtk_window_set_title(GTK_WINDOW(popup.window), title && *title ? title : options_.productName.c_str());
}

void GtkShell::onPopupTitle(WebKitWebView* view, GParamSpec*, gpointer self) noexcept
{
    auto* shell = static_cast<GtkShell*>(self);
    const auto found = shell->popups_.find(GTK_WIDGET(view));
    if (found == shell->popups_.end())
        return;
    Popup& popup = found->second;
    shell->titlePopup(popup);
    const char* title = webkit_web_view_get_title(view);
    shell->follow(popup, popup.start.titled(title && *title));
}

// The print dialog runs once the window shows with its title, and not inside
// the page's print(): while that call waits, the document's title cannot
// reach the window.
gboolean GtkShell::onPopupPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self) noexcept
{
    auto* shell = static_cast<GtkShell*>(self);
    const auto found = shell->popups_.find(GTK_WIDGET(view));
    if (found == shell->popups_.end())
        return FALSE; // WebKit's own dialog, at once
    Popup& popup = found->second;
    popup.print = retain(operation);
    shell->follow(popup, popup.start.printAsked());
    return TRUE;
}

gboolean GtkShell::onPopupKey(GtkWidget* window, GdkEventKey* event, gpointer) noexcept
{
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (modifiers != GDK_CONTROL_MASK || (event->keyval != GDK_KEY_w && event->keyval != GDK_KEY_W))
        return FALSE;
    gtk_widget_destroy(window);
    return TRUE;
}

void GtkShell::onPopupReady(WebKitWebView* view, gpointer self) noexcept
{
    auto* shell = static_cast<GtkShell*>(self);
    const auto found = shell->popups_.find(GTK_WIDGET(view));
    if (found == shell->popups_.end() || found->second.window)
        return;
    Popup& popup = found->second;
    try {
        GdkRectangle geometry{};
        webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);

        // A popup is a plain resizable window: the page's requested size, else the
        // main window's size; its document's title and the main window's icon, no minimum.
        base::WindowSettings settings;
        settings.title = shell->options_.productName;
        WindowSize wanted{800, 600};
        if (shell->mainSpec_)
            wanted = {static_cast<int>(shell->mainSpec_->settings.width),
                      static_cast<int>(shell->mainSpec_->settings.height)};
        if (geometry.width > 0 && geometry.height > 0)
            wanted = {geometry.width, geometry.height};

        GtkWidget* window = shell->newTopLevel(settings, std::nullopt);
        placePageWindow(GTK_WINDOW(window), wanted, shell->mainWindow_ ? GTK_WINDOW(shell->mainWindow_) : nullptr);
        // Ctrl+W closes it: without a window manager there is no other way.
        g_signal_connect(window, "key-press-event", G_CALLBACK(onPopupKey), nullptr);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show(GTK_WIDGET(view));
        popup.window = window;
        shell->titlePopup(popup);
        popup.titleWait = g_timeout_add(
            PopupTitleWaitMilliseconds,
            [](gpointer data) noexcept -> gboolean {
                auto& waiting = *static_cast<Popup*>(data);
                waiting.titleWait = 0;
                waiting.shell->follow(waiting, waiting.start.waited());
                return G_SOURCE_REMOVE;
            },
            &popup);
        const char* title = webkit_web_view_get_title(view);
        if (title && *title)
            shell->follow(popup, popup.start.titled(true));
    } catch (...) {
        g_warning("a popup window could not be opened");
    }
}

void GtkShell::follow(Popup& popup, PopupStart::Steps steps) noexcept
{
    if (steps.close) {
        // The page's own way out: the view asks to close, and its window goes.
        webkit_web_view_try_close(popup.view);
        return;
    }
    if (steps.show)
        showPopup(popup);
    if (steps.print && !popup.printSoon) {
        // Not inside a signal of the view: the dialog runs a main loop of its own.
        popup.printSoon = g_idle_add(
            [](gpointer data) noexcept -> gboolean {
                auto& printing = *static_cast<Popup*>(data);
                printing.printSoon = 0;
                GObjectPtr<WebKitPrintOperation> operation = std::move(printing.print);
                if (operation && printing.window)
                    webkit_print_operation_run_dialog(operation.get(), GTK_WINDOW(printing.window));
                return G_SOURCE_REMOVE; // printing may be gone by now
            },
            &popup);
    }
}

void GtkShell::showPopup(Popup& popup) noexcept
{
    if (!popup.window)
        return;
    if (popup.titleWait) {
        g_source_remove(popup.titleWait);
        popup.titleWait = 0;
    }
    try {
        shownPopups_.push_back(popup.window);
    } catch (...) {
    }
    titlePopup(popup);
    gtk_widget_show(popup.window);
    // The keyboard goes with the new window, so Ctrl+W reaches it: without
    // a window manager nothing else moves it there.
    gtk_window_present_with_time(GTK_WINDOW(popup.window), gtk_get_current_event_time());
    gtk_widget_grab_focus(GTK_WIDGET(popup.view));
}

// The user's own input, as the toolkit delivers it: nothing a page runs can
// make these. Shared by all views, since a click in one may open an address
// in the popup view it creates.
gboolean GtkShell::onViewInput(GtkWidget*, GdkEvent* event, gpointer self) noexcept
{
    auto& gestures = static_cast<GtkShell*>(self)->gestures_;
    switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_BEGIN:
        gestures.buttonDown();
        break;
    case GDK_KEY_PRESS:
        gestures.keyDown(event->key.hardware_keycode);
        break;
    case GDK_KEY_RELEASE:
        gestures.keyUp(event->key.hardware_keycode);
        break;
    case GDK_FOCUS_CHANGE:
        if (!event->focus_change.in)
            gestures.focusLost();
        break;
    default:
        break;
    }
    return FALSE;
}

// Navigations and new windows to an outside address never show in a view.
// A web or mail address the user clicked (or chose by key) goes to the
// desktop's handler, one per click or key press; anything else, and whatever
// a page starts on its own, is dropped with a line in the log. The view stays
// where it was; no popup opens for them.
gboolean GtkShell::onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer self) noexcept
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    try {
        auto* shell = static_cast<GtkShell*>(self);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string address = uri ? uri : "";
        if (staysInApp(address, shell->appOrigin_))
            return FALSE;
        webkit_policy_decision_ignore(decision);
        shell->sendOutside(view, action, address);
        // A window opened blank only to go there (window.open('') and then
        // w.location) would stay blank: it goes.
        if (const auto popup = shell->popups_.find(GTK_WIDGET(view)); popup != shell->popups_.end())
            shell->follow(popup->second, popup->second.start.leftForOutside());
        return TRUE;
    } catch (...) {
        webkit_policy_decision_ignore(decision); // never show what could not be checked
        return TRUE;
    }
}

void GtkShell::sendOutside(WebKitWebView* view, WebKitNavigationAction* action, const std::string& address)
{
    const bool userAction =
        webkit_navigation_action_is_user_gesture(action) || webkit_navigation_action_get_mouse_button(action) != 0;
    switch (judgeOutsideAddress(address, userAction, gestures_)) {
    case OutsideAddress::HandOver: {
        GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
        openOutside(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, address);
        break;
    }
    case OutsideAddress::SchemeRefused:
        g_message("outside address dropped (only web and mail addresses leave the window): %s", address.c_str());
        break;
    case OutsideAddress::NotAUserAction:
        g_message("outside address dropped (the page went there without a click): %s", address.c_str());
        break;
    case OutsideAddress::GestureSpent:
        g_message("outside address dropped (one address per click): %s", address.c_str());
        break;
    }
}

void GtkShell::onViewClose(WebKitWebView* view, gpointer) noexcept
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    gtk_widget_destroy(GTK_IS_WINDOW(toplevel) ? toplevel : GTK_WIDGET(view));
}

void GtkShell::onViewGone(GtkWidget* view, gpointer self) noexcept
{
    auto* shell = static_cast<GtkShell*>(self);
    shell->views_.erase(view);
    if (const auto popup = shell->popups_.find(view); popup != shell->popups_.end()) {
        for (guint source : {popup->second.titleWait, popup->second.printSoon})
            if (source)
                g_source_remove(source);
        shell->popups_.erase(popup);
    }
    if (view == GTK_WIDGET(shell->mainView_))
        shell->mainView_ = nullptr;
    g_signal_handlers_disconnect_by_data(view, self); // someone else's reference may keep it a while
}

void GtkShell::onWindowGone(GtkWidget* window, gpointer self) noexcept
{
    auto* shell = static_cast<GtkShell*>(self);
    shell->windows_.erase(window);
    std::erase(shell->shownPopups_, window);
    g_signal_handlers_disconnect_by_data(window, self);
    if (window != shell->mainWindow_ && !shell->closing_ && GTK_IS_WINDOW(window) &&
        gtk_window_is_active(GTK_WINDOW(window)))
        shell->giveKeyboardBack(window);
    if (window == shell->mainWindow_) {
        // Closing the main window ends the program, whatever popups are still open.
        shell->themeKeeper_->flush();
        shell->mainWindow_ = nullptr;
        shell->mainView_ = nullptr;
        g_main_loop_quit(shell->loop_.get());
    }
}

// All data lives in the page's database, so a reload loses nothing. A popup
// (a print document written by the page) cannot be reloaded and is closed.
void GtkShell::onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                      gpointer self) noexcept
{
    auto* shell = static_cast<GtkShell*>(self);
    if (shell->closing_ || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    g_message("the web process of a window ended (%s)",
              reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crashed or killed");
    if (shell->popups_.contains(GTK_WIDGET(view))) {
        onViewClose(view, nullptr);
        return;
    }
    shell->recover(view);
}

void GtkShell::recover(WebKitWebView* view) noexcept
{
    const gint64 now = g_get_monotonic_time();
    auto* recoveredAt = static_cast<gint64*>(g_object_get_data(G_OBJECT(view), RecoveredAtKey));
    if (recoveredAt && now - *recoveredAt < RecoveryWindowMicroseconds) {
        try {
            showRecoveryFailed(view);
            return;
        } catch (...) {
            // No dialog could be made: trying once more is all that is left.
        }
    }
    auto* stamp = g_new(gint64, 1);
    *stamp = now;
    g_object_set_data_full(G_OBJECT(view), RecoveredAtKey, stamp, g_free);
    webkit_web_view_reload(view);
}

void GtkShell::showRecoveryFailed(WebKitWebView* view)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "Kistenbote kann die Seite gerade nicht anzeigen.");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog),
        "Die Anzeige ist nach dem Neuladen gleich wieder abgestürzt. Deine Daten sind gespeichert. "
        "Versuche es mit \u201eNeu laden\u201c; hilft das nicht, beende Kistenbote und starte es neu.");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Beenden", GTK_RESPONSE_CLOSE, "_Neu laden", GTK_RESPONSE_ACCEPT,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_title(GTK_WINDOW(dialog), "Kistenbote");
    g_object_set_data(G_OBJECT(dialog), "kistenbote-view", view);
    windows_.insert(dialog);
    g_signal_connect(dialog, "destroy", G_CALLBACK(onWindowGone), this);
    g_signal_connect(dialog, "response", G_CALLBACK(onRecoveryAnswered), this);
    gtk_widget_show(dialog);
}

void GtkShell::onRecoveryAnswered(GtkDialog* dialog, gint response, gpointer self) noexcept
{
    auto* shell = static_cast<GtkShell*>(self);
    auto* view = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(dialog), "kistenbote-view"));
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (!view || !shell->views_.contains(view))
        return;
    if (response == GTK_RESPONSE_CLOSE) {
        GtkWidget* toplevel = gtk_widget_get_toplevel(view);
        gtk_widget_destroy(GTK_IS_WINDOW(toplevel) ? toplevel : view);
        return;
    }
    // "Neu laden", or the message closed: one more try, counted like the first.
    auto* stamp = g_new(gint64, 1);
    *stamp = g_get_monotonic_time();
    g_object_set_data_full(G_OBJECT(view), RecoveredAtKey, stamp, g_free);
    webkit_web_view_reload(WEBKIT_WEB_VIEW(view));
}

#if defined(KISTENBOTE_ALLOW_AUTOMATION)
void GtkShell::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) noexcept
{
    auto* shell = static_cast<GtkShell*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, shell->options_.productName.c_str());
    const auto& v = shell->options_.version;
    webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                        static_cast<guint64>(v.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), self);
}

// The session's first browsing context is the main window as it opened, so a
// test sees exactly what the user sees; later ones get windows of their own.
WebKitWebView* GtkShell::onAutomationCreateWebView(WebKitAutomationSession*, gpointer self) noexcept
{
    try {
        auto* shell = static_cast<GtkShell*>(self);
        if (shell->mainView_ && !shell->mainViewHandedOut_) {
            shell->mainViewHandedOut_ = true;
            return shell->mainView_;
        }
        if (!shell->mainSpec_)
            return nullptr;
        GtkWidget* window = shell->newTopLevel(shell->mainSpec_->settings, std::nullopt);
        WebKitWebView* view = shell->newTopLevelView(window);
        gtk_widget_show_all(window);
        return view;
    } catch (...) {
        return nullptr;
    }
}
#endif

} // namespace
} // namespace gtk

base::Result<std::unique_ptr<Shell>> buildShell(ShellOptions options)
{
    return gtk::GtkShell::build(std::move(options));
}

} // namespace kistenbote::platform
