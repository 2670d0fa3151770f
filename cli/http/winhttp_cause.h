// A WinHTTP failure as a cause a user understands, for the Windows round
// trip (round_trip_windows.cpp); kept free of Windows headers so that it is
// tested on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace http {

// The cause for a WinHTTP error code. secureFlags are the flags that the
// secure-failure notice carried (0 when none came); host is "name:port".
std::string WinHttpCause(uint32_t error, uint32_t secureFlags, std::string_view host);

}  // namespace http
