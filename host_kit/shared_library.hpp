// A shared library opened at run time, and typed look-ups of its exported functions.
#pragma once

#include <stdexcept>
#include <string>

class library {
 public:
  // Throws std::runtime_error with the loader's message when the library cannot be opened.
  explicit library(const std::string& path);
  ~library();
  library(const library&) = delete;
  library& operator=(const library&) = delete;

  const std::string& path() const { return path_; }

  // The exported function called name, as a pointer of type F*; throws std::runtime_error when it is missing.
  template <typename F>
  F* symbol(const char* name) const {
    return reinterpret_cast<F*>(address_of(name));
  }

 private:
  void* address_of(const char* name) const;

  std::string path_;
  void* handle_;
};
