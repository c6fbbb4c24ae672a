// The GTK 3 + WebKitGTK 4.1 platform backend: the event loop, windows with their web views, the
// shell's URI scheme serving the embedded UI, the bridge's message handler, displays, the system's
// default handlers and the process.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "uvo/shell/assets.h"
#include "uvo/shell/permissions.h"
#include "uvo/shell/platform.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
// Xlib's type macro would hide the shell's own Status.
#undef Status
#endif

namespace uvo::shell {
namespace {

// Converts GDK's logical pixels to physical ones, dropping any fraction: 1280 logical pixels at
// scale 2 give 2560.
std::int64_t scaled(int v, double scale) { return static_cast<std::int64_t>(v * scale); }

// GDK reports geometry and work area in logical pixels; both are multiplied by the monitor's
// integer scale factor. The model string serves as the name and is empty when GDK has none.
MonitorInfo describe_monitor(GdkMonitor* monitor) {
  MonitorInfo info;
  int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geo;
  GdkRectangle work;
  gdk_monitor_get_geometry(monitor, &geo);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  info.name = model ? model : "";
  info.scale_factor = scale;
  info.size = {scaled(geo.width, scale), scaled(geo.height, scale)};
  info.position = {scaled(geo.x, scale), scaled(geo.y, scale)};
  info.work_area_size = {scaled(work.width, scale), scaled(work.height, scale)};
  info.work_area_position = {scaled(work.x, scale), scaled(work.y, scale)};
  return info;
}

class GtkBackend;

// One top-level GTK window holding one web view; it is inert until create() builds the widgets,
// and the static signal handlers reach it through the self pointer given at connection, so the
// object must stay at one address while its widgets live.
class GtkNativeWindow : public NativeWindow {
 public:
  GtkNativeWindow(GtkBackend* backend, WindowConfig config, WebViewSetup setup)
      : backend_(backend), config_(std::move(config)), setup_(std::move(setup)) {}

  Status create(WebKitWebContext* context, bool automation, bool devtools);

