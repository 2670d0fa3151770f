/*
 * Turns requests and records into the bytes of a gob stream. The Put functions append single
 * numbers, texts and structs to a string, with Fields keeping the field distances of one struct
 * value. Encoder builds a message body from them, and Message adds it with its length to out_,
 * until Take hands the bytes over. Before a value of a user type, its definitions are written
 * unless sent_ already has the type, so the bytes of one Encoder belong in one stream, in the
 * order written.
 */
#include "cli/rpc/gob_encoder.h"

#include <utility>

namespace rpc::gob {

namespace {

// Bytes are gathered lowest first and written highest first after the negated count: 300 becomes
// FE 01 2C. Eight bytes hold the largest value.
void PutUint(std::string& out, uint64_t x) {
  if (x <= 0x7f) {
    out += static_cast<char>(x);
    return;
  }
  unsigned char bytes[8];
  int n = 0;
  for (uint64_t rest = x; rest != 0; rest >>= 8) bytes[n++] = static_cast<unsigned char>(rest);
  out += static_cast<char>(256 - n);
  while (n > 0) out += static_cast<char>(bytes[--n]);
}

// Moves the sign to bit 0, so small negative numbers stay short: -3 becomes 5, 3 becomes 6.
void PutInt(std::string& out, int64_t i) {
  uint64_t x = i < 0 ? (~static_cast<uint64_t>(i) << 1) | 1 : static_cast<uint64_t>(i) << 1;
  PutUint(out, x);
}

void PutString(std::string& out, std::string_view text) {
  PutUint(out, text.size());
  out.append(text);
}

// Fields of one struct value: each is announced by the distance from the
// previous one; the struct ends with a zero.
class Fields {
 public:
  explicit Fields(std::string& out) : out_(out) {}
  // Writes the announcement only, so the caller must put the value next. Fields must be taken in
  // rising order: a repeated one would write 0, which ends the struct.
  std::string& At(int field) {
    PutUint(out_, static_cast<uint64_t>(field - last_));
    last_ = field;
    return out_;
  }
  void Text(int field, std::string_view text) {
    if (!text.empty()) PutString(At(field), text);
  }
  void Int(int field, int64_t value) {
    if (value != 0) PutInt(At(field), value);
  }
  void Uint(int field, uint64_t value) {
    if (value != 0) PutUint(At(field), value);
  }
  void End() { PutUint(out_, 0); }

