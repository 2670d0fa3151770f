/*
 * Writes the help text for the whole program or for one chosen command. HelpText first has
 * MakeLayout measure the names to fix a common description column; then WriteOption pads each
 * option to that column and WrapText breaks the description, indenting later lines to match.
 * Without a chosen command, the commands are listed by name, their descriptions unwrapped.
 * Everything is appended to one string, which is returned.
 */
#include "cli/opts/help.h"

#include <algorithm>

#include "cli/core/ascii.h"
#include "cli/core/utf8.h"

namespace opts {
namespace {

// WrapText cuts pieces of width - 1, so this floor also keeps that from reaching zero.
constexpr std::size_t kMinWrapWidth = 10;
constexpr int kDefaultColumns = 80;

std::string_view TrimSpace(std::string_view text) {
  return core::ascii::Trim(text, core::ascii::kSpace);
}

bool TakesValue(const OptionDecl& option) { return !IsSwitch(option); }

struct Layout {
  bool has_short = false;
  std::size_t column = 0;  // where descriptions start, counted from 0
  std::size_t width = 0;   // room for descriptions
};

// The description column is 10 past the longest long option or argument
// name; names of a subcommand count four more for their deeper indent.
Layout MakeLayout(const CommandDecl* chosen, int columns) {
  Layout layout;
  std::size_t longest = 0;
  const auto measure = [&](std::string_view name, bool nested) {
    longest = std::max(longest, core::utf8::Count(name) + (nested ? 4 : 0));
  };
  for (const OptionDecl& option : HelpOptions()) {
    layout.has_short = layout.has_short || option.short_name != '\0';
    measure(option.long_name, false);
  }
  if (chosen != nullptr) {
    // A subcommand has help options of its own, which count as nested.
    for (const OptionDecl& option : HelpOptions()) measure(option.long_name, true);
    for (const ArgumentDecl& arg : chosen->args) measure(arg.name, true);
    for (const OptionDecl& option : chosen->options) {
      layout.has_short = layout.has_short || option.short_name != '\0';
      measure(option.long_name, true);
    }
  }
  // For list-backups the longest is "unencrypted", 11 + 4 = 15, so the column is 25, and 80
  // columns leave 55 for descriptions.
  layout.column = longest + 10;
  if (columns <= 0) columns = kDefaultColumns;
  // Signed, because a narrow terminal can make it negative: 20 columns less 25 is -5, which
  // becomes the minimum of 10.
  const long room = static_cast<long>(columns) - static_cast<long>(layout.column);
  layout.width = static_cast<std::size_t>(std::max<long>(room, kMinWrapWidth));
  return layout;
}

void WriteOption(std::string& out, const OptionDecl& option, const Layout& layout, bool nested) {
  std::string line(nested ? 6 : 2, ' ');
  if (option.short_name != '\0') {
    line.append("/").push_back(option.short_name);
  } else if (layout.has_short) {
    // Blanks stand in for a missing short name and its comma, so long names line up: "/limit" and
    // "/unencrypted" both start ten characters into a nested line.
    line.append("  ");
  }
  if (!option.long_name.empty()) {
    if (option.short_name != '\0') {
      line.append(", ");
    } else if (layout.has_short) {
      line.append("  ");
    }
    line.append("/").append(option.long_name);
  }
  if (TakesValue(option)) line.append(":");
  out.append(line);

  if (!option.description.empty()) {
    // The test keeps the unsigned difference from wrapping round. A nested "/l, /limit:" ends
    // after 17 characters, so 8 blanks lead to column 25.
    if (line.size() < layout.column) out.append(layout.column - line.size(), ' ');
    std::string description = option.description;
    if (option.default_value) description.append(" (default: " + *option.default_value + ")");
    out.append(WrapText(description, layout.width, std::string(layout.column, ' ')));
  }
  out.append("\n");
}

// Sorts pointers, leaving the caller's vector in its order; they are valid only while that vector
// is unchanged.
std::vector<const CommandDecl*> SortedByName(const std::vector<CommandDecl>& commands) {
  std::vector<const CommandDecl*> sorted;
  for (const CommandDecl& command : commands) sorted.push_back(&command);
  std::sort(sorted.begin(), sorted.end(),
            [](const CommandDecl* a, const CommandDecl* b) { return a->name < b->name; });
  return sorted;
}

}  // namespace

std::string WrapText(std::string_view text, std::size_t width, std::string_view indent) {
  width = std::max(width, kMinWrapWidth);
  std::string out;
  bool first = true;
  const auto emit = [&](std::string_view piece, std::string_view suffix) {
    // The first piece gets no indent, since WriteOption has already padded its line up to the
    // column.
    if (!first) out.append("\n").append(indent);
    out.append(piece).append(suffix);
    first = false;
  };
  std::string_view rest = TrimSpace(text);
  while (rest.size() > width) {
    const std::size_t space = rest.substr(0, width).rfind(' ');
    // With width 10, "Allow unencrypted" breaks at the space after "Allow"; "unencrypted" has none
    // in its first ten, so "unencrypt-" and "ed" follow.
    if (space == std::string_view::npos) {
      emit(rest.substr(0, width - 1), "-");
      rest = TrimSpace(rest.substr(width - 1));
    } else {
      emit(TrimSpace(rest.substr(0, space)), "");
      rest = TrimSpace(rest.substr(space));
    }
  }
  if (!rest.empty()) emit(rest, "");
  return out;
}

std::string HelpText(const std::vector<CommandDecl>& commands, const CommandDecl* chosen,
                     std::string_view program, int columns) {
  const Layout layout = MakeLayout(chosen, columns);
  std::string out = "Usage:\n  ";
  out.append(program).append(" [OPTIONS]");
  if (chosen != nullptr) {
    out.append(" ").append(chosen->name);
    if (!chosen->options.empty()) out.append(" [" + chosen->name + "-OPTIONS]");
    // Arguments appear only in this usage line, yet their names still count in the layout.
    for (std::size_t i = 0; i < chosen->args.size(); ++i) {
      out.append(" ").append(chosen->args[i].name);
    }
  } else {
    out.append(" <command>");
  }
  out.append("\n\nHelp Options:\n");
  for (const OptionDecl& option : HelpOptions()) WriteOption(out, option, layout, false);

  if (chosen != nullptr && !chosen->options.empty()) {
    out.append("\n[" + chosen->name + " command options]\n");
    for (const OptionDecl& option : chosen->options) WriteOption(out, option, layout, true);
  }

  if (chosen == nullptr && !commands.empty()) {
    const std::vector<const CommandDecl*> sorted = SortedByName(commands);
    std::size_t longest = 0;
    for (const CommandDecl* command : sorted) longest = std::max(longest, command->name.size());
    out.append("\nAvailable commands:\n");
    for (const CommandDecl* command : sorted) {
      out.append("  ").append(command->name);
      // Descriptions start two blanks past the longest name: beside "list-backups" (12), "backup"
      // gets 12 - 6 + 2 = 8.
      out.append(longest - command->name.size() + 2, ' ').append(command->description);
      if (!command->aliases.empty()) {
        out.append(" (aliases: ");
        for (std::size_t i = 0; i < command->aliases.size(); ++i) {
          if (i != 0) out.append(", ");
          out.append(command->aliases[i]);
        }
        out.append(")");
      }
      out.append("\n");
    }
  }
  return out;
}

}  // namespace opts
