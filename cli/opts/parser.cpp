#include "cli/opts/parser.h"

#include <algorithm>
#include <optional>
#include <set>

#include "cli/core/utf8.h"
#include "cli/opts/help.h"
#include "cli/opts/strconv.h"
#include "cli/opts/suggest.h"

namespace opts {
namespace {

// A word is an option when it starts with "/" or with one "-" and is longer
// than that, or starts with "--" and a third character that is not "-".
bool IsOption(std::string_view word) {
  if (word.size() > 1 && word[0] == '-' && word[1] != '-') return true;
  if (word.size() > 2 && word[0] == '-' && word[1] == '-' && word[2] != '-') return true;
  return word.size() > 1 && word[0] == '/';
}

bool IsSignedNumber(std::string_view word) {
  return word.size() > 1 && word[0] == '-' && word[1] >= '0' && word[1] <= '9';
}

// "a, b or c": all names but the last joined by ", ", then `last_separator`
// and the last one.
std::string JoinList(const std::vector<std::string>& names, std::string_view last_separator) {
  std::string text;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    if (i != 0) text.append(", ");
    text.append(names[i]);
  }
  if (names.size() > 1) text.append(last_separator);
  return text + names.back();
}

class Reader {
 public:
  Reader(const std::vector<CommandDecl>& commands, const std::vector<std::string>& args)
      : commands_(commands), args_(args) {}

  // Reads every word; afterwards exactly one of help_, error_ or neither is set.
  void ReadWords() {
    while (pos_ < args_.size()) {
      const std::string& word = args_[pos_++];
      if (word == "--") {
        while (pos_ < args_.size()) AddPositional(args_[pos_++]);
        return;
      }
      if (!IsOption(word)) {
        if (!AddWord(word)) return;
        continue;
      }
      if (!ReadOption(word)) return;
    }
  }

  // Defaults of every command's options not given, then the required
  // arguments of the chosen command, then the command itself.
  void Finish() {
    for (const CommandDecl& command : commands_) {
      for (const OptionDecl& option : command.options) {
        if (given_.count(&option) == 0 && option.default_value) {
          if (!Store(option, *option.default_value)) return;
        }
      }
    }
    if (chosen_ != nullptr) {
      if (chosen_->args_required && next_arg_ < chosen_->args.size()) {
        std::vector<std::string> missing;
        for (std::size_t i = next_arg_; i < chosen_->args.size(); ++i) {
          missing.push_back("`" + chosen_->args[i].name + "`");
        }
        error_ = missing.size() == 1 ? "the required argument " + missing[0] + " was not provided"
                                     : "the required arguments " + JoinList(missing, " and ") +
                                           " were not provided";
      }
      return;
    }
    ReportMissingCommand();
  }

  bool help() const { return help_; }
  const std::optional<std::string>& error() const { return error_; }
  const CommandDecl* chosen() const { return chosen_; }

 private:
  // A word that is not an option: the command word, an argument, or an
  // unknown command that stops the reading.
  bool AddWord(const std::string& word) {
    if (chosen_ != nullptr) {
      AddPositional(word);
      return true;
    }
    for (const CommandDecl& command : commands_) {
      const bool alias =
          std::find(command.aliases.begin(), command.aliases.end(), word) != command.aliases.end();
      if (command.name == word || alias) {
        chosen_ = &command;
        return true;
      }
    }
    rest_.push_back(word);
    return false;
  }

  // Fills the chosen command's next argument; words beyond its last are kept
  // aside and ignored.
  void AddPositional(const std::string& word) {
    if (chosen_ != nullptr && next_arg_ < chosen_->args.size()) {
      *chosen_->args[next_arg_++].target = word;
    } else {
      rest_.push_back(word);
    }
  }

  // The options known now: the help options, and the chosen command's.
  const OptionDecl* FindLong(std::string_view name) const {
    return Find([&](const OptionDecl& o) { return !o.long_name.empty() && o.long_name == name; });
  }
  const OptionDecl* FindShort(std::string_view name) const {
    return Find([&](const OptionDecl& o) {
      return o.short_name != '\0' && name.size() == 1 && name[0] == o.short_name;
    });
  }
  template <class Match>
  const OptionDecl* Find(Match match) const {
    for (const OptionDecl& option : HelpOptions()) {
      if (match(option)) return &option;
    }
    if (chosen_ != nullptr) {
      for (const OptionDecl& option : chosen_->options) {
        if (match(option)) return &option;
      }
    }
    return nullptr;
  }

  // Splits an option word into its name and a value given with it: "=" after
  // "-" or "--", ":" after "/". "/X" is short, any longer "/" word is long.
  bool ReadOption(std::string_view word) {
    std::size_t prefix = 1;
    bool is_long = false;
    char separator = '=';
    if (word.substr(0, 2) == "--") {
      prefix = 2;
      is_long = true;
    } else if (word[0] == '/') {
      is_long = word.size() > 2;
      separator = ':';
    }
    std::string_view name = word.substr(prefix);
    std::optional<std::string> value;
    const std::size_t at = name.find(separator);
    if ((is_long && at != std::string_view::npos) || (!is_long && at == 1)) {
      value = std::string(name.substr(at + 1));
      name = name.substr(0, at);
    }
    return is_long ? ReadLong(name, value) : ReadShort(name, value);
  }

