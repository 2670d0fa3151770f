/*
 * Runs a helper program as a child process with a JSON scenario and reads back the events it
 * records. The constructor makes a temporary directory, writes the scenario there, forks, then
 * blocks until the child prints one line of JSON with its URLs, so the addresses are known before
 * a test goes on. Events parses the record file afresh on each call and filters it by listener and
 * kind. The destructor ends the child before it deletes the files.
 */
#include "tests/http/fake_api.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kovotest {
namespace {

// Returns the first member with that key, or null. The pointer leads into v, so it is valid only
// while v lives unchanged.
const json::Value* member(const json::Value& v, const std::string& key) {
  for (const auto& [name, value] : v.members) {
    if (name == key) return &value;
  }
  return nullptr;
}

}  // namespace

std::string Event::Text(const std::string& key) const {
  const json::Value* v = member(value, key);
  return v != nullptr ? v->text : "";
}

std::vector<std::string> Event::HeaderValues(const std::string& name) const {
  std::vector<std::string> out;
  const json::Value* headers = member(value, "headers");
  if (headers == nullptr) return out;
  if (const json::Value* values = member(*headers, name)) {
    for (const auto& item : values->items) out.push_back(item.text);
  }
  return out;
}

std::vector<std::string> Event::HeaderNames() const {
  std::vector<std::string> out;
  if (const json::Value* headers = member(value, "headers")) {
    for (const auto& [name, values] : headers->members) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

FakeApi::FakeApi(const std::string& scenario, const std::string& mode) {
  char tmpl[] = "/tmp/kovo-fakeapi-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  dir_ = tmpl;
  ca = dir_ + "/ca.pem";
  record_ = dir_ + "/record.jsonl";
  const std::string scenarioFile = dir_ + "/scenario.json";
  std::ofstream(scenarioFile) << scenario;

  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(KOVO_FAKEAPI, KOVO_FAKEAPI, "-scenario", scenarioFile.c_str(), "-ca", ca.c_str(),
          "-record", record_.c_str(), "-mode", mode.c_str(), "-watch-stdin",
          static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and buffered output copied from
    // the test process.
    _exit(127);
  }
  close(in[0]);
  // The parent gives up its copy of the write end; otherwise the read loop below would not see end
  // of file if the child died early.
  close(out[1]);
  stdin_ = in[1];
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  auto urls = json::ParseWhole(line);
  if (!urls.ok()) {
    ADD_FAILURE() << "fake API did not start: " << line;
    return;
  }
  for (auto [key, field] :
       {std::pair{"base", &base}, std::pair{"localhost", &localhost}, std::pair{"plain", &plain},
        std::pair{"proxy", &proxy}, std::pair{"tlsproxy", &tlsProxy}, std::pair{"socks", &socks}}) {
    if (const json::Value* v = member(*urls, key)) *field = v->text;
  }
}

FakeApi::~FakeApi() {
  if (stdin_ >= 0) close(stdin_);
  // waitpid after the signal reaps the child, so it can no longer write into the directory while
  // the files are unlinked and rmdir needs it empty.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  for (const std::string& f : {ca, record_, dir_ + "/scenario.json"}) unlink(f.c_str());
  if (!dir_.empty()) rmdir(dir_.c_str());
}

std::vector<Event> FakeApi::Events(const std::string& listener, const std::string& kind) const {
  std::vector<Event> out;
  std::ifstream in(record_);
  std::string line;
  while (std::getline(in, line)) {
    auto v = json::ParseWhole(line);
    if (!v.ok()) {
      ADD_FAILURE() << "bad record line: " << line;
      continue;
    }
    Event e{std::move(v).value()};
    if (e.Text("listener") == listener && e.Text("event") == kind) out.push_back(std::move(e));
  }
  return out;
}

}  // namespace kovotest
