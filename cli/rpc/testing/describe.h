// Decoded gob values as text, for comparing streams in tests and fuzzing.
// The plugin does not link it.
#pragma once

#include <string>

#include "cli/rpc/gob_value.h"

namespace rpc::gob {

// A canonical one-line rendering, for comparing decoded streams in tests:
// true/false, 12 (int), 12u (uint), f<16 hex digits> (float bits),
// c<hex>,<hex> (complex), "..." (string) and b"..." (bytes) with bytes outside
// 0x20-0x7e and the characters " and \ written as \xNN, {Name:v,...} (struct
// fields in wire order), [v,...] (slice, array), map[k:v,...] (entries sorted
// by the rendering of the key), <skipped> (opaque).
std::string Describe(const Value& value);

}  // namespace rpc::gob