  bool ReadLong(std::string_view name, const std::optional<std::string>& value) {
    const OptionDecl* option = FindLong(name);
    if (option == nullptr) return Fail("unknown flag `" + std::string(name) + "'");
    return Apply(*option, true, value);
  }

  // A group of one-letter options; only the last may take the next word as
  // its value, and when the first takes a value the rest of the word is it.
  bool ReadShort(std::string_view letters, std::optional<std::string> value) {
    if (!value && !letters.empty()) {
      const std::size_t first = core::utf8::Decode(letters, 0).size;
      const OptionDecl* option = FindShort(letters.substr(0, first));
      if (first < letters.size() && option != nullptr && !IsSwitch(*option)) {
        value = std::string(letters.substr(first));
        letters = letters.substr(0, first);
      }
    }
    for (std::size_t i = 0; i < letters.size();) {
      const core::utf8::Rune r = core::utf8::Decode(letters, i);
      std::string letter;
      core::utf8::Append(letter, r.value);
      const OptionDecl* option = FindShort(letter);
      if (option == nullptr) return Fail("unknown flag `" + letter + "'");
      i += r.size;
      if (!Apply(*option, i == letters.size(), value)) return false;
    }
    return true;
  }

  // Sets one option. `can_take_next` allows the next word as its value when
  // none came with the option itself.
  bool Apply(const OptionDecl& option, bool can_take_next,
             const std::optional<std::string>& value) {
    const std::string shown = DisplayName(option);
    if (IsSwitch(option)) {
      if (value) return Fail("bool flag `" + shown + "' cannot have an argument");
      if (std::holds_alternative<HelpRequest>(option.target)) {
        help_ = true;
        return false;
      }
      *std::get<bool*>(option.target) = true;
      given_.insert(&option);
      return true;
    }

    std::string text;
    if (value) {
      text = *value;
    } else if (can_take_next && pos_ < args_.size()) {
      text = args_[pos_++];
      const bool number = std::holds_alternative<std::int32_t*>(option.target);
      if (IsOption(text) && !(number && IsSignedNumber(text))) {
        return Fail("expected argument for flag `" + shown + "', but got option `" + text + "'");
      }
      if (text == "--") {
        return Fail("expected argument for flag `" + shown + "', but got double dash `--'");
      }
    } else {
      return Fail("expected argument for flag `" + shown + "'");
    }

    if (!text.empty() && text[0] == '"') {
      core::Result<std::string> unquoted = Unquote(text);
      if (!unquoted) return InvalidValue(option, unquoted.error());
      text = std::move(unquoted).value();
    }
    if (!Store(option, text)) return false;
    given_.insert(&option);
    return true;
  }

  // Converts `text` into the option's field.
  bool Store(const OptionDecl& option, const std::string& text) {
    if (std::string* const* field = std::get_if<std::string*>(&option.target)) {
      **field = text;
      return true;
    }
    if (std::int32_t* const* field = std::get_if<std::int32_t*>(&option.target)) {
      core::Result<std::int32_t> number = ParseInt32(text);
      if (!number) return InvalidValue(option, number.error());
      **field = *number;
      return true;
    }
    return Fail("bool flag `" + DisplayName(option) + "' cannot have an argument");
  }

  bool InvalidValue(const OptionDecl& option, const core::Error& reason) {
    const char* type = std::holds_alternative<std::int32_t*>(option.target) ? "int" : "string";
    return Fail("invalid argument for flag `" + DisplayName(option) + "' (expected " + type +
                "): " + reason.message);
  }

  void ReportMissingCommand() {
    std::vector<std::string> names;
    for (const CommandDecl& command : commands_) names.push_back(command.name);
    std::sort(names.begin(), names.end());
    if (names.empty()) return;
    if (rest_.empty()) {
      error_ = "Please specify one command of: " + JoinList(names, " or ");
      return;
    }
    const std::string& word = rest_.front();
    error_ = "Unknown command `" + word + "'";
    if (const std::optional<std::string> close = Suggest(word, names)) {
      *error_ += ", did you mean `" + *close + "'?";
    } else {
      *error_ += ". Please specify one command of: " + JoinList(names, " or ");
    }
  }

  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  const std::vector<CommandDecl>& commands_;
  const std::vector<std::string>& args_;
  std::size_t pos_ = 0;
  const CommandDecl* chosen_ = nullptr;
  std::size_t next_arg_ = 0;
  std::vector<std::string> rest_;  // words that fill no argument
  std::set<const OptionDecl*> given_;
  bool help_ = false;
  std::optional<std::string> error_;
};

}  // namespace

std::string ProgramName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

core::Status ParseCommandLine(const std::vector<CommandDecl>& commands,
                              const std::vector<std::string>& args, const Settings& settings,
                              std::ostream& out, std::ostream& err) {
  Reader reader(commands, args);
  reader.ReadWords();
  if (reader.help()) {
    out << HelpText(commands, reader.chosen(), ProgramName(settings.program_path), settings.columns)
        << '\n';
    return core::Fail(core::ErrorKind::kHelpRequested, "help requested");
  }
  if (!reader.error()) reader.Finish();
  if (reader.error()) {
    err << *reader.error() << '\n';
    return core::Fail(*reader.error());
  }
  return {};
}

bool IsHelpRequest(const core::Error& error) {
  return error.kind == core::ErrorKind::kHelpRequested;
}

}  // namespace opts
