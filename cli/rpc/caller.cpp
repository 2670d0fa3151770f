/*
 * Performs one request and one response at a time over a single connection. The three call methods
 * share Exchange for the request and response header, and differ in how the decoder reads the
 * reply. Each response has to be consumed whole, or the next call would take leftover bytes for
 * its header. Refusals by the host therefore leave the connection usable, while failures that go
 * through Break end it.
 */
#include "cli/rpc/caller.h"

#include <string>
#include <utility>

namespace rpc {
namespace {

// net/rpc's response header.
const gob::Shape kHeader{gob::Value::Kind::Struct,
                         {{"ServiceMethod", {gob::Value::Kind::String, {}}},
                          {"Seq", {gob::Value::Kind::Uint, {}}},
                          {"Error", {gob::Value::Kind::String, {}}}}};

}  // namespace

core::Result<std::unique_ptr<Caller>> Caller::Dial(std::string_view port) {
  auto connection = Connection::Dial(port);
  if (!connection.ok()) return connection.error();
  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<Caller>(new Caller(std::move(connection).value()));
}

// decoder_ reads through a reference to *connection_, so connection_ must stay declared before it
// and must not be replaced later.
Caller::Caller(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)), decoder_(*connection_) {}

// A stream that ended cleanly between messages is reported as closed by the host; one cut off
// inside a message keeps its own cause.
core::Error Caller::Break(const std::string& call, std::string_view step,
                          const core::Error& cause) {
  broken_ = true;
  if (decoder_.at_eof())
    return core::Fail(call + ": " + std::string(step) + ": connection closed by the host");
  return core::Wrap(call + ": " + std::string(step), cause);
}

core::Result<std::string> Caller::Exchange(const std::string& call, const Argument& argument) {
  if (broken_) return core::Fail(call + ": connection is shut down");
  uint64_t seq = seq_++;
  encoder_.RequestHeader(call, seq);
  argument(encoder_);
  auto sent = connection_->WriteAll(encoder_.Take());
  if (!sent.ok()) return Break(call, "sending request", sent.error());

  // The header's shape checks its type and its fields' types as it is read.
  auto header = decoder_.Next(kHeader);
  if (!header.ok()) return Break(call, "reading response", header.error());
  // Gob leaves out zero fields, so the reply to request 0 carries no Seq and the default of 0 must
  // stand for it.
  uint64_t answered = 0;
  if (const gob::Value* field = gob::FindField(*header, "Seq")) answered = field->number;
  auto error = gob::StringField(*header, "Error");
  if (!error.ok()) return Break(call, "reading response", error.error());
  // With one request outstanding at a time, another number means the stream is out of step, so the
  // connection is given up.
  if (answered != seq) {
    return Break(call, "reading response",
                 core::Fail("response to request " + std::to_string(answered) + ", expected " +
                            std::to_string(seq)));
  }
  return error;
}

core::Result<gob::Value> Caller::Call(std::string_view method, const Argument& argument,
                                      const gob::Shape& shape) {
  const std::string call = std::string(kService) + "." + std::string(method);
  auto error = Exchange(call, argument);
  if (!error.ok()) return error.error();
  // After an Error text the reply (an empty struct) is read past.
  auto reply = decoder_.Next(error->empty() ? shape : gob::Shape{});
  // The decoder's failure is permanent, so even a reply of the wrong type has to break the
  // connection.
  if (!reply.ok()) return Break(call, "reading reply", reply.error());
  if (!error->empty()) return core::Fail(*error);
  return reply;
}

// Strings are handed over before the whole reply is checked: if the third is malformed, each has
// already received two. The views point into the decoder's buffer and must not be kept after each
// returns.
core::Status Caller::CallForStrings(std::string_view method, const Argument& argument,
                                    const std::function<void(std::string_view)>& each) {
  const std::string call = std::string(kService) + "." + std::string(method);
  auto error = Exchange(call, argument);
  if (!error.ok()) return error.error();
  if (!error->empty()) return Refused(call, *error);
  auto read = decoder_.NextStrings(each);
  if (!read.ok()) return Break(call, "reading reply", read.error());
  return {};
}

// The reply {"ab", "", "c"} gives "abc", so the boundaries between strings are lost.
core::Result<std::string> Caller::CallJoined(std::string_view method, const Argument& argument) {
  const std::string call = std::string(kService) + "." + std::string(method);
  auto error = Exchange(call, argument);
  if (!error.ok()) return error.error();
  if (!error->empty()) return Refused(call, *error);
  auto text = decoder_.NextJoined();
  if (!text.ok()) return Break(call, "reading reply", text.error());
  return text;
}

// If reading past the reply fails, that failure is given in place of the host's text.
core::Error Caller::Refused(const std::string& call, const std::string& error) {
  // The reply of a failed call is an empty struct, still to be read (past).
  auto reply = decoder_.Next(gob::Shape{});
  if (!reply.ok()) return Break(call, "reading reply", reply.error());
  return core::Fail(error);
}

}  // namespace rpc
