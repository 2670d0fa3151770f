#include "cli/http/request_fields.h"

namespace http {

std::string Base64(std::string_view in) {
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

std::string HostField(const url::URL& u) {
  std::string host = u.Host;
  // An IPv6 zone names an interface of this machine: it means nothing to the server.
  if (!host.empty() && host.front() == '[') {
    auto zone = host.find('%');
    auto close = host.find(']');
    if (zone != std::string::npos && close != std::string::npos && zone < close) {
      host.erase(zone, close - zone);
    }
  }
  return host;
}

std::string RequestTarget(const url::URL& u, bool viaProxy) {
  std::string out = u.Opaque;
  if (out.empty()) {
    out = u.EscapedPath();
    if (out.empty()) out = "/";
  } else if (out.rfind("//", 0) == 0) {
    out = u.Scheme + ":" + out;
  }
  if (u.ForceQuery || !u.RawQuery.empty()) out += "?" + u.RawQuery;
  // A proxy relays a plain request by its absolute form.
  if (viaProxy && u.Scheme == "http") out = u.Scheme + "://" + u.Host + out;
  return out;
}

Header RequestFields(const Request& request, std::string_view userAgent) {
  const url::URL& u = request.URL;
  Header fields;
  fields.Set("Host", HostField(u));
  for (const auto& [name, value] : request.Header.Fields()) {
    if (name != "Host") fields.Add(name, value);
  }
  // The client names itself unless the caller did.
  if (!request.Header.Get("User-Agent") && !userAgent.empty()) {
    fields.Set("User-Agent", std::string(userAgent));
  }
  if (u.User && !request.Header.Get("Authorization")) {
    fields.Set("Authorization", "Basic " + Base64(u.User->username + ":" + u.User->password));
  }
  // Compressed responses are asked for unless the caller chose an encoding or a range.
  if (!request.Header.Get("Accept-Encoding") && !request.Header.Get("Range")) {
    fields.Set("Accept-Encoding", "gzip");
  }
  return fields;
}

std::string ProxyAuthorization(const url::URL& proxy) {
  if (!proxy.User) return "";
  return "Basic " + Base64(proxy.User->username + ":" + proxy.User->password);
}

Header WireFields(const Header& fields, std::string_view method,
                  const std::optional<std::string>& body, const url::URL& target,
                  const url::URL* proxy) {
  Header out;
  for (const auto& [name, value] : fields.Fields()) {
    // The framing is ours, whatever a caller wrote.
    if (name == "Content-Length" || name == "Transfer-Encoding" || name == "Connection") continue;
    out.Add(name, value);
  }
  if (body) {
    out.Add("Content-Length", std::to_string(body->size()));
  } else if (method == "POST" || method == "PUT" || method == "PATCH") {
    out.Add("Content-Length", "0");
  }
  // A plain request through a proxy is read by the proxy itself.
  if (proxy != nullptr && target.Scheme == "http") {
    if (std::string credentials = ProxyAuthorization(*proxy); !credentials.empty()) {
      out.Add("Proxy-Authorization", credentials);
    }
  }
  return out;
}

}  // namespace http
