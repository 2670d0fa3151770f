// The gob codec against Go itself: what Go's encoder writes (replies of every
// kind the host sends, and values of every shape) must decode to what Go
// put in; what the plugin's encoder writes must equal Go's bytes and read
// back in Go as the values the plugin meant.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/rpc/gob_decoder.h"
#include "cli/rpc/gob_encoder.h"
#include "cli/rpc/testing/describe.h"

namespace {

// The status stays -1 until the program is known to have exited by itself, so a failed start or a
// death by signal can't pass a check for 0.
struct Output {
  std::string text;
  int status = -1;
};

// popen hands the line to a shell, so spaces in args separate words ("encode texts" is two
// arguments) and a path in it must need no quoting. Only standard output is captured.
Output RunGobref(const std::string& args) {
  Output out;
  std::string command = std::string(KOVO_GOBREF) + " " + args;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  // The pipe has been read to its end by now; closing it sooner could break the program's writes.
  // The result is a wait status, which the next line turns into an exit code.
  int status = pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Takes two digits a byte: "c3a9" gives the bytes 0xc3 and 0xa9. An odd last digit is dropped, and
// std::stoi throws on a pair that doesn't start as a number.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, since a negative char would index before the table. 0xc3 gives 12 and 3, so "c3".
  for (unsigned char c : bytes) {
    hex += kHex[c >> 4];
    hex += kHex[c & 0xf];
  }
  return hex;
}

struct Case {
  std::string name;
  std::string bytes;
  std::vector<std::string> values;
};

// A "case" line opens a case, and the "hex" and "value" lines after it belong to that case; value
// lines add up in order. Lines before the first case, or with another prefix, are skipped.
std::vector<Case> GoStreams() {
  Output out = RunGobref("streams");
  EXPECT_EQ(out.status, 0);
  std::vector<Case> cases;
  std::istringstream lines(out.text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("case ", 0) == 0) {
      cases.push_back({line.substr(5), {}, {}});
    } else if (line.rfind("hex ", 0) == 0 && !cases.empty()) {
      cases.back().bytes = FromHex(line.substr(4));
    } else if (line.rfind("value ", 0) == 0 && !cases.empty()) {
      cases.back().values.push_back(line.substr(6));
    }
  }
  return cases;
}

