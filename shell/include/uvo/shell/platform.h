#pragma once
// The one interface between the shell's logic and the windowing platform. Each platform backend is
// one source file implementing it (GTK 3 + WebKitGTK: src/platform/gtk_backend.cc).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uvo/shell/result.h"

namespace uvo::shell {

// A size in physical pixels.
struct PhysicalSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// A position in physical pixels.
struct PhysicalPosition {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// One display.
struct MonitorInfo {
  std::string name;
  PhysicalSize size;
  PhysicalPosition position;
  PhysicalSize work_area_size;
  PhysicalPosition work_area_position;
  double scale_factor = 1.0;
};

// The state flags of a window.
struct WindowFlags {
  bool focused = false;
  bool fullscreen = false;
  bool maximized = false;
  bool minimized = false;
  bool visible = false;
  bool resizable = false;
  bool decorated = false;
  bool closable = false;
  bool maximizable = false;
  bool minimizable = false;
  bool enabled = false;
  bool always_on_top = false;
};

// One native window with its web view.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  // The window's configuration label ("main").
  virtual std::string label() const = 0;
  // The title bar text.
  virtual std::string title() const = 0;
  // Client area size, outer frame size, and their positions on the screen.
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  virtual PhysicalPosition inner_position() const = 0;
  virtual PhysicalPosition outer_position() const = 0;
  // Device pixels per logical pixel.
  virtual double scale_factor() const = 0;
  // Current state flags.
  virtual WindowFlags flags() const = 0;
  // "light" or "dark".
  virtual std::string theme() const = 0;
  // Maximises, or restores when maximised (only when resizable and maximizable).
  virtual void toggle_maximize() = 0;
  // The display the window is on.
  virtual std::optional<MonitorInfo> current_monitor() const = 0;
  // The web view's size and position inside the window.
  virtual PhysicalSize webview_size() const = 0;
  virtual PhysicalPosition webview_position() const = 0;
  // Opens or closes the web inspector when the build enables it; does nothing otherwise.
  virtual void toggle_devtools() = 0;
  // The address of the page shown in the web view.
  virtual std::string page_uri() const = 0;
  // Gives the window keyboard focus and brings it to the front when it is visible and not minimised;
  // does nothing otherwise.
  virtual void request_focus() = 0;
};

// The windowing platform: windows, displays, the system's default handlers and the process.
class Platform {
 public:
  virtual ~Platform() = default;
  // The window labelled `label`, or nullptr.
  virtual NativeWindow* window(const std::string& label) = 0;
  // Labels of every open window.
  virtual std::vector<std::string> window_labels() const = 0;
  // Every display, the primary one, the one containing a point (physical pixels).
  virtual std::vector<MonitorInfo> monitors() const = 0;
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;
  virtual std::optional<MonitorInfo> monitor_from_point(double x, double y) const = 0;
  // The pointer position on the screen.
  virtual PhysicalPosition cursor_position() const = 0;
  // Opens `uri` with the system's default handler for its scheme.
  virtual Status open_uri(const std::string& uri) = 0;
  // Shows the folder that holds `path` in the system's file manager.
  virtual Status reveal_in_folder(const std::string& path) = 0;
  // Ends the event loop; the process exits with `code`.
  virtual void exit(int code) = 0;
  // Ends the process and starts the installed program again with the command line `arguments` (the first
  // being the program's name as started); returns only on failure.
  virtual Status restart(const std::vector<std::string>& arguments) = 0;
  // Runs `task` on the main thread (from any thread).
  virtual void post_to_main(std::function<void()> task) = 0;
};

}  // namespace uvo::shell

#include "uvo/shell/app_context.h"
#include "uvo/shell/bridge.h"

namespace uvo::shell {

// What a window's web view needs from the shell.
struct WebViewSetup {
  std::string start_uri;                    // first page
  std::string_view icon_png;                // the window icon (PNG bytes), empty for none
  std::string init_script;                  // runs before any page script, on trusted pages only
  std::vector<std::string> script_origins;  // origins whose pages get `init_script`
  // A message posted by a page through the bridge; `reply` must be called once.
  std::function<void(const std::string& raw, const std::string& page_uri, Reply reply)> on_message;
  // A new page was committed in the web view (page state such as listeners is stale).
  std::function<void()> on_page_committed;
};

// The event loop and window creation side of a platform backend.
class PlatformRuntime : public Platform {
 public:
  // Creates a window from `config` with a web view set up as `setup`; an error when it cannot.
  virtual Status create_window(const WindowConfig& config, const WebViewSetup& setup) = 0;
  // Runs the event loop; `on_ready` runs once when it is ready. Returns the process exit code.
  virtual int run_loop(std::function<void()> on_ready) = 0;
  // Calls the page callback `id` of window `label` with a JSON payload (trusted pages only).
  virtual void run_callback(const std::string& label, std::uint32_t id, const std::string& payload_json) = 0;
};

// The platform backend of this build, serving `assets` under the shell's scheme; `app_dir_name` names
// the folders of the web view's persistent storage.
Result<std::unique_ptr<PlatformRuntime>> make_native_platform(const AssetTable* assets,
                                                              const std::string& app_dir_name);

}  // namespace uvo::shell
