// The WebKitGTK shell: one web context with a persistent profile, the app
// scheme on a SchemeServer, the main window, and the page's own popups.
#include "platform/gtk/downloads.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/permission_prompt.hpp"
#include "platform/gtk/scheme_server.hpp"
#include "platform/gtk/window_setup.hpp"
#include "platform/profile_folder.hpp"
#include "platform/shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace kistenbote::platform {
namespace gtk {
namespace {

#if defined(KISTENBOTE_ALLOW_AUTOMATION)
// Test flavour only: WebDriver may drive the views. Never defined for the product.
constexpr bool AutomationAllowed = true;
#else
constexpr bool AutomationAllowed = false;
#endif

std::optional<std::string> environmentValue(std::string_view name)
{
    if (name == "HOME")
        return g_get_home_dir(); // GLib falls back to the password database
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

app::Result<void> createFolder(const std::filesystem::path& folder)
{
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        return app::fail("cannot create the profile folder " + folder.string() + ": " + g_strerror(errno));
    return {};
}

class GtkShell final : public Shell {
public:
    static app::Result<std::unique_ptr<Shell>> build(ShellOptions options);
    ~GtkShell() override;

    app::Result<void> run(SetupHook setup) override;
    app::Result<void> openWindow(const WindowSpec& spec) override;

private:
    explicit GtkShell(ShellOptions options) : options_(std::move(options)) {}

    WebKitWebView* newWebView(WebKitWebView* related);
    GtkWidget* newTopLevel(const app::WindowSettings& settings, std::optional<std::pair<int, int>> size);

    static GtkWidget* onCreatePopup(WebKitWebView* opener, WebKitNavigationAction*, gpointer self);
    static void onPopupReady(WebKitWebView* view, gpointer self);
    static void onViewClose(WebKitWebView* view, gpointer);
    static void onMainWindowDestroyed(GtkWidget*, gpointer self);
#if defined(KISTENBOTE_ALLOW_AUTOMATION)
    static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer self);
    bool mainViewHandedOut_ = false;
#endif

    ShellOptions options_;
    std::unique_ptr<SchemeServer> schemeServer_; // outlives context_ (declared before it)
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitSettings> settings_;
    GMainLoopPtr loop_;
    std::optional<WindowSpec> mainSpec_; // popups take its title and icon
    GtkWidget* mainWindow_ = nullptr;    // owned by GTK; cleared on destroy
    WebKitWebView* mainView_ = nullptr;
};

app::Result<std::unique_ptr<Shell>> GtkShell::build(ShellOptions options)
{
    // No command line reaches GTK: arguments change nothing.
    g_set_prgname(options.identifier.c_str());
    g_set_application_name(options.productName.c_str());
    if (!gtk_init_check(nullptr, nullptr))
        return app::fail("cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)");

    auto profile = profileFolderFor(options.identifier, environmentValue);
    if (!profile)
        return std::move(profile).failure();
    for (const auto& folder : {profile.value().data, profile.value().cache})
        if (auto created = createFolder(folder); !created)
            return std::move(created).failure();

    std::unique_ptr<GtkShell> shell(new GtkShell(std::move(options)));
    auto manager = adopt(webkit_website_data_manager_new("base-data-directory", profile.value().data.c_str(),
                                                         "base-cache-directory", profile.value().cache.c_str(),
                                                         nullptr));
    shell->context_ = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    WebKitWebContext* context = shell->context_.get();

    if (shell->options_.requestHandler) {
        shell->schemeServer_ = std::make_unique<SchemeServer>(shell->options_.requestHandler);
        shell->schemeServer_->registerOn(context, shell->options_.appScheme.c_str());
    }
    g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);

#if defined(KISTENBOTE_ALLOW_AUTOMATION)
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), shell.get());
#endif

    shell->settings_ = adopt(webkit_settings_new());
    webkit_settings_set_enable_media_stream(shell->settings_.get(), TRUE);
    webkit_settings_set_enable_developer_extras(shell->settings_.get(), FALSE);

    shell->loop_.reset(g_main_loop_new(nullptr, FALSE));
    return std::unique_ptr<Shell>(std::move(shell));
}

GtkShell::~GtkShell()
{
    if (mainWindow_) {
        g_signal_handlers_disconnect_by_data(mainWindow_, this);
        gtk_widget_destroy(mainWindow_);
    }
}

