// The hop on POSIX systems.
#ifndef _WIN32

#include <curl/curl.h>

#include <climits>
#include <utility>

#include "cli/http/body.h"
#include "cli/http/hop.h"

namespace http {
namespace {

// What one transfer collects through curl's callbacks.
struct Transfer {
  Response response;
  bool headersDone = false;
  bool malformed = false;
  const std::function<bool(int)>* readsBody = nullptr;
  // The answer's body is not wanted and was left unread.
  bool bodySkipped = false;
  std::unique_ptr<BodySink> sink;
  std::optional<core::Error> bodyFailure;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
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
      auto encoding = t->response.Header.Get("Content-Encoding");
      t->sink = std::make_unique<BodySink>(encoding && IsGzipEncoding(*encoding));
      if (*t->readsBody && !(*t->readsBody)(t->response.StatusCode)) {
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
  if (auto appended = t->sink->Append(std::string_view(data, size * count)); !appended.ok()) {
    t->bodyFailure = appended.error();
    return 0;
  }
  return size * count;
}

class CurlHopSender : public HopSender {
 public:
  explicit CurlHopSender(const TransportOptions& options)
      : options_(options), handle_(curl_easy_init()) {}
  ~CurlHopSender() override {
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
  }
  CurlHopSender(const CurlHopSender&) = delete;
  CurlHopSender& operator=(const CurlHopSender&) = delete;

  core::Result<Response> Send(const Hop& hop) override;

 private:
  TransportOptions options_;
  CURL* handle_;
};

core::Result<Response> CurlHopSender::Send(const Hop& hop) {
  if (handle_ == nullptr) return core::Fail("curl: cannot create a transfer");
  const url::URL& u = hop.url;
  curl_slist* list = nullptr;
  for (const auto& [name, value] : hop.fields.Fields()) {
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  list = curl_slist_append(list, "Accept:");
  list = curl_slist_append(list, "Expect:");
  if (!hop.fields.Get("Content-Type")) list = curl_slist_append(list, "Content-Type:");

  CURL* h = handle_;
  curl_easy_reset(h);
  char errors[CURL_ERROR_SIZE] = {0};
  Transfer transfer;
  transfer.readsBody = &hop.readsBody;
  std::string base = u.Scheme + "://" + u.Host + "/";
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(h, CURLOPT_URL, base.c_str());
  curl_easy_setopt(h, CURLOPT_REQUEST_TARGET, hop.target.c_str());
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
  curl_easy_setopt(h, CURLOPT_PROXY, hop.proxy.c_str());
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX));
  if (hop.method == "GET" && !hop.body) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    if (hop.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    if (hop.body) {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body->size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, hop.body->data());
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
  if (transfer.bodyFailure) {
    transfer.response.Body = std::move(transfer.sink->Body());
    transfer.response.BodyError = transfer.bodyFailure;
    return std::move(transfer.response);
  }
  if (rc != CURLE_OK && !transfer.bodySkipped) {
    if (!transfer.headersDone) return core::Fail(cause);
    transfer.response.BodyError = core::Fail(cause);
  } else if (!transfer.headersDone) {
    return core::Fail("malformed HTTP response");
  } else if (!transfer.bodySkipped) {
    if (auto finished = transfer.sink->Finish(); !finished.ok()) {
      transfer.response.BodyError = finished.error();
    }
  }
  if (transfer.sink) transfer.response.Body = std::move(transfer.sink->Body());
  return std::move(transfer.response);
}

}  // namespace

std::unique_ptr<HopSender> NewHopSender(const TransportOptions& options) {
  return std::make_unique<CurlHopSender>(options);
}

}  // namespace http

#endif  // _WIN32
