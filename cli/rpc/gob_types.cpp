/*
 * Builds the description of a struct type, taking over the name and field list by move.
 */
#include "cli/rpc/gob_types.h"

#include <utility>

namespace rpc::gob {

WireType StructType(TypeId id, std::string name, std::vector<FieldType> fields) {
  WireType type;
  type.kind = WireType::Kind::Struct;
  type.id = id;
  type.name = std::move(name);
  type.fields = std::move(fields);
  return type;
}

}  // namespace rpc::gob
