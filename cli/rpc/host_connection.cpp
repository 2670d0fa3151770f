/*
 * Turns host operations into RPC calls and typed results. Single-call operations go through
 * CallOnce, which dials, makes the call and drops the connection on return, and then through
 * Typed, which checks the kind of the decoded reply. The command operations share RunCommand,
 * which makes its calls on one connection and leaves reading the last reply to a callback, so
 * output can be streamed or joined. The shape passed with a call and the reader applied to its
 * reply must agree on kind and field names.
 */
#include "cli/rpc/host_connection.h"

#include <utility>

namespace rpc {

namespace {

// Used for error messages only; Call is given the bare method name.
std::string CallName(std::string_view method) {
  return std::string(kService) + "." + std::string(method);
}

using Kind = gob::Value::Kind;

const gob::Shape kText{Kind::String, {}};
const gob::Shape kFlag{Kind::Bool, {}};

// A reply whose embedded struct `embedded` holds Guid and Name; every other
// field is read past.
gob::Shape GuidAndNameShape(std::string_view embedded) {
  // For "SpaceFields" this is a struct with one member SpaceFields, itself a struct of the two
  // texts Guid and Name.
  return gob::Shape{
      Kind::Struct,
      {{std::string(embedded), {Kind::Struct, {{"Guid", kText}, {"Name", kText}}}}}};
}

// A reply's typed read; a reply of another type fails the call.
template <class T, class Read>
core::Result<T> Typed(std::string_view method, core::Result<gob::Value> reply, Read read) {
  // A failed call passes through as it is, which keeps the host's own text unchanged. Only a reply
  // that arrived but cannot be read gets the call name added.
  if (!reply.ok()) return reply.error();
  core::Result<T> value = read(*reply);
  if (!value.ok()) return core::Wrap(CallName(method), value.error());
  return value;
}

// Reads Guid and Name of the embedded struct `embedded` of a reply struct.
template <class Fields>
core::Result<Fields> GuidAndName(std::string_view method, core::Result<gob::Value> reply,
                                 std::string_view embedded) {
  return Typed<Fields>(method, std::move(reply),
                       [embedded](const gob::Value& record) -> core::Result<Fields> {
                         // FindField gives nullptr for a non-struct as well as for a missing
                         // field, so the kind is checked first. Without this, a reply of another
                         // kind would read as empty fields.
                         if (record.kind != gob::Value::Kind::Struct) {
                           return core::Fail("gob: expected struct, received " +
                                             std::string(gob::KindName(record.kind)));
                         }
                         Fields fields;
                         const gob::Value* inner = gob::FindField(record, embedded);
                         // A reply that left out the embedded struct gives default fields and no
                         // error.
                         if (inner == nullptr) return fields;
                         auto guid = gob::StringField(*inner, "Guid");
                         if (!guid.ok()) return core::Wrap(embedded, guid.error());
                         auto name = gob::StringField(*inner, "Name");
                         if (!name.ok()) return core::Wrap(embedded, name.error());
                         fields.Guid = std::move(guid).value();
                         fields.Name = std::move(name).value();
                         return fields;
                       });
}

Caller::Argument Empty() {
  return [](gob::Encoder& e) { e.String(""); };
}

}  // namespace

core::Result<gob::Value> HostConnection::CallOnce(std::string_view method,
                                                  const Caller::Argument& argument,
                                                  const gob::Shape& reply) {
  // The caller is local, so the connection ends with this call. The returned Value owns its
  // strings and items and stays usable afterwards.
  auto caller = Caller::Dial(port_);
  if (!caller.ok()) return caller.error();
  return (*caller)->Call(method, argument, reply);
}

core::Result<std::string> HostConnection::Text(std::string_view method) {
  return Typed<std::string>(method, CallOnce(method, Empty(), kText), gob::AsString);
}

core::Result<bool> HostConnection::Flag(std::string_view method, const Caller::Argument& argument) {
  return Typed<bool>(method, CallOnce(method, argument, kFlag), gob::AsBool);
}

core::Result<std::string> HostConnection::AccessToken() { return Text("AccessToken"); }

core::Result<std::string> HostConnection::Username() { return Text("Username"); }

core::Result<cf::OrgFields> HostConnection::GetCurrentOrg() {
  return GuidAndName<cf::OrgFields>(
      "GetCurrentOrg",
      CallOnce("GetCurrentOrg", Empty(), GuidAndNameShape("OrganizationFields")),
      "OrganizationFields");
}

core::Result<cf::SpaceFields> HostConnection::GetCurrentSpace() {
  return GuidAndName<cf::SpaceFields>(
      "GetCurrentSpace", CallOnce("GetCurrentSpace", Empty(), GuidAndNameShape("SpaceFields")),
      "SpaceFields");
}

core::Result<std::vector<std::string>> HostConnection::CliCommandWithoutTerminalOutput(
    const std::vector<std::string>& args) {
  std::vector<std::string> lines;
  auto output =
      CliCommandOutput(args, [&lines](std::string_view line) { lines.emplace_back(line); });
  // On failure the lines gathered so far are dropped and only the error is returned.
  if (!output.ok()) return output.error();
  return lines;
}

core::Status HostConnection::CliCommandOutput(const std::vector<std::string>& args,
                                              const LineSink& line) {
  // Capturing line by reference is enough because RunCommand runs the reader before it returns.
  // Lines are passed on while the reply is being decoded, so the sink may already have received
  // some when an error comes back.
  return RunCommand(args, [&line](Caller& c, const Caller::Argument& argument, bool wanted) {
    return c.CallForStrings("GetOutputAndReset", argument, [&](std::string_view text) {
      if (wanted) line(text);
    });
  });
}

core::Result<std::string> HostConnection::CliCommandJoined(const std::vector<std::string>& args) {
  std::string joined;
  auto run = RunCommand(args, [&joined](Caller& c, const Caller::Argument& argument, bool wanted) {
    auto text = c.CallJoined("GetOutputAndReset", argument);
    // Both returns spell out core::Status because the lambda's return type is deduced and has to
    // be the same on each path.
    if (!text.ok()) return core::Status(text.error());
    if (wanted) joined = std::move(*text);
    return core::Status();
  });
  if (!run.ok()) return run.error();
  return joined;
}

core::Status HostConnection::RunCommand(const std::vector<std::string>& args,
                                        const OutputReader& read) {
  auto caller = Caller::Dial(port_);
  if (!caller.ok()) return core::Fail("Error executing cli core command");
  Caller& c = **caller;

  auto disabled = Typed<bool>(
      "DisableTerminalOutput",
      c.Call("DisableTerminalOutput", [](gob::Encoder& e) { e.Bool(true); }, kFlag), gob::AsBool);
  // Stays false when the call itself fails, so GetOutputAndReset is then sent false.
  bool success = false;
  auto called = Typed<bool>(
      "CallCoreCommand",
      c.Call("CallCoreCommand", [&args](gob::Encoder& e) { e.StringList(args); }, kFlag),
      gob::AsBool);
  if (called.ok()) success = *called;
  // The output counts only when the earlier calls leave nothing to report.
  const bool wanted = disabled.ok() && called.ok() && success;
  // The argument and wanted can differ: if DisableTerminalOutput fails but the command succeeds,
  // the host is sent true while wanted is false, so the text is read and discarded and the first
  // error is returned below.
  auto output = read(
      c, [success](gob::Encoder& e) { e.Bool(success); }, wanted);

  // The checks follow the order of the calls, so the earliest of several failures is reported. An
  // output error comes last, and its own text gives way to a fixed message.
  if (!disabled.ok()) return disabled.error();
  if (!called.ok()) return called.error();
  if (!success) return core::Fail("Error executing cli core command");
  if (!output.ok()) return core::Fail("something completely unexpected happened");
  return {};
}

core::Status HostConnection::Reach() {
  // Dials a bare Connection and makes no RPC call. Success shows that something accepted TCP on
  // the port, not that it answers the protocol.
  auto connection = Connection::Dial(port_);
  if (!connection.ok()) return connection.error();
  return {};
}

core::Result<bool> HostConnection::IsSSLDisabled() { return Flag("IsSSLDisabled", Empty()); }

core::Result<bool> HostConnection::IsMinCliVersion(const std::string& version) {
  // The encoder may hold version by reference because the caller that runs it is gone before Flag
  // returns.
  return Flag("IsMinCliVersion", [&version](gob::Encoder& e) { e.String(version); });
}

core::Result<bool> HostConnection::SetPluginMetadata(const PluginMetadata& record) {
  return Flag("SetPluginMetadata", [&record](gob::Encoder& e) { e.Metadata(record); });
}

}  // namespace rpc
