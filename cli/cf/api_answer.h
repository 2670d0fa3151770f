// One Cloud Controller read through the host: "curl PATH", the output lines
// joined with nothing between them, then the answer classified and decoded
// in one pass: a resource bound to the caller's record, word that API v2 is
// switched off or removed, or an error document in the API's own words.
// Nothing here prints.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cli/cf/cli_connection.h"
#include "cli/core/result.h"
#include "cli/json/json.h"

namespace cf {

// What one read gave.
struct ApiAnswer {
  enum class Kind {
    Resource,       // decoded into the record
    V2Off,          // API v2 is switched off or removed
    HostFailed,     // the host's curl failed: cause
    ErrorDocument,  // a Cloud Controller error document: cause in the API's words
    Undecodable,    // the JSON reader's cause
  };
  Kind kind = Kind::Resource;
  core::Error cause;

  bool ok() const { return kind == Kind::Resource; }
};

// How a read decodes its answer.
struct Decoding {
  bool firstValue = false;  // only the first JSON value counts
  bool v2Path = false;      // an answer saying v2 is off reads as V2Off
};

// Reads path into the record that bind declares.
ApiAnswer ReadPath(CliConnection& connection, const std::string& path, Decoding decoding,
                const std::function<void(json::Fields&)>& bind);

template <class R>
ApiAnswer Read(CliConnection& connection, const std::string& path, Decoding decoding, R& record) {
  return ReadPath(connection, path, decoding, [&record](json::Fields& f) { record.Bind(f); });
}

// Classifies and decodes an answer already at hand (the part of ReadPath
// after the host's curl).
ApiAnswer DecodeAnswer(std::string_view body, Decoding decoding,
                    const std::function<void(json::Fields&)>& bind);

// The failure of an answer that is no resource (V2Off aside, which the
// caller handles first): an undecodable answer's cause under the context
// `undecodable`, any other under `failed`, or unchanged when `failed` is
// empty. Every Cloud Controller read judges its answer through this.
core::Error AnswerFailure(const ApiAnswer& answer, std::string_view undecodable,
                          std::string_view failed);

// The host's failure of "service NAME --guid", of the kind kV2Off when the
// host's words say API v2 is off or removed.
core::Error HostServiceFailure(core::Error failure);

}  // namespace cf
