#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" void kovo_drop_openssl_cpu_settings(int, char**, char**);

namespace {

// The settings given to the program at its start are gone before any of its
// code runs (before OpenSSL's start-up reads them): the test runs this
// program again with them set, and looks from inside; other variables stay.
TEST(OpenSSLSettings, GoneBeforeAnythingStarts) {
  if (std::getenv("KOVO_SETTINGS_CHILD") != nullptr) {
    EXPECT_EQ(std::getenv("OPENSSL_ia32cap"), nullptr);
    EXPECT_EQ(std::getenv("OPENSSL_armcap"), nullptr);
    EXPECT_STREQ(std::getenv("OPENSSL_ia32cap_NOT"), "kept");
    return;
  }
  // Naming the function keeps its file, and the file's start-up entry, in
  // this program as in the plugin.
  ASSERT_NE(&kovo_drop_openssl_cpu_settings, nullptr);
  std::vector<std::string> env = {"KOVO_SETTINGS_CHILD=1",
                                  "OPENSSL_ia32cap=0xffffffffffffffff:0xffffffffffffffff",
                                  "OPENSSL_armcap=0xffffffff", "OPENSSL_ia32cap_NOT=kept"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "self", filter = "--gtest_filter=OpenSSLSettings.GoneBeforeAnythingStarts";
  char* argv[] = {self.data(), filter.data(), nullptr};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execve("/proc/self/exe", argv, envp.data());
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
