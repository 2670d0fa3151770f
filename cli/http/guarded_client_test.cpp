#include "cli/http/guarded_client.h"

#include <gtest/gtest.h>

#include <vector>

#include "cli/http/transport.h"

namespace http {
namespace {

// Records what reaches the inner client.
class RecordingClient : public HTTPClient {
 public:
  core::Result<Response> Do(const Request& request) override {
    seen.push_back(request.URL.String());
    Response r;
    r.StatusCode = 200;
    return r;
  }
  std::vector<std::string> seen;
};

Request request(const char* method, const char* text) {
  auto r = NewRequest(method, text);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? *r : Request{};
}

TEST(GuardTest, PlainHTTPIsRefusedUnlessAllowed) {
  struct Case {
    const char* url;
    bool allow;
    const char* error;  // nullptr: handed on
  } cases[] = {
      {"http://u:pw@api.example:8080/p/x?q=1", false,
       "http is not allowed, url: http://u:***@api.example:8080/p/x?q=1"},
      {"HTTP://api.example/x", false, "http is not allowed, url: http://api.example/x"},
      {"Http://api.example/x", false, "http is not allowed, url: http://api.example/x"},
      {"http://api.example/x", true, nullptr},
      {"https://api.example/x", false, nullptr},
      {"https://api.example/x", true, nullptr},
      {"api.example/x", false, nullptr},
      {"ftp://api.example/x", false, nullptr},
  };
  for (const auto& c : cases) {
    auto inner = std::make_shared<RecordingClient>();
    HTTP client(c.allow, inner);
    auto got = client.Do(request("GET", c.url));
    if (c.error != nullptr) {
      ASSERT_FALSE(got.ok()) << c.url;
      EXPECT_EQ(got.error().message, c.error);
      EXPECT_TRUE(inner->seen.empty()) << c.url;
    } else {
      EXPECT_TRUE(got.ok()) << c.url;
      EXPECT_EQ(inner->seen.size(), 1u) << c.url;
    }
  }
}

TEST(TransportTest, RefusesWhatCannotBeSentWithoutConnecting) {
  auto transport = NewTransport(TransportOptions{});
  struct Case {
    const char* method;
    const char* url;
    const char* header;  // value of "Authorization", or nullptr
    const char* error;
  } cases[] = {
      {"POST", "api.example/x", nullptr,
       "Post \"api.example/x\": unsupported protocol scheme \"\""},
      {"GET", "ftp://u:secret@h/x", nullptr,
       "Get \"ftp://u:***@h/x\": unsupported protocol scheme \"ftp\""},
      {"GET", "https:///x", nullptr, "Get \"https:///x\": http: no Host in request URL"},
      {"POST", "https://127.0.0.1:1/x", "tok\r\nX-Injected: 1",
       "Post \"https://127.0.0.1:1/x\": net/http: invalid header field value for "
       "\"Authorization\""},
  };
  for (const auto& c : cases) {
    Request r = request(c.method, c.url);
    if (c.header != nullptr) r.Header.Set("authorization", c.header);
    auto got = transport->Do(r);
    ASSERT_FALSE(got.ok()) << c.url;
    EXPECT_EQ(got.error().message, c.error);
  }
}

TEST(TransportTest, ConnectionFailureNamesMethodURLAndCause) {
  auto got = NewTransport(TransportOptions{})->Do(request("POST", "https://u:pw@127.0.0.1:1/a?b"));
  ASSERT_FALSE(got.ok());
  const std::string prefix = "Post \"https://u:***@127.0.0.1:1/a?b\": ";
  EXPECT_EQ(got.error().message.rfind(prefix, 0), 0u) << got.error().message;
  EXPECT_GT(got.error().message.size(), prefix.size());
}

TEST(HeaderTest, CanonicalNamesAndCaseInsensitiveLookup) {
  Header h;
  h.Set("content-type", "a");
  h.Add("X-TRACE-id", "1");
  h.Add("x-trace-ID", "2");
  h.Set("CONTENT-TYPE", "b");
  ASSERT_EQ(h.Fields().size(), 3u);
  EXPECT_EQ(h.Fields()[0], (Header::Field{"X-Trace-Id", "1"}));
  EXPECT_EQ(h.Fields()[2], (Header::Field{"Content-Type", "b"}));
  EXPECT_EQ(h.Get("x-trace-id"), "1");
  h.Del("X-Trace-Id");
  EXPECT_FALSE(h.Get("X-Trace-Id").has_value());
}

}  // namespace
}  // namespace http
