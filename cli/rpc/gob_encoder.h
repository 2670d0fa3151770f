// Writing of the gob values the plugin sends to the host: the request
// header, texts, booleans, text lists and the metadata record. Each value is
// preceded by the definitions of those of its types the stream has not seen
// yet (ids from 65, in the order and with the names Go's encoder uses), and
// struct fields holding a zero value are left out exactly as Go does (nested
// structs are always sent; an empty option table is sent as a nil map).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/rpc/gob_types.h"
#include "cli/rpc/metadata_record.h"

namespace rpc::gob {

// One stream: type definitions are sent once per Encoder.
class Encoder {
 public:
  // net/rpc's request header {ServiceMethod string; Seq uint64}.
  void RequestHeader(std::string_view service_method, uint64_t seq);
  void String(std::string_view text);
  void Bool(bool value);
  void StringList(const std::vector<std::string>& list);
  void Metadata(const PluginMetadata& record);

  // The bytes written since the last call.
  std::string Take();

 private:
  // The id of a type of this stream, and whether it was new.
  bool Known(const std::string& key, TypeId& id);
  TypeId NewId(const std::string& key);
  void Message(const std::string& body);

  std::string out_;
  TypeId next_id_ = kFirstUserId;
  std::map<std::string, TypeId> sent_;
};

// Writes a type definition message body (-id, then the type's description).
std::string DefinitionBody(const WireType& type);

}  // namespace rpc::gob
