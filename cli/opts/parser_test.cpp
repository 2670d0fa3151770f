// Command lines through the public entry: the record they fill, or the one
// message they print on standard error.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli/opts/opts.h"

namespace opts {
namespace {

// Holds what one parse left behind: its status, the caller's record after the call and the text of
// both streams.
struct Outcome {
  core::Status status;
  KOVOCommand options;
  std::string out;
  std::string err;
};

// `options` is the caller's record before the parse. It is taken by value, so a test can pass the
// same starting record repeatedly and compare the returned one with its own copy.
Outcome ParseWords(const std::vector<std::string>& args, KOVOCommand options = {}) {
  std::ostringstream out, err;
  core::Status status = Parse(options, args, Settings{"kovo", 80}, out, err);
  return {std::move(status), std::move(options), out.str(), err.str()};
}

// Ties the record's fields into a tuple of references, so that two records can be compared with
// one ==. The tuple must not outlive `k`; a temporary record is fine within a single expectation.
// A field missing from this list is not compared by the tests, so a new field has to be added here
// too.
auto Fields(const KOVOCommand& k) {
  return std::tie(k.Backup.Args.Service, k.Backup.UnencryptedFlag, k.Restore.Args.Service,
                  k.Restore.Args.BackupRef, k.Restore.UnencryptedFlag, k.Restore.Force,
                  k.Restore.RestorePoint, k.Restore.TargetTimestamp, k.ListBackups.Args.Service,
                  k.ListBackups.UnencryptedFlag, k.ListBackups.Limit, k.Status.Args.Service,
                  k.Status.UnencryptedFlag);
}

// The record a successful parse gives: nothing set but the limit default,
// then what the case sets.
KOVOCommand Want(const std::function<void(KOVOCommand&)>& set) {
  KOVOCommand k;
  // Finish stores the defaults of all commands, not just those of the chosen one, so a parse of
  // "marketplace" also leaves 5 here.
  k.ListBackups.Limit = 5;
  set(k);
  return k;
}

// `set` changes the record that Want has prepared, so a case names only the fields that differ
// from a plain successful parse.
struct FillCase {
  std::vector<std::string> args;
  std::function<void(KOVOCommand&)> set;
};

class FillTest : public testing::TestWithParam<FillCase> {};

// A successful parse must also be silent: both streams stay empty.
TEST_P(FillTest, FillsTheRecord) {
  const FillCase& c = GetParam();
  const Outcome got = ParseWords(c.args);
  // The remaining checks make sense only after a success, so a failure ends the test here and
  // shows the parser's message.
  ASSERT_TRUE(got.status.ok()) << got.err;
  EXPECT_EQ(Fields(got.options), Fields(Want(c.set)));
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "");
}

// For command lines that leave just the defaults.
const auto kNothing = [](KOVOCommand&) {};
const auto kBackupDb = [](KOVOCommand& k) { k.Backup.Args.Service = "db"; };
const auto kBackupDbUnencrypted = [](KOVOCommand& k) {
  k.Backup.Args.Service = "db";
  k.Backup.UnencryptedFlag = true;
};
// Builds a setter for `ls` cases on the service "db". The returned lambda copies `limit`, because
// it is called after this one has returned.
const auto kLimit = [](std::int32_t limit) {
  return [limit](KOVOCommand& k) {
    k.ListBackups.Args.Service = "db";
    k.ListBackups.Limit = limit;
  };
};
// Builds a setter for `restore` cases with the arguments "db" and "b1". An empty `point` or `time`
// stands for an option that was not given, or was given an empty value; both leave the same
// record.
const auto kRestore = [](std::string point, std::string time, bool force) {
  return [=](KOVOCommand& k) {
    k.Restore.Args.Service = "db";
    k.Restore.Args.BackupRef = "b1";
    k.Restore.RestorePoint = point;
    k.Restore.TargetTimestamp = time;
    k.Restore.Force = force;
  };
};

// A full name and its alias select the same declaration and so must give the same record. Surplus
// words are set aside by the parser without an error, even for "marketplace", which takes no
// arguments.
INSTANTIATE_TEST_SUITE_P(
    Commands, FillTest,
    testing::Values(FillCase{{"marketplace"}, kNothing}, FillCase{{"m"}, kNothing},
                    FillCase{{"backup", "db"}, kBackupDb}, FillCase{{"b", "db"}, kBackupDb},
                    // words beyond the last argument are ignored
                    FillCase{{"backup", "db", "extra", "words"}, kBackupDb},
                    FillCase{{"marketplace", "extra"}, kNothing},
                    // a command word after the command is an ordinary argument
                    FillCase{{"backup", "restore"},
                             [](KOVOCommand& k) { k.Backup.Args.Service = "restore"; }},
                    FillCase{{"get-status", "db", "--unencrypted"},
                             [](KOVOCommand& k) {
                               k.Status.Args.Service = "db";
                               k.Status.UnencryptedFlag = true;
                             }},
                    FillCase{{"gs", "db"}, [](KOVOCommand& k) { k.Status.Args.Service = "db"; }},
                    FillCase{{"list-backups", "db"}, kLimit(5)},
                    FillCase{{"ls", "db"}, kLimit(5)}));

// Options may stand before, between or after the arguments. "/f" has a single character after the
// slash and is looked up as a short name; "/unencrypted" is longer and is looked up as a long one.
INSTANTIATE_TEST_SUITE_P(
    Switches, FillTest,
    testing::Values(FillCase{{"backup", "db", "--unencrypted"}, kBackupDbUnencrypted},
                    FillCase{{"backup", "--unencrypted", "db"}, kBackupDbUnencrypted},
                    FillCase{{"b", "db", "/unencrypted"}, kBackupDbUnencrypted},
                    // naming a switch again changes nothing
                    FillCase{{"b", "--unencrypted", "db", "/unencrypted"}, kBackupDbUnencrypted},
                    FillCase{{"r", "db", "b1", "-f"}, kRestore("", "", true)},
                    FillCase{{"r", "db", "b1", "/f"}, kRestore("", "", true)},
                    FillCase{{"r", "--force", "db", "b1", "--force"}, kRestore("", "", true)}));

// The same value can reach an option in several ways. "-l=3" is split because the "=" comes right
// after the letter, while "-l3" is handled by taking the rest of the word as the value. In "-tf x"
// the value is "f", so "x" becomes a surplus word. "-3" is accepted as the next word only because
// the limit is a number. "--target-time=a:b=c" is split at its first "=", which leaves "a:b=c".
// The smallest limit is written as a subtraction because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Spellings, FillTest,
    testing::Values(
        FillCase{{"ls", "db", "-l", "3"}, kLimit(3)},
        FillCase{{"ls", "db", "--limit=3"}, kLimit(3)}, FillCase{{"ls", "db", "-l3"}, kLimit(3)},
        FillCase{{"ls", "db", "/limit:3"}, kLimit(3)}, FillCase{{"ls", "db", "/l", "3"}, kLimit(3)},
        FillCase{{"ls", "db", "--limit", "3"}, kLimit(3)},
        FillCase{{"ls", "db", "-l=3"}, kLimit(3)}, FillCase{{"ls", "db", "/limit", "3"}, kLimit(3)},
        FillCase{{"ls", "-l", "3", "db"}, kLimit(3)},
        // negative numbers, signs and the ends of the 32-bit range
        FillCase{{"ls", "db", "-l", "-3"}, kLimit(-3)},
        FillCase{{"ls", "db", "--limit=-7"}, kLimit(-7)},
        FillCase{{"ls", "db", "-l", "+4"}, kLimit(4)},
        FillCase{{"ls", "db", "-l", "007"}, kLimit(7)},
        FillCase{{"ls", "db", "-l", "2147483647"}, kLimit(2147483647)},
        FillCase{{"ls", "db", "-l", "-2147483648"}, kLimit(-2147483647 - 1)},
        // the last of repeated values wins
        FillCase{{"ls", "db", "-l", "3", "--limit=9"}, kLimit(9)},
        FillCase{{"r", "db", "b1", "-r", "incremental", "-t", "2024-01-01T00:00:00Z"},
                 kRestore("incremental", "2024-01-01T00:00:00Z", false)},
        FillCase{{"r", "db", "b1", "--restore-point=pitr", "--target-time", "t"},
                 kRestore("pitr", "t", false)},
        FillCase{{"r", "db", "b1", "/restore-point:pitr", "/t", "t"}, kRestore("pitr", "t", false)},
        FillCase{{"r", "db", "b1", "-rpitr", "-t=t"}, kRestore("pitr", "t", false)},
        FillCase{{"r", "db", "b1", "-r", "a", "-r", "b"}, kRestore("b", "", false)},
        // switches grouped behind one "-"; the last letter takes the next word
        FillCase{{"r", "-fr", "pitr", "db", "b1"}, kRestore("pitr", "", true)},
        // when the first letter takes a value, the rest of the word is it
        FillCase{{"r", "db", "b1", "-rf"}, kRestore("f", "", false)},
        FillCase{{"r", "db", "b1", "-tf", "x"}, kRestore("", "f", false)},
        // a value from "=" or ":" is taken as it is, even when it looks like an option
        FillCase{{"r", "db", "b1", "--restore-point=--"}, kRestore("--", "", false)},
        FillCase{{"r", "db", "b1", "/restore-point:-x"}, kRestore("-x", "", false)},
        FillCase{{"r", "db", "b1", "-t", "-"}, kRestore("", "-", false)},
        FillCase{{"r", "db", "b1", "-t", ""}, kRestore("", "", false)},
        FillCase{{"r", "db", "b1", "--target-time=a:b=c"}, kRestore("", "a:b=c", false)}));

