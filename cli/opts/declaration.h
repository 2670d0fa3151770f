// The declarative description of a command line: commands with their names,
// aliases, descriptions, positional arguments and options, each option
// pointing at the record field it fills. The records declare themselves once
// in these terms and the one generic parser and help writer read only this.
// A declaration points into its record, so the record must outlive it and
// stay where it is while the declaration is used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace opts {

// Where an option's value goes. A help option has no field: naming it asks
// for the help text.
struct HelpRequest {};
using OptionTarget = std::variant<HelpRequest, bool*, std::string*, std::int32_t*>;

struct OptionDecl {
  char short_name = '\0';  // '\0' when the option has no short name
  std::string long_name;   // empty when the option has no long name
  std::string description;
  std::optional<std::string> default_value;  // text converted like a given value
  OptionTarget target;
};

struct ArgumentDecl {
  std::string name;  // shown in help and messages
  std::string* target = nullptr;
};

struct CommandDecl {
  std::string name;
  std::vector<std::string> aliases;
  std::string description;
  std::vector<ArgumentDecl> args;  // filled in order
  bool args_required = false;
  std::vector<OptionDecl> options;  // in declaration order, help options excluded
};

// The help options every command level offers: /? and /h, /help.
const std::vector<OptionDecl>& HelpOptions();

// True for switches and help options, which take no value.
bool IsSwitch(const OptionDecl& option);

// The option as messages name it: "/l, /limit", "/unencrypted", "/?".
std::string DisplayName(const OptionDecl& option);

}  // namespace opts