  std::string label() const override { return config_.label; }
  std::string title() const override {
    const char* t = gtk_window_get_title(GTK_WINDOW(window_));
    return t ? t : "";
  }
  // GTK's per-widget scale is an integer; it is returned as a double for the shared interface.
  double scale_factor() const override { return gtk_widget_get_scale_factor(window_); }
  PhysicalSize inner_size() const override {
    int w = 0;
    int h = 0;
    // gtk_window_get_size gives the content size in logical pixels, without the frame.
    gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
    return {scaled(w, scale_factor()), scaled(h, scale_factor())};
  }
  PhysicalSize outer_size() const override {
    // Frame extents include the decorations; before the window is realized there is no GdkWindow,
    // and the inner size is returned instead.
    GdkWindow* gw = gtk_widget_get_window(window_);
    if (gw == nullptr) return inner_size();
    GdkRectangle r;
    gdk_window_get_frame_extents(gw, &r);
    return {scaled(r.width, scale_factor()), scaled(r.height, scale_factor())};
  }
  PhysicalPosition inner_position() const override {
    GdkWindow* gw = gtk_widget_get_window(window_);
    int x = 0;
    int y = 0;
    // The origin stays (0, 0) until the window is realized.
    if (gw != nullptr) gdk_window_get_origin(gw, &x, &y);
    return {scaled(x, scale_factor()), scaled(y, scale_factor())};
  }
  PhysicalPosition outer_position() const override {
    GdkWindow* gw = gtk_widget_get_window(window_);
    if (gw == nullptr) return inner_position();
    GdkRectangle r;
    gdk_window_get_frame_extents(gw, &r);
    return {scaled(r.x, scale_factor()), scaled(r.y, scale_factor())};
  }
  WindowFlags flags() const override {
    WindowFlags f;
    GdkWindow* gw = gtk_widget_get_window(window_);
    // An unrealized window has no GdkWindow, so every state bit reads as clear.
    GdkWindowState state = gw ? gdk_window_get_state(gw) : static_cast<GdkWindowState>(0);
    f.focused = gtk_window_is_active(GTK_WINDOW(window_));
    f.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    f.maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
    f.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    f.visible = gtk_widget_is_visible(window_);
    f.resizable = gtk_window_get_resizable(GTK_WINDOW(window_));
    f.decorated = gtk_window_get_decorated(GTK_WINDOW(window_));
    f.closable = gtk_window_get_deletable(GTK_WINDOW(window_));
    // A window that can't be resized is reported as not maximizable, whatever the config says.
    f.maximizable = config_.maximizable && f.resizable;
    f.minimizable = config_.minimizable;
    f.enabled = gtk_widget_is_sensitive(window_);
    // Counts as on top if either the window manager reports it or the config asked for it.
    f.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) || config_.always_on_top;
    return f;
  }
  // Dark if the app prefers a dark variant or the theme's name contains "dark" in any case, as in
  // "Mytheme-Dark"; otherwise light.
  std::string theme() const override {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
    std::string theme_name = name ? name : "";
    g_free(name);
    std::transform(theme_name.begin(), theme_name.end(), theme_name.begin(), ::tolower);
    return (prefer_dark || theme_name.find("dark") != std::string::npos) ? "dark" : "light";
  }
  void toggle_maximize() override {
    if (gtk_window_is_maximized(GTK_WINDOW(window_))) {
      gtk_window_unmaximize(GTK_WINDOW(window_));
    } else {
      gtk_window_maximize(GTK_WINDOW(window_));
    }
  }
  std::optional<MonitorInfo> current_monitor() const override {
    GdkWindow* gw = gtk_widget_get_window(window_);
    if (gw == nullptr) return std::nullopt;
    GdkMonitor* m = gdk_display_get_monitor_at_window(gdk_window_get_display(gw), gw);
    if (m == nullptr) return std::nullopt;
    return describe_monitor(m);
  }
  PhysicalSize webview_size() const override {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
    return {scaled(a.width, scale_factor()), scaled(a.height, scale_factor())};
  }
  PhysicalPosition webview_position() const override {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
    return {scaled(a.x, scale_factor()), scaled(a.y, scale_factor())};
  }
  // Does nothing unless developer extras were enabled at create(); an inspector that has a web
  // view of its own is taken as open and is closed.
  void toggle_devtools() override {
    if (!devtools_) return;
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
      webkit_web_inspector_close(inspector);
    } else {
      webkit_web_inspector_show(inspector);
    }
  }
  std::string page_uri() const override {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
  }
  // Hidden or minimized windows are left as they are.
  void request_focus() override {
    GdkWindow* gw = gtk_widget_get_window(window_);
    if (gw == nullptr || !gtk_widget_get_visible(window_)) return;
    if (gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED) return;
    // The request comes from another process (a later launch), not from an input event of this one: on
    // X11 it is stamped with the server's current time so the focus change is not refused as stale.
    guint32 timestamp = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_WINDOW(gw)) timestamp = gdk_x11_get_server_time(gw);
#endif
    gtk_window_present_with_time(GTK_WINDOW(window_), timestamp);
  }

  // The current page must match one of the origins the init script was given, compared with
  // same_origin.
  bool trusted_page() const {
    std::string uri = page_uri();
    return std::any_of(setup_.script_origins.begin(), setup_.script_origins.end(),
                       [&](const std::string& origin) { return same_origin(uri, origin); });
  }
  // Answers into the page only while it shows one of those origins; payload_json is pasted in as a
  // JavaScript expression, so it must already be valid JSON. Example: id 7 and {"a":1} give
  // window.__UVO_INTERNALS__&&window.__UVO_INTERNALS__.runCallback(7,{"a":1}); the && skips the
  // call on a page without that object. No result of the evaluation is awaited.
  void run_callback(std::uint32_t id, const std::string& payload_json) {
    if (!trusted_page()) return;
    std::string code = "window.__UVO_INTERNALS__&&window.__UVO_INTERNALS__.runCallback(" + std::to_string(id) + "," +
                       payload_json + ");";
    webkit_web_view_evaluate_javascript(view_, code.c_str(), static_cast<gssize>(code.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  WebKitWebView* view() const { return view_; }
  GtkWidget* widget() const { return window_; }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self_ptr);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer self_ptr);
  static void on_destroy(GtkWidget*, gpointer self_ptr);
  // Decodes the window icon and sets it once the main loop has nothing more urgent to do.
  void set_icon_when_idle();

  // Not owned; the backend owns this window through its map.
  GtkBackend* backend_;
  WindowConfig config_;
  WebViewSetup setup_;
  // Both are null until create(); the view is added to the window as its only child.
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Copied from the backend at create(); gates toggle_devtools.
  bool devtools_ = false;
  // Set when the first load finishes, so later loads don't decode the icon again.
  bool icon_requested_ = false;
};