INSTANTIATE_TEST_SUITE_P(
    QuotedValues, FillTest,
    testing::Values(
        FillCase{{"ls", "db", "-l", "\"12\""}, kLimit(12)},
        FillCase{{"r", "db", "b1", "-r", "\"x y\""}, kRestore("x y", "", false)},
        FillCase{{"r", "db", "b1", "-r=\"\""}, kRestore("", "", false)},
        FillCase{{"r", "db", "b1", "-r", R"("a\tb\"c\\d")"}, kRestore("a\tb\"c\\d", "", false)},
        FillCase{{"r", "db", "b1", "-r", R"("\x41\101\u00e9\U0001F600")"},
                 kRestore("AA\xc3\xa9\xf0\x9f\x98\x80", "", false)},
        // \x gives a raw byte; a bad byte in an escaped text becomes U+FFFD
        FillCase{{"r", "db", "b1", "-r", "\"\\xff\xff\""}, kRestore("\xff\xef\xbf\xbd", "", false)},
        // only a value that starts with a quote is unquoted
        FillCase{{"r", "db", "b1", "-r", "a\"b\""}, kRestore("a\"b\"", "", false)}));

// After "--" the words go straight to the arguments without being checked as options, so "-h" in
// the second case is a surplus word and asks for no help. Options before the "--" still count, as
// "-f" does in the third.
INSTANTIATE_TEST_SUITE_P(
    DoubleDash, FillTest,
    testing::Values(
        FillCase{{"backup", "--", "-db"}, [](KOVOCommand& k) { k.Backup.Args.Service = "-db"; }},
        FillCase{{"backup", "--", "/db", "-h"},
                 [](KOVOCommand& k) { k.Backup.Args.Service = "/db"; }},
        FillCase{{"r", "-f", "--", "--unencrypted", "-b"},
                 [](KOVOCommand& k) {
                   k.Restore.Args.Service = "--unencrypted";
                   k.Restore.Args.BackupRef = "-b";
                   k.Restore.Force = true;
                 }},
        // a lone "-" and "---x" are ordinary words
        FillCase{{"backup", "-"}, [](KOVOCommand& k) { k.Backup.Args.Service = "-"; }},
        FillCase{{"backup", "---x"}, [](KOVOCommand& k) { k.Backup.Args.Service = "---x"; }}));