 private:
  std::string& out_;
  // Starting at -1 makes field 0 a distance of 1, as 0 is the end mark.
  int last_ = -1;
};

void PutVersion(std::string& out, const VersionType& version) {
  Fields f(out);
  f.Int(0, version.Major);
  f.Int(1, version.Minor);
  f.Int(2, version.Build);
  f.End();
}

void PutCommand(std::string& out, const Command& command) {
  Fields f(out);
  f.Text(0, command.Name);
  f.Text(1, command.Alias);
  f.Text(2, command.HelpText);
  // Announced even when both parts are empty; usage, options and out are the same string.
  std::string& usage = f.At(3);
  Fields u(usage);
  u.Text(0, command.UsageDetails.Usage);
  if (!command.UsageDetails.Options.empty()) {
    std::string& options = u.At(1);
    // A map is its pair count, then keys and values in turn, with no field distances.
    PutUint(options, command.UsageDetails.Options.size());
    for (const auto& [name, description] : command.UsageDetails.Options) {
      PutString(options, name);
      PutString(options, description);
    }
  }
  u.End();
  f.End();
}

}  // namespace

// For a slice of strings with id 65 and no name this gives FF 81 02 01 02 FF 82 00 01 0C 00 00: id
// -65, field 1 (Slice), its common part with id 65, element type 6, and two ends.
std::string DefinitionBody(const WireType& type) {
  std::string out;
  PutInt(out, -type.id);
  Fields wire(out);
  // The kind's enum value is the field number here, so the enum's order must not change.
  Fields body(wire.At(static_cast<int>(type.kind)));
  Fields common(body.At(0));
  common.Text(0, type.name);
  common.Int(1, type.id);
  common.End();
  switch (type.kind) {
    case WireType::Kind::Array:
      body.Int(1, type.elem);
      body.Int(2, type.len);
      break;
    case WireType::Kind::Slice:
      body.Int(1, type.elem);
      break;
    case WireType::Kind::Map:
      body.Int(1, type.key);
      body.Int(2, type.elem);
      break;
    case WireType::Kind::Struct:
      if (!type.fields.empty()) {
        std::string& list = body.At(1);
        PutUint(list, type.fields.size());
        for (const FieldType& field : type.fields) {
          Fields f(list);
          f.Text(0, field.name);
          f.Int(1, field.id);
          f.End();
        }
      }
      break;
    default:
      break;
  }
  body.End();
  wire.End();
  return out;
}

bool Encoder::Known(const std::string& key, TypeId& id) {
  auto found = sent_.find(key);
  if (found == sent_.end()) return false;
  id = found->second;
  return true;
}

// Once recorded, the type counts as sent, so the caller must write its definition before any value
// that uses it.
TypeId Encoder::NewId(const std::string& key) {
  TypeId id = next_id_++;
  sent_[key] = id;
  return id;
}

void Encoder::Message(const std::string& body) {
  PutUint(out_, body.size());
  out_ += body;
}

void Encoder::RequestHeader(std::string_view service_method, uint64_t seq) {
  TypeId id = 0;
  if (!Known("Request", id)) {
    id = NewId("Request");
    Message(
        DefinitionBody(StructType(id, "Request", {{"ServiceMethod", kString}, {"Seq", kUint}})));
  }
  std::string body;
  PutInt(body, id);
  Fields f(body);
  f.Text(0, service_method);
  f.Uint(1, seq);
  f.End();
  Message(body);
}

void Encoder::String(std::string_view text) {
  std::string body;
  PutInt(body, kString);
  // A value that is not a struct has a 0 between type id and content.
  PutUint(body, 0);
  PutString(body, text);
  Message(body);
}

void Encoder::Bool(bool value) {
  std::string body;
  PutInt(body, kBool);
  PutUint(body, 0);
  PutUint(body, value ? 1 : 0);
  Message(body);
}

void Encoder::StringList(const std::vector<std::string>& list) {
  TypeId id = 0;
  if (!Known("[]string", id)) {
    id = NewId("[]string");
    WireType type;
    type.kind = WireType::Kind::Slice;
    type.id = id;
    type.elem = kString;
    Message(DefinitionBody(type));
  }
  std::string body;
  PutInt(body, id);
  PutUint(body, 0);
  PutUint(body, list.size());
  for (const std::string& item : list) PutString(body, item);
  Message(body);
}

void Encoder::Metadata(const PluginMetadata& record) {
  TypeId id = 0;
  if (!Known("PluginMetadata", id)) {
    // Structs take their id before their fields' types, lists and maps
    // after their elements' types; definitions go out outermost first.
    id = NewId("PluginMetadata");
    TypeId version = NewId("VersionType");
    TypeId command = NewId("Command");
    TypeId usage = NewId("Usage");
    TypeId options = NewId("map[string]string");
    TypeId commands = NewId("[]plugin.Command");
    // All six ids exist by now, so a definition can name a type whose own definition follows
    // later.
    Message(DefinitionBody(StructType(id, "PluginMetadata",
                                      {{"Name", kString},
                                       {"Version", version},
                                       {"LibraryVersion", version},
                                       {"MinCliVersion", version},
                                       {"Commands", commands}})));
    Message(DefinitionBody(
        StructType(version, "VersionType", {{"Major", kInt}, {"Minor", kInt}, {"Build", kInt}})));
    WireType list;
    list.kind = WireType::Kind::Slice;
    list.id = commands;
    list.name = "[]plugin.Command";
    list.elem = command;
    Message(DefinitionBody(list));
    Message(DefinitionBody(StructType(
        command, "Command",
        {{"Name", kString}, {"Alias", kString}, {"HelpText", kString}, {"UsageDetails", usage}})));
    Message(DefinitionBody(StructType(usage, "Usage", {{"Usage", kString}, {"Options", options}})));
    WireType map;
    map.kind = WireType::Kind::Map;
    map.id = options;
    map.name = "map[string]string";
    map.key = kString;
    map.elem = kString;
    Message(DefinitionBody(map));
  }
  std::string body;
  PutInt(body, id);
  Fields f(body);
  f.Text(0, record.Name);
  PutVersion(f.At(1), record.Version);
  PutVersion(f.At(2), record.LibraryVersion);
  PutVersion(f.At(3), record.MinCliVersion);
  if (!record.Commands.empty()) {
    std::string& list = f.At(4);
    PutUint(list, record.Commands.size());
    for (const Command& command : record.Commands) PutCommand(list, command);
  }
  f.End();
  Message(body);
}

// sent_ and next_id_ stay, so later values rely on definitions in bytes already taken.
std::string Encoder::Take() { return std::exchange(out_, std::string()); }

}  // namespace rpc::gob
