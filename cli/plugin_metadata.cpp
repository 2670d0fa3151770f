
/*
 * Turns a version text into the plugin's metadata record. GetMetadata hands its stored text to
 * MetadataFor, which gets the three numbers from versionFromSemver and fills the record only when
 * that succeeds. One fixed phrase is answered directly; other texts go to ParseSemver, which
 * checks and cuts off the build and pre-release parts before reading the numbers. Failures come
 * back as results, with the whole input added to the message on the way up.
 */
#include "cli/core/ascii.h"
#include "cli/core/quote.h"
#include "cli/plugin.h"
#include "kovo_version.h"

namespace shell {

const std::string_view version = build_info::kVersion;

namespace {

constexpr const char* kUsage =
    "cf kovo marketplace\n"
    "   cf kovo list-backups SERVICE [-l <num> | --limit <num>] [--unencrypted]\n"
    "   cf kovo backup SERVICE [--unencrypted]\n"
    "   cf kovo get-status SERVICE [--unencrypted]\n"
    "   cf kovo restore SERVICE BACKUP-ID|SOURCE-SERVICE-INSTANCE-GUID\n"
    "       [-r full-only|latest|point-in-time | --restore-point=full-only|latest|point-in-time]\n"
    "       [-t timestamp | --target-time=timestamp]\n"
    "       [--force]\n"
    "       [--unencrypted]\n";

using core::ascii::IsDigit;

bool IsIdentifierChar(char c) { return IsDigit(c) || core::ascii::IsLetter(c) || c == '-'; }

// True for an empty text as well, so both callers reject empty input before they ask.
bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Keeps empty parts, which the callers rely on to refuse them: "1..3" gives "1", "" and "3", and
// an empty text gives one empty part. The parts are views into the caller's text.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// A numeric identifier: "0" or digits without a leading zero, within range.
core::Result<int64_t> Number(std::string_view text, std::string_view what) {
  std::string name(what);
  if (text.empty()) return core::Fail(name + " number is empty");
  if (!AllDigits(text))
    return core::Fail(name + " number " + core::Quote(text) + " is not a number");
  if (text.size() > 1 && text[0] == '0') {
    return core::Fail(name + " number " + core::Quote(text) + " has a leading zero");
  }
  int64_t value = 0;
  for (char c : text) {
    int digit = c - '0';
    // Tested before multiplying, because signed overflow is undefined. With value at
    // 922337203685477580, a next digit 7 still passes and gives INT64_MAX, while 8 lowers the
    // bound to 922337203685477579 and fails.
    if (value > (INT64_MAX - digit) / 10) {
      return core::Fail(name + " number " + core::Quote(text) + " is too large");
    }
    value = value * 10 + digit;
  }
  return value;
}

core::Status Identifiers(std::string_view text, std::string_view what, bool numeric_rule) {
  std::string name(what);
  for (std::string_view id : Split(text, '.')) {
    if (id.empty()) return core::Fail("empty " + name + " identifier");
    for (char c : id) {
      if (!IsIdentifierChar(c)) {
        return core::Fail(name + " identifier " + core::Quote(id) + " has an invalid character");
      }
    }
    // With the rule on, "01" fails, while "0" and "0A" pass.
    if (numeric_rule && id.size() > 1 && id[0] == '0' && AllDigits(id)) {
      return core::Fail(name + " identifier " + core::Quote(id) + " has a leading zero");
    }
  }
  return {};
}

core::Result<VersionType> ParseSemver(std::string_view in) {
  std::string_view rest = in;
  // The build part comes off first because it may hold hyphens: in "1.0.0+a-b" a search for '-'
  // would otherwise cut inside it. A second '+' stays in the build text and fails there as an
  // invalid character.
  size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    auto build = Identifiers(rest.substr(plus + 1), "build", false);
    if (!build.ok()) return build.error();
    rest = rest.substr(0, plus);
  }
  // Only the first hyphen separates; later ones belong to the identifiers, so "1.2.3----RC" leaves
  // "---RC" to check.
  size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    auto pre = Identifiers(rest.substr(dash + 1), "pre-release", true);
    if (!pre.ok()) return pre.error();
    rest = rest.substr(0, dash);
  }
  std::vector<std::string_view> core_parts = Split(rest, '.');
  if (core_parts.size() != 3) return core::Fail("expected MAJOR.MINOR.PATCH");
  VersionType triple;
  auto major = Number(core_parts[0], "major");
  if (!major.ok()) return major.error();
  auto minor = Number(core_parts[1], "minor");
  if (!minor.ok()) return minor.error();
  auto patch = Number(core_parts[2], "patch");
  if (!patch.ok()) return patch.error();
  triple.Major = *major;
  triple.Minor = *minor;
  // The patch number goes into the field called Build; the text after '+' is not stored.
  triple.Build = *patch;
  return triple;
}

}  // namespace

core::Result<VersionType> versionFromSemver(std::string_view in) {
  if (in == "built from source") return VersionType{0, 0, 1};
  auto triple = ParseSemver(in);
  if (!triple.ok())
    return core::Wrap("invalid semantic version " + core::Quote(in), triple.error());
  return triple;
}

core::Result<PluginMetadata> MetadataFor(std::string_view versionText) {
  auto triple = versionFromSemver(versionText);
  if (!triple.ok()) return triple.error();
  PluginMetadata record;
  record.Name = "Solvane";
  record.Version = *triple;
  record.MinCliVersion = VersionType{6, 7, 0};
  Command command;
  command.Name = "kovo";
  command.HelpText = "solvane operations";
  command.UsageDetails.Usage = kUsage;
  record.Commands.push_back(std::move(command));
  return record;
}

core::Result<PluginMetadata> BasicPlugin::GetMetadata() const { return MetadataFor(versionText_); }

}  // namespace shell