// `message` is given without the line feed that the error stream adds.
struct ErrorCase {
  std::vector<std::string> args;
  std::string message;
};

class ErrorTest : public testing::TestWithParam<ErrorCase> {};

// The message must be the same in the returned status and on the error stream, and nothing may go
// to the output stream.
TEST_P(ErrorTest, PrintsOneMessageOnStandardError) {
  const ErrorCase& c = GetParam();
  const Outcome got = ParseWords(c.args);
  // error() is read below, so a parse that succeeds has to end the test here.
  ASSERT_FALSE(got.status.ok());
  EXPECT_FALSE(IsHelpRequest(got.status.error()));
  EXPECT_EQ(got.status.error().message, c.message);
  EXPECT_EQ(got.err, c.message + "\n");
  EXPECT_EQ(got.out, "");
}

// The parser sorts the names before listing them, so this order is alphabetical and does not
// depend on the order of the declarations. " or " replaces the last comma.
const std::string kCommandList = "backup, get-status, list-backups, marketplace or restore";

// Missing arguments are counted from the first one not yet filled: "restore" lacks two and gets
// the plural message, "restore db" lacks one and gets the singular. A lone "--" adds no word, so
// it reads like an empty command line. Switches do not count as arguments, so "b --unencrypted"
// still lacks its service.
INSTANTIATE_TEST_SUITE_P(
    MissingWords, ErrorTest,
    testing::Values(
        ErrorCase{{}, "Please specify one command of: " + kCommandList},
        ErrorCase{{"--"}, "Please specify one command of: " + kCommandList},
        ErrorCase{{"backup"}, "the required argument `SERVICE` was not provided"},
        ErrorCase{{"b", "--unencrypted"}, "the required argument `SERVICE` was not provided"},
        ErrorCase{{"restore"},
                  "the required arguments `SERVICE` and `BACKUP-ID|SOURCE-SERVICE-INSTANCE-GUID` "
                  "were not provided"},
        ErrorCase{{"restore", "db"},
                  "the required argument `BACKUP-ID|SOURCE-SERVICE-INSTANCE-GUID` was not "
                  "provided"},
        ErrorCase{{"ls"}, "the required argument `SERVICE` was not provided"},
        ErrorCase{{"gs"}, "the required argument `SERVICE` was not provided"},
        // a reading error comes before the missing argument
        ErrorCase{{"restore", "-t"}, "expected argument for flag `/t, /target-time'"}));

