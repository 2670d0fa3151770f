// Runs the fake lifecycle API (tests/fakeapi) as a child process for one
// test and reads back what it recorded.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "cli/json/testing/tree.h"

namespace kovotest {

// One recorded event (a connection or a request).
struct Event {
  json::Value value;
  std::string Text(const std::string& key) const;
  // The values of a request header field, [] when absent.
  std::vector<std::string> HeaderValues(const std::string& name) const;
  // The names of all request header fields, in byte order.
  std::vector<std::string> HeaderNames() const;
};

class FakeApi {
 public:
  // scenario: the JSON scenario text; mode: tls12, tls13, plain, wronghost, expired.
  explicit FakeApi(const std::string& scenario, const std::string& mode = "tls12");
  ~FakeApi();
  FakeApi(const FakeApi&) = delete;
  FakeApi& operator=(const FakeApi&) = delete;

  // Events of one listener ("main", "plain", "proxy", "tlsproxy", "socks") and kind ("request",
  // "connect").
  std::vector<Event> Events(const std::string& listener, const std::string& kind = "request") const;

  std::string base;       // https://127.0.0.1:P (http:// in mode plain)
  std::string localhost;  // the same listener as https://localhost:P
  std::string plain;      // http://127.0.0.1:Q
  std::string proxy;      // http://127.0.0.1:R
  std::string tlsProxy;   // https://127.0.0.1:S, with the main listener's certificate
  std::string socks;      // socks5://127.0.0.1:T (no login, or kovo:s3cret)
  std::string ca;         // PEM file of the authority that signed the certificate

 private:
  std::string dir_;
  std::string record_;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

}  // namespace kovotest
