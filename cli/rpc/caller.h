// net/rpc calls over one connection to the host: each call sends the
// request header {ServiceMethod, Seq} (Seq 0, 1, 2, ... on the connection)
// and its argument, then reads the response header and the reply. A response
// carrying an Error fails with exactly that text, after its (empty) reply
// has been read. A transport or stream failure breaks the connection: later
// calls on it fail at once with "connection is shut down".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cli/core/result.h"
#include "cli/rpc/gob_decoder.h"
#include "cli/rpc/gob_encoder.h"
#include "cli/rpc/gob_value.h"
#include "cli/rpc/loopback.h"

namespace rpc {

// The host's RPC service.
inline constexpr std::string_view kService = "CliRpcCmd";

class Caller {
 public:
  static core::Result<std::unique_ptr<Caller>> Dial(std::string_view port);

  // Writes the call's argument.
  using Argument = std::function<void(gob::Encoder&)>;
  // Calls CliRpcCmd.<method>; gives the reply value, read as `reply` says
  // (a reply of another type fails before it is built).
  core::Result<gob::Value> Call(std::string_view method, const Argument& argument,
                                const gob::Shape& reply);
  // Calls a method whose reply is a list of strings and hands each string
  // to each as it is read (see gob::Decoder::NextStrings).
  core::Status CallForStrings(std::string_view method, const Argument& argument,
                              const std::function<void(std::string_view)>& each);
  // Calls a method whose reply is a list of strings; gives them joined with
  // nothing between them (see gob::Decoder::NextJoined).
  core::Result<std::string> CallJoined(std::string_view method, const Argument& argument);

 private:
  explicit Caller(std::unique_ptr<Connection> connection);
  core::Error Break(const std::string& call, std::string_view step, const core::Error& cause);
  // Sends the request and reads the response header: the header's Error
  // text (empty when the call succeeded), or the failure that broke the
  // connection.
  core::Result<std::string> Exchange(const std::string& call, const Argument& argument);
  // After a header with an Error text: reads the (empty) reply and gives
  // the failure.
  core::Error Refused(const std::string& call, const std::string& error);

  std::unique_ptr<Connection> connection_;
  gob::Encoder encoder_;
  gob::Decoder decoder_;
  uint64_t seq_ = 0;
  bool broken_ = false;
};

}  // namespace rpc