// Matching respects case, so "Backup" is unknown but only one edit away from "backup". "status"
// needs four insertions to become "get-status", which is fewer than half of that name's 10
// characters, so it is suggested. After "--" even an exact name is not taken as the command; the
// word is kept aside, and the message is built from the first such word.
INSTANTIATE_TEST_SUITE_P(
    UnknownCommands, ErrorTest,
    testing::Values(
        ErrorCase{{"backups"}, "Unknown command `backups', did you mean `backup'?"},
        ErrorCase{{"status"}, "Unknown command `status', did you mean `get-status'?"},
        ErrorCase{{"Backup"}, "Unknown command `Backup', did you mean `backup'?"},
        ErrorCase{{"help"},
                  "Unknown command `help'. Please specify one command of: " + kCommandList},
        ErrorCase{{"x"}, "Unknown command `x'. Please specify one command of: " + kCommandList},
        // a distance of exactly half the name's length is not close enough
        ErrorCase{{"bac"}, "Unknown command `bac'. Please specify one command of: " + kCommandList},
        // the closest name decides: backup (4 edits) before marketplace (5)
        ErrorCase{{"market"},
                  "Unknown command `market'. Please specify one command of: " + kCommandList},
        // "--" makes every later word positional, so no command is found
        ErrorCase{{"--", "backup", "db"}, "Unknown command `backup', did you mean `backup'?"},
        // an unknown word stops the reading before the help option
        ErrorCase{{"restor", "-h"}, "Unknown command `restor', did you mean `restore'?"},
        // aliases are not command words to suggest; ties go to the first in order
        ErrorCase{{"lss"}, "Unknown command `lss'. Please specify one command of: " + kCommandList},
        ErrorCase{{"markeplace", "db"},
                  "Unknown command `markeplace', did you mean `marketplace'?"},
        ErrorCase{{"-"}, "Unknown command `-'. Please specify one command of: " + kCommandList}));

