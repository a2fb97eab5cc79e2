// Loads the built library as a host application does.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct library_closer {
  void operator()(void* handle) const { dlclose(handle); }
};
using library_handle = std::unique_ptr<void, library_closer>;

library_handle open_library() { return library_handle(dlopen(PELORIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)); }

TEST(LibraryLoad, OpensWithEveryReferenceResolved) {
  const library_handle library = open_library();
  ASSERT_NE(library, nullptr) << dlerror();
}

}  // namespace
