#include "cli/net/roots.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

  // Reads with a sink that takes each line "cert NAME" as one certificate.
  core::Result<size_t> read(const std::string& file, const std::string& dirs,
                            const std::string& prefix, std::string& seen) {
    seen.clear();
    return ReadRoots(
        file, dirs,
        [&seen](std::string_view data) {
          size_t n = 0;
          for (size_t at = data.find("cert "); at != std::string_view::npos;
               at = data.find("cert ", at + 1)) {
            seen += std::string(data.substr(at + 5, data.find('\n', at) - at - 5)) + " ";
            ++n;
          }
          return n;
        },
        prefix);
  }

  fs::path root_;
};

TEST_F(RootsTest, FirstBundleAndEveryDirectoryFile) {
  const std::vector<std::pair<std::string, std::string>> debian = {
      {"/usr/share/ca/sys.crt", "cert sys\n"},
      {"/etc/ssl/certs/sys.pem", "->../../../usr/share/ca/sys.crt"},
      {"/etc/ssl/certs/5ad8a5d6.0", "->sys.pem"},
      {"/etc/ssl/certs/ca-certificates.crt", "cert sys\ncert corp\n"},
      {"/etc/pki/tls/certs/ca-bundle.crt", "cert fedora\n"},
  };
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string file, dirs;  // "@" stands for the tree
    std::string want;
  } cases[] = {
      {"a company root appended to the bundle beside hashed links", debian, "", "",
       "sys corp sys fedora "},
      {"the first bundle only; an empty or certificate-less one passed over",
       {{"/etc/ssl/certs/ca-certificates.crt", ""},
        {"/etc/pki/tls/certs/ca-bundle.crt", "no roots here\n"},
        {"/etc/ssl/ca-bundle.pem", "cert suse\n"},
        {"/etc/ssl/cert.pem", "cert alpine\n"}},
       "",
       "",
       "suse "},
      {"files without hash names, in name order; subdirectories and broken links left",
       {{"/etc/pki/tls/certs/b.crt", "cert b\n"},
        {"/etc/pki/tls/certs/a.pem", "cert a\n"},
        {"/etc/pki/tls/certs/sub/c.pem", "cert c\n"},
        {"/etc/pki/tls/certs/gone.pem", "->/nonexistent/gone.pem"},
        {"/system/etc/security/cacerts/00673b5b.0", "cert android\n"}},
       "",
       "",
       "a b android "},
      {"SSL_CERT_FILE replaces the bundles, the directories stay", debian, "@/corp.pem", "",
       "corp sys corp sys fedora "},
      {"SSL_CERT_FILE naming nothing, the system's directory", debian, "@/gone.pem", "",
       "sys corp sys fedora "},
      {"SSL_CERT_DIR, colon-separated, replaces the directories", debian, "",
       "@/etc/pki/tls/certs:@/gone:@/etc/ssl/certs", "sys corp fedora sys "},
  };
  for (auto& k : cases) {
    k.files.push_back({"/corp.pem", "cert corp\n"});
    const std::string prefix = tree(k.files);
    auto at = [&prefix](std::string s) {
      for (size_t i = s.find('@'); i != std::string::npos; i = s.find('@', i + 1)) {
        s.replace(i, 1, prefix);
      }
      return s;
    };
    std::string seen;
    auto got = read(at(k.file), at(k.dirs), prefix, seen);
    ASSERT_TRUE(got.ok()) << k.name << ": " << got.error().message;
    EXPECT_EQ(seen, k.want) << k.name;
    EXPECT_EQ(*got, static_cast<size_t>(std::count(seen.begin(), seen.end(), ' '))) << k.name;
  }
}