// Owns the web context shared by all windows and the windows themselves, keyed by their unique
// label; exit() stores the code that run_loop later returns.
class GtkBackend : public PlatformRuntime {
 public:
  explicit GtkBackend(const AssetTable* assets) : assets_(assets) {}
  ~GtkBackend() override {
    if (context_ != nullptr) g_object_unref(context_);
  }

  Status init(const std::string& app_dir_name);

  NativeWindow* window(const std::string& label) override {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
  }
  std::vector<std::string> window_labels() const override {
    std::vector<std::string> out;
    for (const auto& [label, w] : windows_) out.push_back(label);
    return out;
  }
  // Empty when there is no default display.
  std::vector<MonitorInfo> monitors() const override {
    std::vector<MonitorInfo> out;
    GdkDisplay* d = gdk_display_get_default();
    for (int i = 0; d != nullptr && i < gdk_display_get_n_monitors(d); ++i) {
      out.push_back(describe_monitor(gdk_display_get_monitor(d, i)));
    }
    return out;
  }
  std::optional<MonitorInfo> primary_monitor() const override {
    GdkDisplay* d = gdk_display_get_default();
    if (d == nullptr) return std::nullopt;
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    // Falls back to the first monitor when GDK names no primary one.
    if (m == nullptr && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
    if (m == nullptr) return std::nullopt;
    return describe_monitor(m);
  }
  std::optional<MonitorInfo> monitor_from_point(double x, double y) const override {
    // Each rectangle is half-open in physical pixels: a monitor at x 0 with width 2560 covers x 0
    // to 2559, so x 2560 belongs to a neighbour starting there, or to none.
    for (const auto& m : monitors()) {
      if (x >= m.position.x && y >= m.position.y && x < m.position.x + m.size.width &&
          y < m.position.y + m.size.height) {
        return m;
      }
    }
    return std::nullopt;
  }
  // Stays (0, 0) when there is no display, seat or pointer; the position is returned as GDK gives
  // it, unscaled.
  PhysicalPosition cursor_position() const override {
    GdkDisplay* d = gdk_display_get_default();
    GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    int x = 0;
    int y = 0;
    if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
    return {x, y};
  }
  // Launches the system's default handler for the URI; GLib's error message is passed on when it
  // provides one.
  Status open_uri(const std::string& uri) override {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
      std::string message = error ? error->message : "failed to open the address";
      g_clear_error(&error);
      return Status::error(message);
    }
    return Status::success();
  }
  Status reveal_in_folder(const std::string& path) override {
    GFile* file = g_file_new_for_path(path.c_str());
    GFile* parent = g_file_get_parent(file);
    char* uri = g_file_get_uri(parent ? parent : file);
    Status st = open_uri(uri);
    g_free(uri);
    if (parent != nullptr) g_object_unref(parent);
    g_object_unref(file);
    return st;
  }
  // Inside gtk_main the loop is asked to stop and run_loop then returns the stored code; when no
  // loop is running the process ends at once.
  void exit(int code) override {
    exit_code_ = code;
    if (gtk_main_level() > 0) {
      gtk_main_quit();
    } else {
      std::exit(code);
    }
  }
  // The arguments become argv as given, the first one being argv[0]; with none, the binary's own
  // path is used. execv returns only on failure, and by then the helper processes have already
  // been ended.
  Status restart(const std::vector<std::string>& arguments) override {
    // The web engine's helper processes end with their connection; reap them first so the program
    // that starts in this process does not inherit them as zombies.
    end_child_processes();
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    if (argv.empty()) argv.push_back(exe_path_.data());
    argv.push_back(nullptr);
    execv(exe_path_.c_str(), argv.data());
    return Status::error("failed to restart " + exe_path_ + ": " + g_strerror(errno));
  }
  // The task moves to the heap and is owned by the idle source: it runs once at default priority
  // on the main loop, and the destroy notify frees it after the source is removed.
  void post_to_main(std::function<void()> task) override {
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  // Labels must be unique; the window enters the map only after create() succeeds, otherwise the
  // unique_ptr frees it here.
  Status create_window(const WindowConfig& config, const WebViewSetup& setup) override {
    if (windows_.count(config.label) != 0) return Status::error("a window labelled \"" + config.label + "\" exists");
    auto window = std::make_unique<GtkNativeWindow>(this, config, setup);
    auto st = window->create(context_, automation_, devtools_);
    if (!st.ok) return st;
    windows_.emplace(config.label, std::move(window));
    return Status::success();
  }
  // gtk_main returns only through exit(), and the stored code is then returned; on_ready is queued
  // before the loop starts, so it runs once the loop is running. Example: SIGTERM (15) ends the
  // loop with 143.
  int run_loop(std::function<void()> on_ready) override {
    // A request to terminate (kill, Ctrl+C, a closed terminal) ends the loop like any other exit, so the
    // services clean up (the single-instance socket is removed); the status tells the signal.
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
      g_unix_signal_add(
          signo,
          +[](gpointer self_ptr) -> gboolean {
            auto* pair = static_cast<std::pair<GtkBackend*, int>*>(self_ptr);
            // The source stays installed, so a repeated signal calls exit() again.
            pair->first->exit(128 + pair->second);
            return G_SOURCE_CONTINUE;
          },
          new std::pair<GtkBackend*, int>(this, signo));
    }
    post_to_main(std::move(on_ready));
    gtk_main();
    return exit_code_;
  }
  void run_callback(const std::string& label, std::uint32_t id, const std::string& payload_json) override {
    auto it = windows_.find(label);
    if (it != windows_.end()) it->second->run_callback(id, payload_json);
  }

