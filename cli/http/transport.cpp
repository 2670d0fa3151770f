#include "cli/http/transport.h"

#include <curl/curl.h>

#include <climits>
#include <utility>
#include <vector>

#include "cli/core/quote.h"
#include "cli/http/redirect.h"

namespace http {
namespace {

// Most hops a request makes; the redirect after the last one fails.
constexpr size_t kMaxRequests = 10;

std::string base64(std::string_view in) {
  static const char* const table =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                 (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += table[v & 63];
  }
  if (i + 1 == in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    unsigned v =
        (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// The request target as it goes on the request line.
std::string requestURI(const url::URL& u) {
  std::string out = u.Opaque;
  if (out.empty()) {
    out = u.EscapedPath();
    if (out.empty()) out = "/";
  } else if (out.rfind("//", 0) == 0) {
    out = u.Scheme + ":" + out;
  }
  if (u.ForceQuery || !u.RawQuery.empty()) out += "?" + u.RawQuery;
  return out;
}

// What one transfer collects through curl's callbacks.
struct Transfer {
  Response response;
  bool headersDone = false;
  bool malformed = false;
  const std::function<bool(int)>* readsBody = nullptr;
  // The answer's body is not wanted and was left unread.
  bool bodySkipped = false;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line: an interim answer is replaced by the next one.
    t->response = Response{};
    t->headersDone = false;
    auto space = line.find(' ');
    std::string_view status = space == std::string_view::npos ? "" : line.substr(space + 1);
    while (!status.empty() && status.front() == ' ') status.remove_prefix(1);
    t->response.Status = std::string(status);
    std::string_view code = status.substr(0, status.find(' '));
    int value = 0;
    bool digits = code.size() == 3;
    for (char c : code) {
      if (c < '0' || c > '9') digits = false;
      value = value * 10 + (c - '0');
    }
    t->malformed = !digits;
    t->response.StatusCode = digits ? value : 0;
    return n;
  }
  if (line.empty()) {
    if (t->response.StatusCode >= 200) {
      t->headersDone = true;
      if (*t->readsBody && !(*t->readsBody)(t->response.StatusCode)) {
        // Ends the transfer here: curl reports a write error, taken as success.
        t->bodySkipped = true;
        return 0;
      }
    }
    return n;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    t->response.Header.Add(line.substr(0, colon), std::string(value));
  }
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->response.Body.append(data, size * count);
  return size * count;
}

class CurlClient : public Client {
 public:
  explicit CurlClient(TransportOptions options)
      : options_(std::move(options)), handle_(curl_easy_init()) {}
  ~CurlClient() override {
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
  }
  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;

  core::Result<Response> Do(const Request& request) override;

 private:
  // One hop: a response whose headers arrived, or the transport's cause.
  core::Result<Response> send(const Request& hop);

  TransportOptions options_;
  CURL* handle_;
};

core::Result<Response> CurlClient::send(const Request& hop) {
  const url::URL& u = hop.URL;
  if (u.Scheme != "http" && u.Scheme != "https") {
    return core::Fail("unsupported protocol scheme " + core::Quote(u.Scheme));
  }
  if (u.Host.empty()) return core::Fail("http: no Host in request URL");
  for (const auto& [name, value] : hop.Header.Fields()) {
    if (!ValidHeaderFieldName(name)) {
      return core::Fail("net/http: invalid header field name " + core::Quote(name));
    }
    // The value is left out: it may be a secret.
    if (!ValidHeaderFieldValue(value)) {
      return core::Fail("net/http: invalid header field value for " + core::Quote(name));
    }
  }
  if (handle_ == nullptr) return core::Fail("curl: cannot create a transfer");

  std::string proxy = options_.proxy ? options_.proxy(u) : "";
  std::string target = requestURI(u);
  if (!proxy.empty() && u.Scheme == "http") target = u.Scheme + "://" + u.Host + target;

  // Fields in the order they are sent; curl's own Accept, Expect and form
  // Content-Type are switched off.
  Header fields;
  fields.Set("Host", u.Host);
  for (const auto& [name, value] : hop.Header.Fields()) {
    if (name != "Host") fields.Add(name, value);
  }
  // The client names itself unless the caller did.
  if (!hop.Header.Get("User-Agent")) fields.Set("User-Agent", DefaultUserAgent());
  if (u.User && !hop.Header.Get("Authorization")) {
    fields.Set("Authorization", "Basic " + base64(u.User->username + ":" + u.User->password));
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : fields.Fields()) {
    // "Name;" sends a field with an empty value; "Name:" would remove it.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  list = curl_slist_append(list, "Accept:");
  list = curl_slist_append(list, "Expect:");
  if (!hop.Header.Get("Content-Type")) list = curl_slist_append(list, "Content-Type:");

  CURL* h = handle_;
  curl_easy_reset(h);
  char errors[CURL_ERROR_SIZE] = {0};
  Transfer transfer;
  transfer.readsBody = &hop.ReadsBody;
  std::string base = u.Scheme + "://" + u.Host + "/";
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(h, CURLOPT_URL, base.c_str());
  curl_easy_setopt(h, CURLOPT_REQUEST_TARGET, target.c_str());
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_SSL_ENABLE_ALPN, 0L);
  curl_easy_setopt(
      h, CURLOPT_SSLVERSION,
      static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, options_.skipTLSValidation ? 0L : 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, options_.skipTLSValidation ? 0L : 2L);
  if (!options_.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options_.caFile.c_str());
  if (!options_.caPath.empty()) curl_easy_setopt(h, CURLOPT_CAPATH, options_.caPath.c_str());
  // The proxy is always ours to choose: curl must not read the environment.
  curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
  // No deadline of our own: curl's default connect limit is lifted as far as it goes.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX));
  if (!hop.Header.Get("Accept-Encoding") && !hop.Header.Get("Range")) {
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
  }
  if (hop.Method == "GET" && !hop.Body) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    if (hop.Method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, hop.Method.c_str());
    if (hop.Body) {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.Body->size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, hop.Body->data());
    }
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  CURLcode rc = curl_easy_perform(h);
  curl_slist_free_all(list);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);

  std::string cause = errors[0] != '\0' ? errors : curl_easy_strerror(rc);
  if (transfer.malformed) return core::Fail("malformed HTTP status code");
  // A body left unread on purpose ends the transfer with an error of its own making.
  if (rc != CURLE_OK && !transfer.bodySkipped) {
    if (!transfer.headersDone) return core::Fail(cause);
    // The answer arrived but its body did not: only a reader of the body sees it.
    transfer.response.BodyError = core::Fail(cause);
  } else if (!transfer.headersDone) {
    return core::Fail("malformed HTTP response");
  }
  return std::move(transfer.response);
}

core::Result<Response> CurlClient::Do(const Request& request) {
  const std::string op = MethodOp(request.Method);
  auto failure = [&op](const std::string& urlText, const core::Error& cause) {
    return core::Fail(op + " " + core::Quote(urlText) + ": " + cause.message);
  };
  Request hop = request;
  bool sameOrigin = true;
  for (size_t sent = 1;; ++sent) {
    auto response = send(hop);
    if (!response.ok()) return failure(hop.URL.Redacted(), response.error());
    RedirectPlan plan = RedirectBehavior(hop.Method, response->StatusCode);
    if (!plan.follow) return response;
    auto location = response->Header.Get("Location");
    if (!location || location->empty()) return response;
    auto next = ResolveLocation(hop.URL, *location);
    if (!next.ok()) return failure(hop.URL.Redacted(), next.error());

    Request following;
    following.Method = plan.method;
    following.URL = std::move(next).value();
    if (plan.includeBody) following.Body = request.Body;
    following.ReadsBody = request.ReadsBody;
    // Credentials stay with the first request's origin; once a hop leaves
    // it they are not sent again.
    sameOrigin = sameOrigin && SameOrigin(request.URL, following.URL);
    for (const auto& [name, value] : request.Header.Fields()) {
      bool credential = name == "Authorization" || name == "Www-Authenticate" || name == "Cookie" ||
                        name == "Cookie2";
      if (!credential || sameOrigin) following.Header.Add(name, value);
    }
    if (std::string referer = RefererFor(hop.URL, following.URL); !referer.empty()) {
      following.Header.Set("Referer", referer);
    }
    if (sent >= kMaxRequests) return failure(*location, core::Fail("stopped after 10 redirects"));
    if (options_.checkRedirect) {
      if (auto refused = options_.checkRedirect(following.URL); !refused.ok()) {
        return failure(*location, refused.error());
      }
    }
    hop = std::move(following);
  }
}

}  // namespace

std::string MethodOp(std::string_view method) {
  if (method.empty()) return "Get";
  std::string out(method);
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
  }
  return out;
}

const std::string& DefaultUserAgent() {
  static const std::string agent =
      std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
  return agent;
}

std::shared_ptr<Client> NewTransport(TransportOptions options) {
  return std::make_shared<CurlClient>(std::move(options));
}

}  // namespace http
