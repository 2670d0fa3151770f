#include "cli/net/roots.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace net {
namespace {

namespace fs = std::filesystem;

class RootsTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kovo-roots-" + std::to_string(getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Lays out files ("path" -> content; a content of "->target" makes a symbolic
  // link, a path ending in "/" an empty directory).
  std::string tree(const std::vector<std::pair<std::string, std::string>>& files) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const auto& [path, content] : files) {
      fs::path p = root_.string() + path;
      fs::create_directories(p.parent_path());
      if (path.back() == '/') {
        fs::create_directories(p);
      } else if (content.rfind("->", 0) == 0) {
        fs::create_symlink(content.substr(2), p);
      } else {
        std::ofstream(p) << content;
      }
    }
    return root_.string();
  }

  fs::path root_;
};

TEST_F(RootsTest, HashedDirectoriesComeBeforeBundles) {
  const std::string pem = "-----BEGIN CERTIFICATE-----\n";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string file;  // relative to the tree, "" for none
    std::string dir;
  } cases[] = {
      {"debian",
       {{"/etc/ssl/certs/ca-certificates.crt", pem}, {"/etc/ssl/certs/5ad8a5d6.0", pem}},
       "",
       "/etc/ssl/certs"},
      {"hash link to a certificate",
       {{"/usr/share/ca/root.crt", pem},
        {"/etc/ssl/certs/5ad8a5d6.1", "->/nonexistent"},
        {"/etc/pki/tls/certs/0a1b2c3d.0", "->../../../../usr/share/ca/root.crt"},
        {"/etc/ssl/cert.pem", pem}},
       "",
       "/etc/pki/tls/certs"},
      {"bundle only (certificates without hash links)",
       {{"/etc/ssl/certs/root.pem", pem}, {"/etc/pki/tls/certs/ca-bundle.crt", pem}},
       "/etc/pki/tls/certs/ca-bundle.crt",
       ""},
      {"first bundle in order, empty ones skipped",
       {{"/etc/ssl/certs/ca-certificates.crt", ""},
        {"/etc/ssl/ca-bundle.pem", pem},
        {"/etc/ssl/cert.pem", pem}},
       "/etc/ssl/ca-bundle.pem",
       ""},
      {"alpine", {{"/etc/ssl/cert.pem", pem}}, "/etc/ssl/cert.pem", ""},
      {"macos: an empty directory, the system bundle",
       {{"/etc/ssl/certs/", ""}, {"/etc/ssl/cert.pem", pem}},
       "/etc/ssl/cert.pem",
       ""},
      {"android",
       {{"/system/etc/security/cacerts/00673b5b.0", pem}},
       "",
       "/system/etc/security/cacerts"},
      {"names that only look like hashes",
       {{"/etc/ssl/certs/5AD8A5D6.0", pem},
        {"/etc/ssl/certs/5ad8a5d6.pem", pem},
        {"/etc/ssl/cert.pem", pem}},
       "/etc/ssl/cert.pem",
       ""},
  };
  for (const auto& k : cases) {
    std::string prefix = tree(k.files);
    auto got = FindSystemRoots(prefix);
    ASSERT_TRUE(got.ok()) << k.name << ": " << got.error().message;
    EXPECT_EQ(got->file, k.file.empty() ? "" : prefix + k.file) << k.name;
    EXPECT_EQ(got->dir, k.dir.empty() ? "" : prefix + k.dir) << k.name;
  }
}

TEST_F(RootsTest, NoRootsIsAClearFailure) {
  std::string prefix = tree({{"/etc/ssl/certs/README", "x"}, {"/etc/ssl/cert.pem", ""}});
  auto got = FindSystemRoots(prefix);
  ASSERT_FALSE(got.ok());
  EXPECT_NE(got.error().message.find("no trusted root certificates"), std::string::npos);
  EXPECT_NE(got.error().message.find("SSL_CERT_FILE"), std::string::npos);
}

// A replacement location that is not there is named, not left to fail as an unknown issuer.
TEST_F(RootsTest, SettingsNamingNothingAreNamed) {
  const std::string r = tree({{"/ca.pem", "pem"}, {"/certs/5ad8a5d6.0", "pem"}});
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"", "", ""},
      {r + "/ca.pem", "", ""},
      {"", r + "/certs", ""},
      {"", r + "/gone:" + r + "/certs", ""},
      {r + "/gone.pem", "", "SSL_CERT_FILE \"" + r + "/gone.pem\" names no file"},
      {r + "/certs", "", "SSL_CERT_FILE \"" + r + "/certs\" names no file"},
      {"", r + "/gone", "SSL_CERT_DIR \"" + r + "/gone\" names no directory"},
      {"", r + "/ca.pem:" + r + "/gone",
       "SSL_CERT_DIR \"" + r + "/ca.pem:" + r + "/gone\" names no directory"},
      // One usable location is enough (a root without the system's directory).
      {r + "/ca.pem", r + "/gone", ""},
      {r + "/gone.pem", r + "/certs", ""},
      {r + "/gone.pem", r + "/gone",
       "SSL_CERT_FILE \"" + r + "/gone.pem\" names no file; SSL_CERT_DIR \"" + r +
           "/gone\" names no directory"},
  };
  for (const auto& [file, dirs, want] : cases) {
    const auto checked = CheckRootSettings(file, dirs);
    EXPECT_EQ(checked.ok() ? "" : checked.error().message, want) << file << " " << dirs;
  }
  // Only the usable locations are handed on.
  auto kept = CheckRootSettings(r + "/ca.pem", r + "/gone");
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->file, r + "/ca.pem");
  EXPECT_EQ(kept->dir, "");
  kept = CheckRootSettings(r + "/gone.pem", r + "/certs");
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->file, "");
  EXPECT_EQ(kept->dir, r + "/certs");
}

}  // namespace
}  // namespace net
