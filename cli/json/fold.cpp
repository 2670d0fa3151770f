/*
 * Walks both keys one code point at a time, each advancing by its own rune size, so keys of
 * different byte lengths can still match.
 */
#include "cli/json/fold.h"

#include "cli/core/ascii.h"
#include "cli/core/utf8.h"

namespace json {
bool EqualFoldKey(std::string_view field_key, std::string_view member_key) {
  while (!field_key.empty()) {
    if (member_key.empty()) return false;
    // Member keys are sanitized; field keys are valid.
    const core::utf8::Rune rf = core::utf8::Decode(field_key);
    const core::utf8::Rune rm = core::utf8::Decode(member_key);
    const char32_t f = rf.value, m = rm.value;
    bool same = f == m;
    if (!same && f < 0x80 && core::ascii::IsLetter(static_cast<char>(f))) {
      const char32_t lower = f | 0x20;
      // f is a letter here, so m with bit 0x20 set equals lower only for that letter's two cases.
      if (m < 0x80) {
        same = (m | 0x20) == lower;
      } else if (lower == 'k') {
        same = m == 0x212A;  // Kelvin sign
      } else if (lower == 's') {
        same = m == 0x017F;  // long s
      }
    }
    if (!same) return false;
    field_key.remove_prefix(rf.size);
    member_key.remove_prefix(rm.size);
  }
  return member_key.empty();
}

}  // namespace json
