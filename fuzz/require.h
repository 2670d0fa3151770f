// The fuzz targets' check of a property: a broken one stops the run, so that
// the fuzzer keeps the input that broke it.
#pragma once

#include <cstdlib>

namespace fuzz {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace fuzz
