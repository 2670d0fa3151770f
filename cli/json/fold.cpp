#include "cli/json/fold.h"

#include "cli/json/utf8.h"

namespace json {
namespace {

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool EqualFoldKey(std::string_view field_key, std::string_view member_key) {
  while (!field_key.empty()) {
    if (member_key.empty()) return false;
    char32_t f, m;
    bool bad_f, bad_m;  // member keys are sanitized; field keys are valid
    const size_t nf = utf8::Decode(field_key, f, bad_f);
    const size_t nm = utf8::Decode(member_key, m, bad_m);
    bool same = f == m;
    if (!same && f < 0x80 && IsLetter(static_cast<unsigned char>(f))) {
      const char32_t lower = f | 0x20;
      if (m < 0x80) {
        same = (m | 0x20) == lower;
      } else if (lower == 'k') {
        same = m == 0x212A;  // Kelvin sign
      } else if (lower == 's') {
        same = m == 0x017F;  // long s
      }
    }
    if (!same) return false;
    field_key.remove_prefix(nf);
    member_key.remove_prefix(nm);
  }
  return member_key.empty();
}

}  // namespace json
