#include <sycl/sycl.hpp>
#include <gtest/gtest.h>
