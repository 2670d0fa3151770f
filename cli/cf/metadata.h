// The user's context as the host reports it: org and space names, user name
// and access token (exactly as given; never printed).
#pragma once

#include <string>

namespace cf {

struct Metadata {
  std::string Org;
  std::string Space;
  std::string User;
  std::string Token;
};

}  // namespace cf
