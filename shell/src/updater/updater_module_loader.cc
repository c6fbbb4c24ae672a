// Loads the updater module that the build put inside this program (updater_module_image.S): its bytes
// go into an anonymous, sealed memory file that the dynamic loader opens. Nothing is read from a path
// on disk, so only the module built with this very program is ever loaded, whatever the environment
// or a download left in the program's folder.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "uvo/shell/updater_module.h"

// The module's image, from updater_module_image.S.
extern "C" const unsigned char kUpdaterModuleImage[];
extern "C" const unsigned char kUpdaterModuleImageEnd[];

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U  // kernels since 6.3; older ones take executable memory files without it
#endif

namespace uvo::shell {
namespace {

using LoadResult = Result<const UpdaterModule*>;

LoadResult load_error(const std::string& reason) {
  return LoadResult::error("the updater could not be loaded: " + reason);
}

std::string errno_text(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

// A memory file holding `size` bytes from `data`, sealed against any change; -1 with `failure` set when
// the system refuses one of the steps.
int sealed_memory_file(const unsigned char* data, std::size_t size, std::string* failure) {
  const unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  int fd = ::memfd_create("uvo-studio-updater", flags | MFD_EXEC);
  if (fd < 0 && errno == EINVAL) fd = ::memfd_create("uvo-studio-updater", flags);
  if (fd < 0) {
    *failure = errno_text("memfd_create");
    return -1;
  }
  std::size_t written = 0;
  while (written < size) {
    ssize_t n = ::write(fd, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *failure = errno_text("write");
      ::close(fd);
      return -1;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    *failure = errno_text("sealing");
    ::close(fd);
    return -1;
  }
  return fd;
}

LoadResult load_from_image() {
  const auto size = static_cast<std::size_t>(kUpdaterModuleImageEnd - kUpdaterModuleImage);
  if (size == 0) return load_error("this build carries no updater module");
  std::string failure;
  int fd = sealed_memory_file(kUpdaterModuleImage, size, &failure);
  if (fd < 0) return load_error(failure);
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The loader keeps its own mappings; the memory file's descriptor is no longer needed.
  ::close(fd);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    return load_error(why != nullptr ? why : "dlopen failed");
  }
  using Entry = const UpdaterModule* (*)(int);
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, kUpdaterModuleEntry));
  const UpdaterModule* module = entry != nullptr ? entry(kUpdaterModuleInterface) : nullptr;
  if (module == nullptr || module->check_for_update == nullptr || module->download_and_install == nullptr) {
    ::dlclose(handle);
    return load_error("the module does not match this program");
  }
  // Loaded for the rest of the process: its code may still be running on an update's thread.
  return module;
}

}  // namespace

Result<const UpdaterModule*> load_updater_module() {
  static std::mutex mu;
  static const UpdaterModule* loaded = nullptr;
  std::lock_guard lock(mu);
  if (loaded != nullptr) return loaded;
  auto result = load_from_image();
  if (result.ok()) loaded = result.value();
  return result;
}

}  // namespace uvo::shell
