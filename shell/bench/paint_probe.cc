// Starts a program, waits for its first top-level window to show painted content (the window's area
// is no longer one uniform colour), then lets it settle and sums the resident memory of the program
// and every process it started (for a WebKitGTK program: UI, web and network processes). Finally ends
// the whole process group and waits until every one of its processes is gone, so the next measured
// start does not share the machine with this one's shutdown.
// Prints "<milliseconds to first paint> <total RSS in KiB>".
// Usage: paint_probe <settle ms> <program> [args…]   (DISPLAY must be set)
//
// The probe looks at the window's pixels only when the X server reports that something was drawn into
// it (the DAMAGE extension), and learns of new windows from the server's notifications, so the probe
// itself takes little processor time from the program it measures (the pixels come through shared
// memory when the server offers it). A check every 10 ms covers drawing the server does not report.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The slow check's period: drawing the server does not report is seen at most this late.
constexpr std::chrono::milliseconds kLookEvery{10};

bool window_pid(Display* d, Window w, pid_t* out) {
  Atom prop = XInternAtom(d, "_NET_WM_PID", True);
  if (prop == None) return false;
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) != Success ||
      data == nullptr) {
    return false;
  }
  *out = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  XFree(data);
  return n == 1;
}

// The first viewable top-level window wider than 400 pixels that belongs to `pid`, or 0.
Window find_window(Display* d, pid_t pid) {
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(d, root, &root, &parent, &children, &n) == 0) return 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) {
    XWindowAttributes attr;
    pid_t owner = 0;
    if (XGetWindowAttributes(d, children[i], &attr) && attr.map_state == IsViewable && attr.width > 400 &&
        window_pid(d, children[i], &owner) && owner == pid) {
      found = children[i];
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Reads a window's pixels: through shared memory when the server offers it (no copy through the
// connection), else with a plain image request.
class PixelReader {
 public:
  explicit PixelReader(Display* d) : d_(d), shm_(XShmQueryExtension(d)) {}
  ~PixelReader() { release(); }

  // Whether window `w` shows more than one colour.
  bool painted(Window w) {
    XWindowAttributes attr;
    if (!XGetWindowAttributes(d_, w, &attr)) return false;
    XImage* img = read(w, attr);
    if (img == nullptr) return false;
    unsigned long first = XGetPixel(img, 0, 0);
    bool varied = false;
    for (int y = 0; y < attr.height && !varied; y += 2) {
      if (img->bits_per_pixel == 32) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(img->data + static_cast<long>(y) * img->bytes_per_line);
        for (int x = 0; x < attr.width && !varied; x += 2) varied = (row[x] & 0xffffff) != (first & 0xffffff);
      } else {
        for (int x = 0; x < attr.width && !varied; x += 2) varied = XGetPixel(img, x, y) != first;
      }
    }
    if (img != shm_image_) XDestroyImage(img);
    return varied;
  }

 private:
  XImage* read(Window w, const XWindowAttributes& attr) {
    if (shm_ && (shm_image_ == nullptr || shm_image_->width != attr.width || shm_image_->height != attr.height)) {
      release();
      shm_image_ = XShmCreateImage(d_, attr.visual, attr.depth, ZPixmap, nullptr, &segment_, attr.width, attr.height);
      if (shm_image_ != nullptr) {
        segment_.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(shm_image_->bytes_per_line) * attr.height, IPC_CREAT | 0600);
        segment_.shmaddr = shm_image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        attached_ = segment_.shmid >= 0 && segment_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(d_, &segment_);
        XSync(d_, False);
        if (segment_.shmid >= 0) shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (!attached_) {
          release();
          shm_ = false;
        }
      }
    }
    if (shm_image_ != nullptr && XShmGetImage(d_, w, shm_image_, 0, 0, AllPlanes)) return shm_image_;
    return XGetImage(d_, w, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
  }

  void release() {
    if (shm_image_ == nullptr) return;
    if (attached_) XShmDetach(d_, &segment_);
    XSync(d_, False);
    if (segment_.shmaddr != nullptr && segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
    shm_image_->data = nullptr;
    XDestroyImage(shm_image_);
    shm_image_ = nullptr;
    attached_ = false;
    segment_ = {};
  }

  Display* d_;
  bool shm_;
  XImage* shm_image_ = nullptr;
  XShmSegmentInfo segment_{};
  bool attached_ = false;
};

// The process ids whose stat line satisfies `keep(pid, state, parent, group)`.
template <typename Keep>
std::set<pid_t> scan_processes(Keep keep) {
  std::set<pid_t> out;
  DIR* dir = opendir("/proc");
  while (dirent* e = readdir(dir)) {
    pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    pid_t group = 0;
    rest >> state >> parent >> group;
    if (keep(pid, state, parent, group)) out.insert(pid);
  }
  closedir(dir);
  return out;
}

std::set<pid_t> descendants(pid_t top) {
  std::set<pid_t> out{top};
  bool grew = true;
  while (grew) {
    auto found = scan_processes([&](pid_t pid, const std::string&, pid_t parent, pid_t) {
      return out.count(pid) == 0 && out.count(parent) != 0;
    });
    grew = !found.empty();
    out.insert(found.begin(), found.end());
  }
  return out;
}

// Live (not yet reaped or zombie) processes of process group `group`.
std::size_t live_in_group(pid_t group) {
  return scan_processes([&](pid_t, const std::string& state, pid_t, pid_t g) { return g == group && state != "Z"; })
      .size();
}

long rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Ends process group `group` (led by `child`): a request to end, then, after 5 s, a kill; returns once
// none of its processes runs any more.
void end_group(pid_t group, pid_t child) {
  kill(-group, SIGTERM);
  int status;
  waitpid(child, &status, 0);
  auto asked = Clock::now();
  bool killed = false;
  while (live_in_group(group) != 0) {
    if (!killed && Clock::now() - asked > std::chrono::seconds(5)) {
      kill(-group, SIGKILL);
      killed = true;
    }
    if (Clock::now() - asked > std::chrono::seconds(10)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Milliseconds from `start` until the first window of `child` shows painted content; -1 when it ends
// first or after a minute.
double wait_for_paint(Display* d, int damage_event, Clock::time_point start, pid_t child) {
  Window w = 0;
  Damage damage = 0;
  double paint_ms = -1;
  PixelReader pixels(d);
  auto last_look = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(60)) {
    bool look = false;
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == MapNotify && w == 0) look = true;
      if (event.type == damage_event + XDamageNotify && w != 0) look = true;
    }
    if (Clock::now() - last_look >= kLookEvery) look = true;
    if (look) {
      last_look = Clock::now();
      if (w == 0) {
        w = find_window(d, child);
        if (w != 0) damage = XDamageCreate(d, w, XDamageReportNonEmpty);
      }
      if (w != 0) {
        // Taking the damage before reading the pixels: whatever is drawn after this read reports anew.
        XDamageSubtract(d, damage, None, None);
        if (pixels.painted(w)) {
          paint_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
          break;
        }
      }
    }
    int status;
    if (waitpid(child, &status, WNOHANG) == child) break;
    pollfd pfd{ConnectionNumber(d), POLLIN, 0};
    poll(&pfd, 1, static_cast<int>(kLookEvery.count()));
  }
  if (damage != 0) XDamageDestroy(d, damage);
  return paint_ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: paint_probe <settle ms> <program> [args...]\n");
    return 2;
  }
  int settle_ms = std::atoi(argv[1]);
  // Windows come and go while we look at them; a vanished one is simply skipped.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "paint_probe: no display\n");
    return 1;
  }
  int damage_event = 0;
  int damage_error = 0;
  if (!XDamageQueryExtension(d, &damage_event, &damage_error)) {
    std::fprintf(stderr, "paint_probe: the X server has no DAMAGE extension\n");
    return 1;
  }
  // New top-level windows and their mapping are announced on the root window.
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  setpgid(child, child);
  double paint_ms = wait_for_paint(d, damage_event, start, child);
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  long total = 0;
  for (pid_t pid : descendants(child)) total += rss_kib(pid);
  end_group(child, child);
  XCloseDisplay(d);
  if (paint_ms < 0) {
    std::fprintf(stderr, "paint_probe: %s never painted\n", argv[2]);
    return 1;
  }
  std::printf("%.1f %ld\n", paint_ms, total);
  return 0;
}
