// Help texts through the public entry: layout, description column and
// wrapping, byte for byte.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/opts/opts.h"

namespace opts {
namespace {

// Holds what one call of Help produced. `help` is true only when the parse failed and the failure
// was a help request; a successful parse and an ordinary error both leave it false.
struct Output {
  bool help = false;
  std::string out;
  std::string err;
};

// Runs `args` through Parse with string streams in place of the console. The default path ends in
// "/kovo", which is why the expected texts below start their usage line with "kovo".
Output Help(const std::vector<std::string>& args, int columns = 80,
            const std::string& program = "/home/user/.cf/plugins/kovo") {
  // The filled record is dropped here; these tests look at the streams and the kind of failure.
  KOVOCommand options;
  std::ostringstream out, err;
  const core::Status status = Parse(options, args, Settings{program, columns}, out, err);
  // The order of the test matters: error() is read only once the status is known to be a failure.
  return {!status.ok() && IsHelpRequest(status.error()), out.str(), err.str()};
}

// The command list, which no width wraps.
const std::string kCommands = R"(Available commands:
  backup        backup a service instance (aliases: b)
  get-status    get the status for a service instance (aliases: gs)
  list-backups  list backups for a service instance (aliases: ls)
  marketplace   service KOVO support (aliases: m)
  restore       restore a service instance (aliases: r)

)";

// Descriptions start at byte 14: an indent of 2, the 9 bytes of "/h, /help" and a gap of 3. The
// blank line at the end comes from the extra line feed that ParseCommandLine writes after the help
// text. kCommands must stay defined above, since strings in one file are built in the order of
// their definitions.
const std::string kTopHelp = R"(Usage:
  kovo [OPTIONS] <command>

Help Options:
  /?          Show this help message
  /h, /help   Show this help message

)" + kCommands;

// An option without a short letter is indented by 10 instead of 6, so that the long names line up
// behind "/l, ". A colon after the name marks an option that takes a value. The description column
// is 25 here: 10 for the indent, 12 for "/unencrypted" and 3 for the gap.
const std::string kListBackupsHelp = R"(Usage:
  kovo [OPTIONS] list-backups [list-backups-OPTIONS] SERVICE

Help Options:
  /?                     Show this help message
  /h, /help              Show this help message

[list-backups command options]
          /unencrypted   Allow unencrypted connections
      /l, /limit:        Number of recent backups to display (default: 5)

)";

// The help of a command whose only option is /unencrypted: CMD stands for
// its name.
std::string UnencryptedOnlyHelp(const std::string& command) {
  // The name does not move the description column, so one template with column 25 serves both the
  // short "backup" and the longer "get-status".
  std::string text = R"(Usage:
  kovo [OPTIONS] CMD [CMD-OPTIONS] SERVICE

Help Options:
  /?                     Show this help message
  /h, /help              Show this help message

[CMD command options]
          /unencrypted   Allow unencrypted connections

)";
  // Each search starts again at the front and the loop ends when no placeholder is left, so
  // `command` must not itself contain "CMD", or it would never end.
  for (size_t at; (at = text.find("CMD")) != std::string::npos;) text.replace(at, 3, command);
  return text;
}

const std::string kBackupHelp = UnencryptedOnlyHelp("backup");
const std::string kStatusHelp = UnencryptedOnlyHelp("get-status");

// With neither options nor arguments, the usage line ends at the name and there is no bracketed
// section. The descriptions still start at byte 18, not at 14 as in kTopHelp, so the two texts
// cannot share their option lines.
const std::string kMarketplaceHelp = R"(Usage:
  kovo [OPTIONS] marketplace

Help Options:
  /?              Show this help message
  /h, /help       Show this help message

)";

// Descriptions start at byte 52, which leaves 28 of the 80 columns. "Allow unencrypted
// connections" has 29 bytes and wraps, while "Backup timestamp for restore" has exactly 28 and
// stays whole. "incremental or point-in-time" is 28 bytes too, but more text follows it, and the
// break is made at the last space inside those 28 bytes.
const std::string kRestoreHelp = R"(Usage:
  kovo [OPTIONS] restore [restore-OPTIONS] SERVICE BACKUP-ID|SOURCE-SERVICE-INSTANCE-GUID

Help Options:
  /?                                                Show this help message
  /h, /help                                         Show this help message

[restore command options]
          /unencrypted                              Allow unencrypted
                                                    connections
      /f, /force                                    Force restore without
                                                    confirmation
      /r, /restore-point:                           incremental or
                                                    point-in-time restore type
      /t, /target-time:                             Backup timestamp for restore

)";

// The column stays at 25, which leaves 15 bytes for descriptions. The usage line is longer than 40
// bytes and is still not wrapped.
const std::string kListBackupsHelp40 = R"(Usage:
  kovo [OPTIONS] list-backups [list-backups-OPTIONS] SERVICE

Help Options:
  /?                     Show this help
                         message
  /h, /help              Show this help
                         message

[list-backups command options]
          /unencrypted   Allow
                         unencrypted
                         connections
      /l, /limit:        Number of
                         recent backups
                         to display
                         (default: 5)

)";

