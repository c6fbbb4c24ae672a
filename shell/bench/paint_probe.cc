// Starts a program, waits for its first top-level window to show painted content (the window's area
// is no longer one uniform colour), then lets it settle and sums the resident memory of the program
// and every process it started (for a WebKitGTK program: UI, web and network processes).
// Prints "<milliseconds to first paint> <total RSS in KiB>".
// Usage: paint_probe <settle ms> <program> [args…]   (DISPLAY must be set)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

bool painted(Display* d, Window w) {
  XWindowAttributes attr;
  if (!XGetWindowAttributes(d, w, &attr)) return false;
  XImage* img = XGetImage(d, w, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  unsigned long first = XGetPixel(img, 0, 0);
  bool varied = false;
  for (int y = 0; y < attr.height && !varied; y += 2) {
    for (int x = 0; x < attr.width; x += 2) {
      if (XGetPixel(img, x, y) != first) {
        varied = true;
        break;
      }
    }
  }
  XDestroyImage(img);
  return varied;
}

std::set<pid_t> descendants(pid_t top) {
  std::set<pid_t> out{top};
  bool grew = true;
  while (grew) {
    grew = false;
    DIR* dir = opendir("/proc");
    while (dirent* e = readdir(dir)) {
      pid_t pid = std::atoi(e->d_name);
      if (pid <= 0 || out.count(pid)) continue;
      std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(text.substr(close + 2));
      std::string state;
      pid_t parent = 0;
      rest >> state >> parent;
      if (out.count(parent)) {
        out.insert(pid);
        grew = true;
      }
    }
    closedir(dir);
  }
  return out;
}

long rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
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
  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  Window w = 0;
  double paint_ms = -1;
  while (Clock::now() - start < std::chrono::seconds(60)) {
    if (w == 0) w = find_window(d, child);
    if (w != 0 && painted(d, w)) {
      paint_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    int status;
    if (waitpid(child, &status, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  long total = 0;
  for (pid_t pid : descendants(child)) total += rss_kib(pid);
  kill(-child, SIGTERM);
  kill(child, SIGTERM);
  int status;
  waitpid(child, &status, 0);
  XCloseDisplay(d);
  if (paint_ms < 0) {
    std::fprintf(stderr, "paint_probe: %s never painted\n", argv[2]);
    return 1;
  }
  std::printf("%.1f %ld\n", paint_ms, total);
  return 0;
}
