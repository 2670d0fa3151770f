// Unicode format characters (general category Cf): invisible code points
// that change how the text around them shows (bidi controls such as U+202E,
// zero-width characters, the byte order mark, tag characters). The set is
// Unicode 13.0's, the one Go 1.19's unicode.Cf holds.
#pragma once

namespace core {

bool IsFormatChar(char32_t rune);

}  // namespace core