// The column lies beyond the console's 20 bytes, so the minimum width of 10 applies. "unencrypted"
// has 11 bytes and is cut after 9 to make room for the "-". "to display" would fill all 10 bytes,
// but with text following it the break falls at the space after "to".
const std::string kListBackupsHelp20 = R"(Usage:
  kovo [OPTIONS] list-backups [list-backups-OPTIONS] SERVICE

Help Options:
  /?                     Show this
                         help
                         message
  /h, /help              Show this
                         help
                         message

[list-backups command options]
          /unencrypted   Allow
                         unencrypt-
                         ed
                         connectio-
                         ns
      /l, /limit:        Number of
                         recent
                         backups
                         to
                         display
                         (default:
                         5)

)";

// From column 14 only 6 bytes would be left, so the minimum of 10 applies here too; with 6, the
// word "message" would have been cut.
const std::string kTopHelp20 = R"(Usage:
  kovo [OPTIONS] <command>

Help Options:
  /?          Show this
              help
              message
  /h, /help   Show this
              help
              message

)" + kCommands;

// `text` points to one of the constants above, so several command lines can share one expected
// text.
struct HelpCase {
  std::vector<std::string> args;
  int columns;
  const std::string* text;
};

class HelpTextTest : public testing::TestWithParam<HelpCase> {};

// The whole output is compared, so a changed space or line feed fails the test; nothing may reach
// the error stream.
TEST_P(HelpTextTest, PrintsTheHelpOfTheChosenCommandOnStandardOutput) {
  const HelpCase& c = GetParam();
  const Output got = Help(c.args, c.columns);
  EXPECT_TRUE(got.help);
  EXPECT_EQ(got.out, *c.text);
  EXPECT_EQ(got.err, "");
}

// The text depends on what was read before the help option: with no command word yet it is the
// top-level text, otherwise that command's. An alias such as "ls" gives the text with the full
// name. Words and switches read earlier, as in "b db --unencrypted /?", do not alter it.
INSTANTIATE_TEST_SUITE_P(
    Layout, HelpTextTest,
    testing::Values(
        HelpCase{{"-h"}, 80, &kTopHelp}, HelpCase{{"--help"}, 80, &kTopHelp},
        HelpCase{{"/?"}, 80, &kTopHelp}, HelpCase{{"-?"}, 80, &kTopHelp},
        HelpCase{{"/h"}, 80, &kTopHelp}, HelpCase{{"/help"}, 80, &kTopHelp},
        // help stops the reading: later words are never looked at
        HelpCase{{"-h", "backup", "db"}, 80, &kTopHelp},
        HelpCase{{"--help", "nonsense", "--bogus"}, 80, &kTopHelp},
        // a console width of 0 means no width was reported
        HelpCase{{"-h"}, 0, &kTopHelp}, HelpCase{{"list-backups", "-h"}, 80, &kListBackupsHelp},
        HelpCase{{"ls", "db", "-l", "3", "--help"}, 80, &kListBackupsHelp},
        HelpCase{{"backup", "-h"}, 80, &kBackupHelp},
        HelpCase{{"b", "db", "--unencrypted", "/?"}, 80, &kBackupHelp},
        HelpCase{{"get-status", "-h"}, 80, &kStatusHelp},
        HelpCase{{"gs", "/help"}, 80, &kStatusHelp},
        HelpCase{{"marketplace", "-h"}, 80, &kMarketplaceHelp},
        HelpCase{{"m", "-?"}, 80, &kMarketplaceHelp},
        HelpCase{{"restore", "-h"}, 80, &kRestoreHelp},
        // a help letter inside a group of switches
        HelpCase{{"r", "-fh"}, 80, &kRestoreHelp}, HelpCase{{"ls", "-h"}, 40, &kListBackupsHelp40},
        HelpCase{{"ls", "-h"}, 20, &kListBackupsHelp20}, HelpCase{{"-h"}, 20, &kTopHelp20}));

// Only "/" separates path parts, so a path written with backslashes is shown whole, drive letter
// and extension included.
TEST(HelpTextTest, ProgramNameIsThePartAfterTheLastSlash) {
  const struct {
    std::string path;
    std::string usage;
  } cases[] = {
      {"/home/user/.cf/plugins/kovo", "  kovo [OPTIONS] <command>\n"},
      {"kovo", "  kovo [OPTIONS] <command>\n"},
      {"./bin/kovo-plugin", "  kovo-plugin [OPTIONS] <command>\n"},
      {"C:\\Users\\me\\.cf\\plugins\\kovo.exe",
       "  C:\\Users\\me\\.cf\\plugins\\kovo.exe [OPTIONS] <command>\n"},
  };
  for (const auto& c : cases) {
    const Output got = Help({"-h"}, 80, c.path);
    // "Usage:" and its line feed take bytes 0 to 6, so a search from 7 finds the end of the second
    // line; adding 1 keeps that line feed in the compared part.
    EXPECT_EQ(got.out.substr(0, got.out.find('\n', 7) + 1), "Usage:\n" + c.usage) << c.path;
  }
}

}  // namespace
}  // namespace opts