  void window_destroyed(const std::string& label) {
    // Closing the main (only) window ends the program.
    if (label == "main") exit(0);
  }

 private:
  // Finds this process's children by scanning /proc: each stat line reads "pid (name) state ppid
  // …", and the name may itself contain ')', so the last one is searched. close + 4 skips ") S "
  // to the parent pid, so "812 (helper) S 800 …" gives 800. All children get SIGTERM first; each
  // is then polled for up to 100 × 20 ms = 2 s before SIGKILL and a blocking wait.
  static void end_child_processes() {
    std::vector<pid_t> children;
    GDir* dir = g_dir_open("/proc", 0, nullptr);
    const char* name;
    while (dir != nullptr && (name = g_dir_read_name(dir)) != nullptr) {
      if (!g_ascii_isdigit(name[0])) continue;
      std::ifstream stat(std::string("/proc/") + name + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      auto close = text.rfind(')');
      // Text too short to hold a parent pid after the name is skipped.
      if (close == std::string::npos || close + 4 >= text.size()) continue;
      if (std::atoi(text.c_str() + close + 4) == getpid()) children.push_back(std::atoi(name));
    }
    if (dir != nullptr) g_dir_close(dir);
    for (pid_t child : children) kill(child, SIGTERM);
    for (pid_t child : children) {
      int status = 0;
      for (int i = 0; i < 100 && waitpid(child, &status, WNOHANG) == 0; ++i) g_usleep(20000);
      if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
      }
    }
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self_ptr);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr);

  // Not owned; when it is null every scheme request is answered with 404.
  const AssetTable* assets_;
  // Created by init() and released by the destructor; every window's view is built on it.
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<GtkNativeWindow>> windows_;
  // Set by exit() and returned by run_loop.
  int exit_code_ = 0;
  // True when init() found a WebDriver inspector address; passed to each new view.
  bool automation_ = false;
  bool devtools_ = false;
  // Empty if /proc/self/exe could not be read.
  std::string exe_path_;
};

