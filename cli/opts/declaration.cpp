/*
 * Holds the help options common to all command levels and derives from an option's declaration
 * whether it takes a value and how it is shown.
 */
#include "cli/opts/declaration.h"

namespace opts {

const std::vector<OptionDecl>& HelpOptions() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<OptionDecl> help = {
      {'?', "", "Show this help message", std::nullopt, HelpRequest{}},
      {'h', "help", "Show this help message", std::nullopt, HelpRequest{}},
  };
  return help;
}

bool IsSwitch(const OptionDecl& option) {
  return std::holds_alternative<HelpRequest>(option.target) ||
         std::holds_alternative<bool*>(option.target);
}

std::string DisplayName(const OptionDecl& option) {
  std::string name;
  if (option.short_name != '\0') {
    name.append("/").push_back(option.short_name);
    if (!option.long_name.empty()) name.append(", ");
  }
  if (!option.long_name.empty()) name.append("/").append(option.long_name);
  return name;
}

}  // namespace opts