// The message shows the name as the parser split it, without prefix or value: "--foo=bar" is
// reported as "foo". After "/" only ":" separates a value, and after "--" only "=", so with the
// other sign the whole rest counts as the name. In "-fxq" the "f" is applied first, "x" fails and
// "q" is not reached. The bytes c3 a9 are one character and are reported together, not as two
// unknown letters.
INSTANTIATE_TEST_SUITE_P(UnknownOptions, ErrorTest,
                         testing::Values(
                             // before the command word only the help options are known
                             ErrorCase{{"--unencrypted", "backup", "db"},
                                       "unknown flag `unencrypted'"},
                             ErrorCase{{"-l", "3", "ls", "db"}, "unknown flag `l'"},
                             ErrorCase{{"backup", "db", "-x"}, "unknown flag `x'"},
                             ErrorCase{{"backup", "db", "--force"}, "unknown flag `force'"},
                             ErrorCase{{"backup", "db", "-f"}, "unknown flag `f'"},
                             ErrorCase{{"b", "db", "--foo=bar"}, "unknown flag `foo'"},
                             ErrorCase{{"b", "db", "/foo:bar"}, "unknown flag `foo'"},
                             ErrorCase{{"r", "db", "b1", "-fxq"}, "unknown flag `x'"},
                             ErrorCase{{"b", "db", "-\xc3\xa9"}, "unknown flag `\xc3\xa9'"},
                             // "/" and more than one character is always a long name
                             ErrorCase{{"ls", "db", "/l:3"}, "unknown flag `l'"},
                             ErrorCase{{"ls", "db", "/limit=3"}, "unknown flag `limit=3'"},
                             ErrorCase{{"ls", "db", "--limit:3"}, "unknown flag `limit:3'"},
                             ErrorCase{{"--?"}, "unknown flag `?'"}));

// In "-fr=x" the "=" does not follow the first letter, so the word is not split there; "r" is then
// a letter in the middle of a group and may not take a value. "-ftf" fails at "t" for the same
// reason. A negative number is accepted as the next word only for a number option, so "-r -3" is
// refused, and "--3" is refused even for the limit because a digit must follow a single "-". A
// "--" is not an option by the parser's test, so it has a message of its own.
INSTANTIATE_TEST_SUITE_P(
    MissingValues, ErrorTest,
    testing::Values(
        ErrorCase{{"ls", "db", "-l"}, "expected argument for flag `/l, /limit'"},
        ErrorCase{{"ls", "db", "--limit"}, "expected argument for flag `/l, /limit'"},
        // only the last letter of a group may take a value
        ErrorCase{{"r", "db", "b1", "-ftf"}, "expected argument for flag `/t, /target-time'"},
        ErrorCase{{"r", "db", "b1", "-fr=x"}, "expected argument for flag `/r, /restore-point'"},
        ErrorCase{{"ls", "db", "-l", "-x"},
                  "expected argument for flag `/l, /limit', but got option `-x'"},
        ErrorCase{{"ls", "db", "-l", "--3"},
                  "expected argument for flag `/l, /limit', but got option `--3'"},
        ErrorCase{{"r", "db", "b1", "-r", "-3"},
                  "expected argument for flag `/r, /restore-point', but got option `-3'"},
        ErrorCase{{"r", "db", "b1", "-t", "/x"},
                  "expected argument for flag `/t, /target-time', but got option `/x'"},
        ErrorCase{{"r", "db", "b1", "--target-time", "--later"},
                  "expected argument for flag `/t, /target-time', but got option `--later'"},
        ErrorCase{{"ls", "db", "-l", "--"},
                  "expected argument for flag `/l, /limit', but got double dash `--'"},
        ErrorCase{{"r", "db", "b1", "/restore-point", "--"},
                  "expected argument for flag `/r, /restore-point', but got double dash `--'"}));