TEST(GobReference, DecodesEveryStreamGoWrites) {
  std::vector<Case> cases = GoStreams();
  // Without this floor, empty output would leave the loop nothing to check and the test would
  // pass.
  ASSERT_GE(cases.size(), 10u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = rpc::gob::DecodeStream(c.bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    // Must stop the test on a mismatch, because the loop below indexes the decoded values by the
    // expected count.
    ASSERT_EQ(decoded->size(), c.values.size());
    for (size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_EQ(rpc::gob::Describe((*decoded)[i]), c.values[i]) << "value " << i;
    }
  }
}

// Each encoder holds a whole stream, because gob describes a type only before its first use in a
// stream. The values must match those the Go program encodes under the same stream name.
TEST(GobReference, WritesTheBytesGoWrites) {
  struct Stream {
    std::string name;
    std::string bytes;
  };
  rpc::gob::Encoder metadata;
  rpc::PluginMetadata record;
  record.Name = "Solvane";
  record.Version = {0, 9, 0};
  record.MinCliVersion = {6, 7, 0};
  rpc::Command command;
  command.Name = "kovo";
  command.HelpText = "solvane operations";
  command.UsageDetails.Usage = "cf kovo marketplace\n";
  record.Commands.push_back(command);
  metadata.RequestHeader("CliRpcCmd.SetPluginMetadata", 0);
  metadata.Metadata(record);

  rpc::gob::Encoder calls;
  calls.RequestHeader("CliRpcCmd.DisableTerminalOutput", 0);
  calls.Bool(true);
  calls.RequestHeader("CliRpcCmd.CallCoreCommand", 1);
  calls.StringList({"curl", "/v2/info", ""});
  calls.RequestHeader("CliRpcCmd.GetOutputAndReset", 2);
  calls.Bool(false);

  rpc::gob::Encoder texts;
  texts.RequestHeader("CliRpcCmd.IsMinCliVersion", 0);
  texts.String("6.7.0");
  texts.RequestHeader("CliRpcCmd.Username", 1);
  texts.String("");
  // 300 no longer fits gob's one-byte form for numbers below 128: it is written as fe 01 2c. The
  // 200-byte string does the same for a length.
  texts.RequestHeader("CliRpcCmd.AccessToken", 300);
  texts.String(std::string(200, 't'));

  for (const Stream& s : std::vector<Stream>{
           {"metadata", metadata.Take()}, {"command", calls.Take()}, {"texts", texts.Take()}}) {
    SCOPED_TRACE(s.name);
    Output go = RunGobref("encode " + s.name);
    ASSERT_EQ(go.status, 0);
    EXPECT_EQ(ToHex(s.bytes) + "\n", go.text);
  }
}

TEST(GobReference, GoReadsWhatWeWrite) {
  rpc::PluginMetadata record;
  // 9007199254740993 is 2^53 + 1, which a double can't hold, so a detour through floating point
  // would show.
  record.Version = {-1, 0, 9007199254740993};
  record.LibraryVersion = {1, 2, 3};
  rpc::Command first;
  first.Name = "kovo";
  first.Alias = "k";
  first.UsageDetails.Usage = "line one\n\tline \xc3\xa9\n";
  first.UsageDetails.Options = {{"--force", "no prompt"}, {"-l", ""}};
  rpc::Command second;
  second.HelpText = "only help";
  record.Commands = {first, second};

  rpc::gob::Encoder e;
  e.RequestHeader("CliRpcCmd.SetPluginMetadata", 0);
  e.Metadata(record);
  e.RequestHeader("CliRpcCmd.SetPluginMetadata", 1);
  // A record with nothing set must read back as zeros, empty text and null commands.
  e.Metadata(rpc::PluginMetadata{});
  e.RequestHeader("CliRpcCmd.CallCoreCommand", 2);
  e.StringList({});
  e.RequestHeader("CliRpcCmd.CallCoreCommand", 3);
  e.StringList({"service", "my db", "--guid"});
  e.RequestHeader("CliRpcCmd.GetOutputAndReset", 4);
  e.Bool(true);
  e.RequestHeader("", 5);
  e.String("x\"y");

  std::string path = std::string(KOVO_GOBREF_WORKDIR) + "/client_stream.gob";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the Go program opens it.
  std::ofstream(path, std::ios::binary) << e.Take();
  Output go = RunGobref("decode " + path);
  EXPECT_EQ(go.status, 0);
  EXPECT_EQ(
      go.text,
      R"({"ServiceMethod":"CliRpcCmd.SetPluginMetadata","Seq":0,"Arg":{"Name":"",)"
      R"("Version":{"Major":-1,"Minor":0,"Build":9007199254740993},)"
      R"("LibraryVersion":{"Major":1,"Minor":2,"Build":3},)"
      R"("MinCliVersion":{"Major":0,"Minor":0,"Build":0},"Commands":[)"
      R"({"Name":"kovo","Alias":"k","HelpText":"","UsageDetails":{"Usage":"line one\n\tline é\n",)"
      R"("Options":{"--force":"no prompt","-l":""}}},)"
      R"({"Name":"","Alias":"","HelpText":"only help","UsageDetails":{"Usage":"","Options":null}}]}})"
      "\n"
      R"({"ServiceMethod":"CliRpcCmd.SetPluginMetadata","Seq":1,"Arg":{"Name":"",)"
      R"("Version":{"Major":0,"Minor":0,"Build":0},)"
      R"("LibraryVersion":{"Major":0,"Minor":0,"Build":0},)"
      R"("MinCliVersion":{"Major":0,"Minor":0,"Build":0},"Commands":null}})"
      "\n"
      R"({"ServiceMethod":"CliRpcCmd.CallCoreCommand","Seq":2,"Arg":null})"
      "\n"
      R"({"ServiceMethod":"CliRpcCmd.CallCoreCommand","Seq":3,"Arg":["service","my db","--guid"]})"
      "\n"
      R"({"ServiceMethod":"CliRpcCmd.GetOutputAndReset","Seq":4,"Arg":true})"
      "\n"
      R"({"ServiceMethod":"","Seq":5,"Arg":"x\"y"})"
      "\n");
}

}  // namespace
