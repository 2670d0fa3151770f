// The command line as the user types it: the input's first byte is the
// console width for help texts, then the program path and the words after
// "kovo", each ended by a NUL byte (a word of argv cannot hold one). The
// parser's texts go to string streams, never to the terminal.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/opts/opts.h"
#include "cli/opts/strconv.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

// Every field of the record, as one text.
std::string Snapshot(const opts::KOVOCommand& c) {
  std::string s;
  for (const std::string* text :
       {&c.Backup.Args.Service, &c.Restore.Args.Service, &c.Restore.Args.BackupRef,
        &c.Restore.RestorePoint, &c.Restore.TargetTimestamp, &c.ListBackups.Args.Service,
        &c.Status.Args.Service}) {
    s += std::to_string(text->size()) + ":" + *text + ";";
  }
  for (bool flag : {c.Backup.UnencryptedFlag, c.Restore.UnencryptedFlag, c.Restore.Force,
                    c.ListBackups.UnencryptedFlag, c.Status.UnencryptedFlag}) {
    s += flag ? '1' : '0';
  }
  return s + ";" + std::to_string(c.ListBackups.Limit);
}

bool IsCommandWord(const std::string& word) {
  for (const char* known : {"marketplace", "m", "backup", "b", "restore", "r", "list-backups", "ls",
                            "get-status", "gs"}) {
    if (word == known) return true;
  }
  return false;
}

// A decimal integer with an optional sign: accepted exactly when it is in
// the 32-bit range, with the value strtoll gives.
void CheckInt32(const std::string& word) {
  const auto parsed = opts::ParseInt32(word);
  size_t digits = word.empty() || (word[0] != '+' && word[0] != '-') ? 0 : 1;
  const bool decimal =
      digits < word.size() && word.find_first_not_of("0123456789", digits) == std::string::npos;
  if (!decimal) {
    Require(!parsed.ok());
    return;
  }
  errno = 0;
  const long long value = std::strtoll(word.c_str(), nullptr, 10);
  const bool in_range = errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
  Require(parsed.ok() == in_range);
  if (parsed.ok()) Require(*parsed == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  opts::Settings settings;
  settings.columns = data[0];
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (!word.empty()) words.push_back(word);
  if (words.empty()) return 0;
  settings.program_path = words.front();
  const std::vector<std::string> args(words.begin() + 1, words.end());

  // A record left by an earlier use: a failed parse must not touch it.
  opts::KOVOCommand options;
  options.Backup.Args.Service = "earlier";
  options.Restore.Force = true;
  options.ListBackups.Limit = -7;
  const std::string before = Snapshot(options);

  std::ostringstream out;
  std::ostringstream err;
  const core::Status status = opts::Parse(options, args, settings, out, err);
  if (status.ok()) {
    // Only a command word or an alias can come first after a parse that
    // succeeded: the dispatch relies on it.
    Require(!args.empty() && IsCommandWord(args[0]));
    Require(out.str().empty() && err.str().empty());
  } else {
    Require(Snapshot(options) == before);
    if (opts::IsHelpRequest(status.error())) {
      const std::string help = out.str();
      Require(err.str().empty() && help.size() >= 2 && help.substr(help.size() - 2) == "\n\n");
    } else {
      Require(out.str().empty() && err.str() == status.error().message + "\n");
    }
  }

  for (const std::string& arg : args) CheckInt32(arg);
  return 0;
}