// A separator with nothing after it still counts as a value, so "/unencrypted:" is refused. A
// value is checked before help is recognised, which makes "--help=x" an ordinary error and not a
// help request.
INSTANTIATE_TEST_SUITE_P(
    SwitchValues, ErrorTest,
    testing::Values(
        ErrorCase{{"b", "db", "--unencrypted=true"},
                  "bool flag `/unencrypted' cannot have an argument"},
        ErrorCase{{"b", "db", "/unencrypted:"}, "bool flag `/unencrypted' cannot have an argument"},
        ErrorCase{{"r", "db", "b1", "-f=yes"}, "bool flag `/f, /force' cannot have an argument"},
        ErrorCase{{"r", "db", "b1", "/force:x"}, "bool flag `/f, /force' cannot have an argument"},
        ErrorCase{{"--help=x"}, "bool flag `/h, /help' cannot have an argument"}));

// The reason follows this prefix. It comes from the number conversion or, when a quoted value
// cannot be unquoted, from that earlier step.
const std::string kLimitInvalid = "invalid argument for flag `/l, /limit' (expected int): ";
// A string option has no conversion that could fail, so a bad quoted value is its one source of
// this message and the text can be given whole.
const std::string kPointInvalid =
    "invalid argument for flag `/r, /restore-point' (expected string): invalid syntax";