// The body is moved onto the heap and handed to GBytes, whose free function deletes it, so the
// data stay valid for as long as WebKit reads the stream. The content type is set both on the
// response and as a header, and only this function's own references are dropped at the end.
void finish_with(WebKitURISchemeRequest* request, unsigned status, const char* reason, const std::string& content_type,
                 std::string body) {
  auto* heap = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      heap->data(), heap->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Serves the app's scheme from the embedded asset table. The path is parsed still escaped and then
// unescaped once, so "/a%20b.css" is looked up as "/a b.css"; if unescaping fails the escaped text
// is kept. Any other host, a port, user info or a missing table gets a 404.
void GtkBackend::on_scheme_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<GtkBackend*>(self_ptr);
  const char* uri_text = webkit_uri_scheme_request_get_uri(request);
  GUri* uri = g_uri_parse(uri_text, G_URI_FLAGS_ENCODED_PATH, nullptr);
  std::string host = uri && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  std::string path = uri ? g_uri_get_path(uri) : "";
  bool plain_origin = uri && g_uri_get_port(uri) == -1 && g_uri_get_userinfo(uri) == nullptr;
  if (uri != nullptr) g_uri_unref(uri);
  char* unescaped = g_uri_unescape_string(path.c_str(), nullptr);
  if (unescaped != nullptr) {
    path = unescaped;
    g_free(unescaped);
  }
  if (host != kAppHost || !plain_origin || self->assets_ == nullptr) {
    return finish_with(request, 404, "Not Found", "text/plain; charset=utf-8", "not found");
  }
  // The page itself and its style sheets, which its first picture waits for, are answered at once: they
  // are small and decompress in well under a millisecond, while a worker would queue them behind the
  // scripts requested with them. The other files are decompressed on worker threads (several at once while
  // the first page loads), so the main thread stays free for the window; each answer goes out on the main
  // thread.
  auto key = self->assets_->resolve(path);
  // A path that does not resolve skips this branch and goes to the worker, whose load decides
  // between the asset and a 404.
  if (key && holds_up_first_paint(content_type_for(*key))) {
    auto asset = self->assets_->load(*key);
    if (!asset.ok()) return finish_with(request, 404, "Not Found", "text/plain; charset=utf-8", asset.error_message());
    return finish_with(request, 200, "OK", asset.value().content_type, std::move(asset.value().body));
  }
  // Used by one thread at a time: the worker fills asset, then the completion callback reads it on
  // the main context the task was created in.
  struct Load {
    const AssetTable* assets;
    std::string path;
    std::optional<Result<Asset>> asset;
  };
  GTask* task = g_task_new(
      nullptr, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer request_ptr) {
        // The request was referenced when the task was made and is released here, after it has
        // been answered.
        auto* pending = static_cast<WebKitURISchemeRequest*>(request_ptr);
        auto* load = static_cast<Load*>(g_task_get_task_data(G_TASK(result)));
        auto& asset = *load->asset;
        if (!asset.ok()) {
          finish_with(pending, 404, "Not Found", "text/plain; charset=utf-8", asset.error_message());
        } else {
          finish_with(pending, 200, "OK", asset.value().content_type, std::move(asset.value().body));
        }
        g_object_unref(pending);
      },
      g_object_ref(request));
  // The task owns the Load and deletes it when the task is finalized.
  g_task_set_task_data(
      task, new Load{self->assets_, std::move(path), std::nullopt},
      +[](gpointer load) { delete static_cast<Load*>(load); });
  g_task_run_in_thread(
      task, +[](GTask* running, gpointer, gpointer load_ptr, GCancellable*) {
        auto* load = static_cast<Load*>(load_ptr);
        load->asset.emplace(load->assets->load(load->path));
        g_task_return_boolean(running, TRUE);
      });
  // The running task holds its own reference until its callback has run.
  g_object_unref(task);
}

// Names the application for the WebDriver session and, when the driver asks for a new web view,
// hands over the main window's view instead of creating one; null if there is no main window yet.
void GtkBackend::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "uvo-studio");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) -> WebKitWebView* {
                     auto* backend = static_cast<GtkBackend*>(p);
                     auto* w = static_cast<GtkNativeWindow*>(backend->window("main"));
                     return w ? w->view() : nullptr;
                   }),
                   self_ptr);
}

