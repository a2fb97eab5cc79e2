/*
 * Opens a shared library with dlopen, finds its symbols with dlsym and closes it on destruction,
 * turning loader failures into std::runtime_error.
 */
#include "shared_library.hpp"

#include <dlfcn.h>

namespace {

std::string last_loader_error() {
  const char* message = dlerror();
  return message ? message : "unknown dynamic loader error";
}

}  // namespace

// RTLD_NOW resolves every symbol at open, so unresolved dependencies fail here, not at a later
// call.
library::library(const std::string& path) : path_(path), handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) throw std::runtime_error(last_loader_error());
}

library::~library() { dlclose(handle_); }

void* library::address_of(const char* name) const {
  void* address = dlsym(handle_, name);
  if (!address) throw std::runtime_error("symbol " + std::string(name) + " missing from " + path_);
  return address;
}
