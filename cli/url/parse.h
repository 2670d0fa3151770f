// The URI-reference parser's inner step, for readers in this package that
// name the text their own way (ParseShown): the failure is the bare cause,
// without the `parse "VALUE": ` that Parse puts in front.
#pragma once

#include <string_view>

#include "cli/core/result.h"
#include "cli/url/url.h"

namespace url::detail {

core::Result<URL> ParseCause(std::string_view raw);

}  // namespace url::detail