// Only when nothing at all was found does the reading fail, naming the places.
TEST_F(RootsTest, NothingFoundIsNamed) {
  const std::string r =
      tree({{"/empty.pem", ""}, {"/certs/README", "x"}, {"/etc/ssl/cert.pem", ""}});
  const std::string system =
      "no trusted root certificates found on this system (looked for a certificate bundle such as "
      "/etc/ssl/certs/ca-certificates.crt and a certificate directory such as /etc/ssl/certs); "
      "set SSL_CERT_FILE or SSL_CERT_DIR";
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"", "", system},
      {r + "/gone.pem", r + "/gone",
       "SSL_CERT_FILE \"" + r + "/gone.pem\" names no file; SSL_CERT_DIR \"" + r +
           "/gone\" names no directory"},
      {r + "/certs", r + "/certs",
       "SSL_CERT_FILE \"" + r + "/certs\" names no file; SSL_CERT_DIR \"" + r +
           "/certs\" holds no certificate"},
      {r + "/empty.pem", "",
       "SSL_CERT_FILE \"" + r +
           "/empty.pem\" holds no certificate; and no trusted root certificates found in the "
           "system's certificate directories"},
      {"", r + "/gone:" + r + "/empty.pem",
       "SSL_CERT_DIR \"" + r + "/gone:" + r +
           "/empty.pem\" names no directory; and no trusted root certificates found in the "
           "system's bundles"},
  };
  for (const auto& [file, dirs, want] : cases) {
    std::string seen;
    auto got = read(file, dirs, r, seen);
    EXPECT_EQ(got.ok() ? "" : got.error().message, want) << file << " " << dirs;
  }
}

// Only regular files of bounded size are read: a FIFO (which would wait for
// a writer forever), a device linked into a directory (/dev/zero never
// ends) and a file over the limit (a sparse one here, costing no disk) are
// passed over, in the bundle list and in directories alike.
TEST_F(RootsTest, OnlyRegularFilesOfBoundedSize) {
  const std::string r = tree({{"/etc/ssl/cert.pem", "cert alpine\n"},
                              {"/etc/ssl/certs/zero.pem", "->/dev/zero"},
                              {"/etc/ssl/certs/urandom.pem", "->/dev/urandom"},
                              {"/etc/ssl/certs/tty.pem", "->/dev/tty"},
                              {"/etc/ssl/certs/root.pem", "cert dir\n"},
                              {"/dirs/plain/a.pem", "cert a\n"}});
  ASSERT_EQ(mkfifo((r + "/etc/ssl/certs/ca-certificates.crt").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((r + "/etc/ssl/certs/fifo.pem").c_str(), 0600), 0);
  {
    std::ofstream big(r + "/big.pem");
    big << "cert big\n";
  }
  fs::resize_file(r + "/big.pem", kMaxRootFile + 1);

  std::string seen;
  // The FIFO where the first bundle belongs is passed over for the next.
  auto got = read("", "", r, seen);
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(seen, "alpine dir ");
  got = read(r + "/etc/ssl/certs/fifo.pem", r + "/dirs/plain", r, seen);
  EXPECT_EQ(got.ok() ? seen : got.error().message, "a ");

  const std::vector<std::pair<std::string, std::string>> refused = {
      {r + "/etc/ssl/certs/fifo.pem", " is not a regular file"},
      {r + "/etc/ssl/certs/zero.pem", " is not a regular file"},
      {r + "/big.pem", " is larger than 256 MiB"},
  };
  for (const auto& [file, problem] : refused) {
    got = read(file, r + "/gone", r, seen);
    EXPECT_EQ(got.ok() ? seen : got.error().message,
              "SSL_CERT_FILE \"" + file + "\"" + problem + "; SSL_CERT_DIR \"" + r +
                  "/gone\" names no directory");
  }
}

TEST(CertificateBlocks, OnlyWholeCertificateBlocks) {
  const std::string cert = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----";
  const std::string trusted =
      "-----BEGIN TRUSTED CERTIFICATE-----\r\nBBBB\r\n-----END TRUSTED CERTIFICATE-----";
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"text before\n" + cert + "\ntext after\n" + trusted + "\n", {cert, trusted}},
      {"-----BEGIN PRIVATE KEY-----\nCCCC\n-----END PRIVATE KEY-----\n" + cert, {cert}},
      {"x-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n" + cert, {cert}},
      {"-----BEGIN CERTIFICATE-----\nAAAA\n-----END TRUSTED CERTIFICATE-----\n", {}},
      {"-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\n\nAAAA\n-----END CERTIFICATE-----\n" +
           cert,
       {cert}},
      {"-----BEGIN CERTIFICATE----- \nAAAA\n-----END CERTIFICATE-----",
       {"-----BEGIN CERTIFICATE----- \nAAAA\n-----END CERTIFICATE-----"}},
      {cert.substr(0, cert.size() - 1), {}},
      {"-----BEGIN CERTIFICATE", {}},
      {"", {}},
  };
  for (const auto& [text, want] : cases) {
    std::vector<std::string> got;
    for (auto b : CertificateBlocks(text)) got.emplace_back(b);
    EXPECT_EQ(got, want) << text;
  }
}

}  // namespace
}  // namespace net