// Opens the display without command-line arguments, records the binary's path for restart(), and
// creates the web context with its data and cache under <data>/<app_dir_name>/webview and
// <cache>/<app_dir_name>/webview.
Status GtkBackend::init(const std::string& app_dir_name) {
  if (!gtk_init_check(nullptr, nullptr)) return Status::error("cannot open the display");
  char exe[PATH_MAX];
  // readlink writes no terminating NUL, so exactly n bytes are taken; on failure exe_path_ stays
  // empty.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) exe_path_.assign(exe, static_cast<std::size_t>(n));
#ifdef UVO_SHELL_DEVTOOLS
  devtools_ = true;
#endif
  std::string data_dir = std::string(g_get_user_data_dir()) + "/" + app_dir_name + "/webview";
  std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + app_dir_name + "/webview";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // The backend is passed as user data with no destroy notify, so it must outlive the context.
  webkit_web_context_register_uri_scheme(context_, std::string(kAppScheme).c_str(), on_scheme_request, this, nullptr);
  // A test driver (WebDriver) announces itself through the inspector server address it starts us with.
  automation_ = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  return Status::success();
}

// Builds the content manager with the init script and the "uvo" message handler, then the view,
// then the window around it; every signal handler gets this object as its data.
Status GtkNativeWindow::create(WebKitWebContext* context, bool automation, bool devtools) {
  devtools_ = devtools;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::vector<std::string> patterns;
  // User-script patterns match hosts without ports; the script itself and the bridge check the exact
  // origin, port included.
  for (const auto& origin : setup_.script_origins) {
    std::string pattern = origin;
    auto colon = pattern.rfind(':');
    if (colon != std::string::npos && colon > pattern.find("://") + 2) pattern.erase(colon);
    patterns.push_back(pattern + "/*");
  }
  // The C array points into patterns, which stays alive through webkit_user_script_new, and ends
  // with the null the API needs.
  std::vector<const char*> allow;
  for (const auto& p : patterns) allow.push_back(p.c_str());
  allow.push_back(nullptr);
  // Injected into the top frame only, before the page's own scripts, and only on pages that match
  // the patterns.
  WebKitUserScript* script = webkit_user_script_new(setup_.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // Registered in the default script world, with replies; on failure the manager is released and
  // no view is made.
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "uvo", nullptr)) {
    g_object_unref(content);
    return Status::error("cannot register the bridge's message handler");
  }
  // The signal's detail is the handler name, so only messages sent to "uvo" arrive here.
  g_signal_connect(content, "script-message-with-reply-received::uvo", G_CALLBACK(on_message), this);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, devtools);
  webkit_settings_set_enable_javascript(settings, TRUE);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "settings", settings, "is-controlled-by-automation", automation, nullptr));
  // The view keeps its own references to the manager and the settings, so these are released.
  g_object_unref(content);
  g_object_unref(settings);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_title(w, config_.title.c_str());
  gtk_window_set_default_size(w, config_.width, config_.height);
  GdkGeometry hints{};
  hints.min_width = config_.min_width;
  hints.min_height = config_.min_height;
  // Only the minimum size is a hint; the default size is a starting size, not a limit.
  gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(w, config_.resizable);
  gtk_window_set_decorated(w, config_.decorations);
  gtk_window_set_deletable(w, config_.closable);
  gtk_window_set_keep_above(w, config_.always_on_top);
  if (config_.center) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  // The first page starts loading before the window is shown.
  webkit_web_view_load_uri(view_, setup_.start_uri.c_str());
  if (config_.visible) {
    gtk_widget_show_all(window_);
    if (config_.focus) gtk_window_present(w);
  }
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return Status::success();
}

// Each message is answered asynchronously: the JS context and the reply are referenced here and
// respond drops both, so it must be called exactly once. Returning TRUE tells WebKit the reply is
// taken care of.
gboolean GtkNativeWindow::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                     gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  Reply respond = [js, reply](CommandResult result) {
    std::string text = encode_reply(result);
    JSCValue* answer = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  };
  // A message that is not a string is answered with an error and never reaches the shell.
  if (!jsc_value_is_string(value)) {
    respond(command_error("malformed bridge message: expected JSON text"));
    return TRUE;
  }
  char* raw = jsc_value_to_string(value);
  std::string message = raw ? raw : "";
  g_free(raw);
  // The page URI goes along so the receiver can check the sender's origin.
  self->setup_.on_message(message, self->page_uri(), std::move(respond));
  return TRUE;
}

