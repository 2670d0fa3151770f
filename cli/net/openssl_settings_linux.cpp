// OpenSSL reads its processor settings from the environment when it starts:
// OPENSSL_ia32cap (x86) and OPENSSL_armcap (ARM) tell it which instructions
// the processor has. Claiming one it lacks (every bit set, say) makes the
// first TLS handshake die of an illegal instruction, with no message. The
// plugin carries OpenSSL inside it, so these are no settings of the plugin:
// they are taken out of the process environment before any library starts.
// OpenSSL reads them in its own start-up (OPENSSL_cpuid_setup, run from
// .init or a constructor, and in a shared libcrypto from its initialiser),
// so the removal runs from .preinit_array, which runs before all of them.
#include <cstring>
#include <string_view>

namespace {

bool dropped(const char* entry) {
  for (std::string_view name : {"OPENSSL_ia32cap=", "OPENSSL_armcap="}) {
    if (std::strncmp(entry, name.data(), name.size()) == 0) return true;
  }
  return false;
}

}  // namespace

// Edits the environment array in place: in a program linked with shared
// libraries the C library has not taken the array over yet when this runs
// (so unsetenv would miss it), and later takes this same array.
extern "C" void kovo_drop_openssl_cpu_settings(int, char**, char** envp) {
  if (envp == nullptr) return;
  char** kept = envp;
  for (char** entry = envp; *entry != nullptr; ++entry) {
    if (!dropped(*entry)) *kept++ = *entry;
  }
  *kept = nullptr;
}

namespace {

// Nothing calls the function: the link keeps this file by its name
// (cli/CMakeLists.txt) and the entry below by its section.
[[gnu::used, gnu::section(".preinit_array")]] void (*const kDropOpenSSLCPUSettings)(
    int, char**, char**) = &kovo_drop_openssl_cpu_settings;

}  // namespace