app::Result<void> GtkShell::run(SetupHook setup)
{
    struct Start {
        GtkShell* shell;
        SetupHook setup;
        std::optional<app::Failure> failure;
    } start{this, std::move(setup), std::nullopt};

    g_idle_add_full(G_PRIORITY_HIGH_IDLE,
                    [](gpointer data) -> gboolean {
                        auto& s = *static_cast<Start*>(data);
                        if (auto ready = s.setup(*s.shell); !ready) {
                            s.failure = std::move(ready).failure();
                            g_main_loop_quit(s.shell->loop_.get());
                        }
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
    auto* view = WEBKIT_WEB_VIEW(related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                                        settings_.get(), "is-controlled-by-automation",
                                                        AutomationAllowed, nullptr)
                                         : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                                        "settings", settings_.get(), "is-controlled-by-automation",
                                                        AutomationAllowed, nullptr));
    g_signal_connect(view, "create", G_CALLBACK(onCreatePopup), this);
    g_signal_connect(view, "close", G_CALLBACK(onViewClose), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), nullptr);
    // "print" and "script-dialog" keep WebKit's own handlers: the GTK print
    // dialog and the in-view alert/confirm/prompt.
    return view;
}

GtkWidget* GtkShell::newTopLevel(const app::WindowSettings& settings, std::optional<std::pair<int, int>> size)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    applyWindowSettings(GTK_WINDOW(window), settings);
    if (size)
        gtk_window_set_default_size(GTK_WINDOW(window), size->first, size->second);
    if (mainSpec_)
        applyWindowIcon(GTK_WINDOW(window), mainSpec_->icon);
    return window;
}

app::Result<void> GtkShell::openWindow(const WindowSpec& spec)
{
    const bool isMain = mainWindow_ == nullptr && !mainSpec_;
    if (isMain)
        mainSpec_ = spec;

    GtkWidget* window = newTopLevel(spec.settings, std::nullopt);
    applyWindowIcon(GTK_WINDOW(window), spec.icon);
    WebKitWebView* view = newWebView(nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view)); // the view fills the window and follows its size

    if (isMain) {
        mainWindow_ = window;
        mainView_ = view;
        g_signal_connect(window, "destroy", G_CALLBACK(onMainWindowDestroyed), this);
    }
    webkit_web_view_load_uri(view, spec.startUrl.c_str());
    if (spec.settings.visible) {
        gtk_widget_show_all(window);
        if (spec.settings.focus)
            gtk_window_present(GTK_WINDOW(window));
    }
    return {};
}

GtkWidget* GtkShell::onCreatePopup(WebKitWebView* opener, WebKitNavigationAction*, gpointer self)
{
    auto* shell = static_cast<GtkShell*>(self);
    WebKitWebView* view = shell->newWebView(opener);
    g_signal_connect(view, "ready-to-show", G_CALLBACK(onPopupReady), self);
    return GTK_WIDGET(view);
}

void GtkShell::onPopupReady(WebKitWebView* view, gpointer self)
{
    auto* shell = static_cast<GtkShell*>(self);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);

    // A popup is a plain resizable window: the page's requested size, else the
    // main window's size; the main window's title and icon, no minimum.
    app::WindowSettings settings;
    settings.title = shell->mainSpec_ ? shell->mainSpec_->settings.title : std::string();
    settings.width = shell->mainSpec_ ? shell->mainSpec_->settings.width : 800;
    settings.height = shell->mainSpec_ ? shell->mainSpec_->settings.height : 600;
    std::optional<std::pair<int, int>> size;
    if (geometry.width > 0 && geometry.height > 0)
        size = std::pair{geometry.width, geometry.height};

    GtkWidget* window = shell->newTopLevel(settings, size);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
}

void GtkShell::onViewClose(WebKitWebView* view, gpointer)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    gtk_widget_destroy(GTK_IS_WINDOW(toplevel) ? toplevel : GTK_WIDGET(view));
}

void GtkShell::onMainWindowDestroyed(GtkWidget*, gpointer self)
{
    // Closing the main window ends the program, whatever popups are still open.
    auto* shell = static_cast<GtkShell*>(self);
    shell->mainWindow_ = nullptr;
    shell->mainView_ = nullptr;
    g_main_loop_quit(shell->loop_.get());
}

#if defined(KISTENBOTE_ALLOW_AUTOMATION)
void GtkShell::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self)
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
WebKitWebView* GtkShell::onAutomationCreateWebView(WebKitAutomationSession*, gpointer self)
{
    auto* shell = static_cast<GtkShell*>(self);
    if (shell->mainView_ && !shell->mainViewHandedOut_) {
        shell->mainViewHandedOut_ = true;
        return shell->mainView_;
    }
    if (!shell->mainSpec_)
        return nullptr;
    GtkWidget* window = shell->newTopLevel(shell->mainSpec_->settings, std::nullopt);
    WebKitWebView* view = shell->newWebView(nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    return view;
}
#endif

} // namespace
} // namespace gtk

app::Result<std::unique_ptr<Shell>> buildShell(ShellOptions options) { return gtk::GtkShell::build(std::move(options)); }

} // namespace kistenbote::platform