gboolean GtkNativeWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  // The shell has one window: requests for new windows that link interception did not take are dropped.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // The window shows the app and nothing else. The main frame's page is checked when its answer arrives (the
  // one decision that tells the main frame from frames inside the page, such as embedded players): a page of
  // another origin never replaces the app. A file dropped on the window (WebKit loads "file:///…" when no
  // screen takes the drop) is refused; other web addresses open in the default browser instead.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // Responses for frames inside the page or for subresources keep WebKit's default handling.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    std::string target = uri ? uri : "";
    // kStay leaves the decision to WebKit; the other two ignore it, after handing the address to
    // the browser for kOpenInBrowser.
    switch (top_level_navigation(target, self->setup_.script_origins)) {
      case TopLevelNavigation::kStay: return FALSE;
      case TopLevelNavigation::kOpenInBrowser: (void)self->backend_->open_uri(target); break;
      case TopLevelNavigation::kRefuse: break;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Navigation actions and other decisions pass; the main frame's target is judged when its
  // response arrives.
  return FALSE;
}

void GtkNativeWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  // on_page_committed is optional and runs on each committed load.
  if (event == WEBKIT_LOAD_COMMITTED && self->setup_.on_page_committed) self->setup_.on_page_committed();
  // The window icon waits until the first page has loaded (or failed to), so decoding it never competes
  // with the page's first picture.
  if (event == WEBKIT_LOAD_FINISHED && !self->icon_requested_) {
    self->icon_requested_ = true;
    self->set_icon_when_idle();
  }
}

// A reference on the window keeps the widget alive until the idle callback and its destroy notify
// have run, even if the window closes first. Only a view of the icon bytes is stored, so the bytes
// must outlive the callback.
void GtkNativeWindow::set_icon_when_idle() {
  if (setup_.icon_png.empty()) return;
  auto* pending = new std::pair<GtkWidget*, std::string_view>(GTK_WIDGET(g_object_ref(window_)), setup_.icon_png);
  g_idle_add_full(
      G_PRIORITY_LOW,
      +[](gpointer data) -> gboolean {
        auto* icon = static_cast<std::pair<GtkWidget*, std::string_view>*>(data);
        // The icon is a PNG: naming the format spares the loader guessing it from the system's type database.
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        // Falls back to a loader that detects the format itself.
        if (loader == nullptr) loader = gdk_pixbuf_loader_new();
        // A failed write or close leaves the window without an icon; the loader is released either
        // way.
        if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon->second.data()), icon->second.size(),
                                    nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
          gtk_window_set_icon(GTK_WINDOW(icon->first), gdk_pixbuf_loader_get_pixbuf(loader));
        }
        g_object_unref(loader);
        return G_SOURCE_REMOVE;
      },
      pending,
      +[](gpointer data) {
        auto* icon = static_cast<std::pair<GtkWidget*, std::string_view>*>(data);
        g_object_unref(icon->first);
        delete icon;
      });
}

// Returning TRUE suppresses WebKit's own error page; FALSE lets it appear.
gboolean GtkNativeWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                         gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  std::string target = failing_uri ? failing_uri : "";
  TopLevelNavigation verdict = top_level_navigation(target, self->setup_.script_origins);
  if (verdict == TopLevelNavigation::kStay) return FALSE;  // the app's own page: the usual error page
  // A page outside the app that failed before its answer (no network, an unknown host): the default browser
  // gets a web address (unless the refusal above already handled it), and no error page replaces the app.
  bool refused_here =
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  bool cancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
  if (verdict == TopLevelNavigation::kOpenInBrowser && !refused_here && !cancelled) {
    (void)self->backend_->open_uri(target);
  }
  return TRUE;
}

// Passes the label to the backend; destroying "main" ends the loop with code 0.
void GtkNativeWindow::on_destroy(GtkWidget*, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  self->backend_->window_destroyed(self->config_.label);
}

}  // namespace

// Builds and initializes the backend; on failure it is destroyed and only the message is returned,
// such as "cannot open the display" when there is no display.
Result<std::unique_ptr<PlatformRuntime>> make_native_platform(const AssetTable* assets,
                                                              const std::string& app_dir_name) {
  auto backend = std::make_unique<GtkBackend>(assets);
  auto st = backend->init(app_dir_name);
  if (!st.ok) return Result<std::unique_ptr<PlatformRuntime>>::error(st.message);
  return std::unique_ptr<PlatformRuntime>(std::move(backend));
}

}  // namespace uvo::shell