INSTANTIATE_TEST_SUITE_P(
    InvalidValues, ErrorTest,
    testing::Values(
        ErrorCase{{"ls", "db", "--limit", "x"},
                  kLimitInvalid + "strconv.ParseInt: parsing \"x\": invalid syntax"},
        ErrorCase{{"ls", "db", "--limit="},
                  kLimitInvalid + "strconv.ParseInt: parsing \"\": invalid syntax"},
        ErrorCase{{"ls", "db", "-l", "-"},
                  kLimitInvalid + "strconv.ParseInt: parsing \"-\": invalid syntax"},
        ErrorCase{{"ls", "db", "-l", "3.5"},
                  kLimitInvalid + "strconv.ParseInt: parsing \"3.5\": invalid syntax"},
        ErrorCase{{"ls", "db", "-l", " 3"},
                  kLimitInvalid + "strconv.ParseInt: parsing \" 3\": invalid syntax"},
        ErrorCase{{"ls", "db", "-l", "0x10"},
                  kLimitInvalid + "strconv.ParseInt: parsing \"0x10\": invalid syntax"},
        ErrorCase{{"ls", "db", "-lx\t"},
                  kLimitInvalid + "strconv.ParseInt: parsing \"x\\t\": invalid syntax"},
        ErrorCase{{"ls", "db", "-l", "\"x\""},
                  kLimitInvalid + "strconv.ParseInt: parsing \"x\": invalid syntax"},
        ErrorCase{{"ls", "db", "-l", "2147483648"},
                  kLimitInvalid + "strconv.ParseInt: parsing \"2147483648\": value out of range"},
        ErrorCase{{"ls", "db", "-l", "-2147483649"},
                  kLimitInvalid + "strconv.ParseInt: parsing \"-2147483649\": value out of range"},
        // the digit that leaves the range decides, whatever follows it
        ErrorCase{{"ls", "db", "-l", "99999999999x"},
                  kLimitInvalid + "strconv.ParseInt: parsing \"99999999999x\": value out of range"},
        ErrorCase{{"ls", "db", "-l", "\"3"}, kLimitInvalid + "invalid syntax"},
        ErrorCase{{"r", "db", "b1", "-r", "\"unterminated"}, kPointInvalid},
        ErrorCase{{"r", "db", "b1", "-r", "\""}, kPointInvalid},
        ErrorCase{{"r", "db", "b1", "-r", "\"a\"b"}, kPointInvalid},
        ErrorCase{{"r", "db", "b1", "-r", "\"a\nb\""}, kPointInvalid},
        ErrorCase{{"r", "db", "b1", "-r", R"("\q")"}, kPointInvalid},
        ErrorCase{{"r", "db", "b1", "-r", R"("\'")"}, kPointInvalid},
        ErrorCase{{"r", "db", "b1", "-r", R"("\400")"}, kPointInvalid},
        ErrorCase{{"r", "db", "b1", "-r", R"("\xg0")"}, kPointInvalid},
        ErrorCase{{"r", "db", "b1", "-r", R"("\ud800")"}, kPointInvalid},
        ErrorCase{{"r", "db", "b1", "-r", R"("\U00110000")"}, kPointInvalid},
        ErrorCase{{"r", "db", "b1", "-r", R"("abc\")"}, kPointInvalid}));

// "backup" does not declare the limit itself; the value comes from the pass over all commands'
// defaults at the end of a successful reading.
TEST(ParseTest, LimitDefaultsToFiveWhateverTheCommand) {
  const Outcome got = ParseWords({"backup", "db"});
  ASSERT_TRUE(got.status.ok());
  EXPECT_EQ(got.options.ListBackups.Limit, 5);
}

// Parse fills a record of its own and moves it to the caller only on success. The starting values
// differ from what a parse would store, 42 against the default 5 for example, so a leaked field
// would show.
TEST(ParseTest, FailureLeavesTheCallersRecordAsItWas) {
  KOVOCommand before;
  before.Backup.Args.Service = "kept";
  before.Restore.Force = true;
  before.ListBackups.Limit = 42;
  // The failures happen at different stages: an unknown option, a help request, a bad second value
  // after a good first one, and a missing argument, which is noticed only after the defaults have
  // been stored.
  const std::vector<std::vector<std::string>> failing = {
      {"backup", "db", "--unencrypted", "--bogus"},    // error after fields were filled
      {"restore", "db", "b1", "-f", "-r", "x", "-h"},  // help after fields were filled
      {"ls", "db", "-l", "3", "-l", "y"},
      {"restore", "db"},
  };
  for (const auto& args : failing) {
    // `before` is copied into the call, so each command line starts from the same record.
    const Outcome got = ParseWords(args, before);
    EXPECT_FALSE(got.status.ok());
    EXPECT_EQ(Fields(got.options), Fields(before)) << args[0];
  }
}

// The caller's record is replaced and not merged, so the old service name and the force switch
// must be gone although the new command line mentions neither.
TEST(ParseTest, SuccessReplacesTheWholeRecord) {
  KOVOCommand before;
  before.Backup.Args.Service = "old";
  before.Restore.Force = true;
  const Outcome got = ParseWords({"gs", "db"}, before);
  ASSERT_TRUE(got.status.ok());
  // Want supplies the default limit of 5 as well, so the comparison covers the fields that "gs"
  // itself does not touch.
  EXPECT_EQ(Fields(got.options),
            Fields(Want([](KOVOCommand& k) { k.Status.Args.Service = "db"; })));
}

}  // namespace
}  // namespace opts
