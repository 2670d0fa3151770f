// OpenSSL reads its processor settings from the environment when it starts:
// OPENSSL_ia32cap (x86) and OPENSSL_armcap (ARM) tell it which instructions
// the processor has. Claiming one it lacks (every bit set, say) makes the
// first TLS handshake die of an illegal instruction, with no message. The
// plugin carries OpenSSL inside it, so these are no settings of the plugin:
// they are removed from the process environment before any library starts.
// OpenSSL reads them in its own start-up (OPENSSL_cpuid_setup, run from
// .init or a constructor, and in a shared libcrypto from its initialiser),
// so the removal runs from .preinit_array, which runs before all of them.
#include <cstdlib>

extern "C" void kovo_drop_openssl_cpu_settings(int, char**, char**) {
  unsetenv("OPENSSL_ia32cap");
  unsetenv("OPENSSL_armcap");
}

namespace {

// Nothing calls the function: the link keeps this file by its name
// (cli/CMakeLists.txt) and the entry below by its section.
[[gnu::used, gnu::section(".preinit_array")]] void (*const kDropOpenSSLCPUSettings)(
    int, char**, char**) = &kovo_drop_openssl_cpu_settings;

}  // namespace
