/*
 * Runs real reports through OpenReport with different trace values, compares the whole output, and
 * then looks at what appeared on disk. The fixture saves the working directory and the
 * file-creation mask, changes both, and puts them back after each test. Trace descriptors outlive
 * the report that opened them, and the look-up through /proc relies on that.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/console/report.h"

namespace console {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, so only a comparison with non-empty text
// proves that the file is there.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The mask drops the file type bits, leaving a number that compares directly with 0600. After a
// failed stat the zeroed struct gives 0, and the failure is already recorded.
unsigned Mode(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Each test works in a fresh temporary directory, which is also the
// working directory, with the file-creation mask 022.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kovo-trace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    old_umask_ = umask(022);
  }
  void TearDown() override {
    umask(old_umask_);
    // Leaves the temporary directory before deleting it, so that the process is never left in a
    // working directory that is gone.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  // What a report prints with CF_TRACE set to value: the console's own
  // output followed by a heading.
  std::string Report(const std::string& value) {
    std::ostringstream out;
    ReportConsole console = OpenReport(out, ReportSettings{.color = false, .trace = value});
    console.WriteLine("heading");
    return out.str();
  }

  fs::path dir_;
  fs::path old_cwd_;
  mode_t old_umask_ = 0;
};

TEST_F(TraceTest, SwitchWordsNameNoFile) {
  for (const char* word :
       {"", "1", "t", "T", "TRUE", "true", "True", "0", "f", "F", "FALSE", "false", "False"}) {
    EXPECT_EQ(Report(word), "heading\n") << word;
  }
  // Must come before the reports below, which create files in this same directory.
  EXPECT_TRUE(fs::is_empty(dir_));
  // Other spellings are file names.
  EXPECT_EQ(Report("yes"), "heading\n");
  EXPECT_EQ(Report("tRUE"), "heading\n");
  EXPECT_TRUE(fs::exists(dir_ / "yes"));
  EXPECT_TRUE(fs::exists(dir_ / "tRUE"));
}

TEST_F(TraceTest, CreatesDirectoriesAndAnEmptyPrivateFile) {
  const fs::path file = dir_ / "a" / "b" / "trace.log";
  EXPECT_EQ(Report(file.string()), "heading\n");
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(Mode(file), 0600u);
  // Directories are asked for with 0777, and the mask 022 leaves 0755; the file's 0600 has no bits
  // for the mask to clear.
  EXPECT_EQ(Mode(dir_ / "a"), 0755u);
  EXPECT_EQ(Mode(dir_ / "a" / "b"), 0755u);
  // A relative path is taken from the working directory.
  EXPECT_EQ(Report("c//d/trace.log"), "heading\n");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "c" / "d" / "trace.log"));
}

// The descriptor open on path, or -1.
int OpenDescriptorFor(const fs::path& path) {
  // Linux keeps one symbolic link here per open descriptor, named by its number and pointing at
  // the opened file. The target is an absolute path, so the path looked for must be absolute too.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // With an error code, a link that cannot be read gives an empty path, which matches nothing,
    // instead of throwing.
    if (fs::read_symlink(entry.path(), error) == path) {
      return std::stoi(entry.path().filename().string());
    }
  }
  return -1;
}

TEST_F(TraceTest, ExistingFileIsKeptOpenForAppendingNotTruncated) {
  const fs::path file = dir_ / "trace.log";
  std::ofstream(file) << "earlier lines\n";
  // 0640 differs from the 0600 a new file gets, so finding it unchanged shows that opening leaves
  // an existing file's permissions alone.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Report(file.string()), "heading\n");
  EXPECT_EQ(ReadFile(file), "earlier lines\n");
  EXPECT_EQ(Mode(file), 0640u);
  const int fd = OpenDescriptorFor(file);
  ASSERT_GE(fd, 0) << "the trace file is no longer open";
  const int flags = fcntl(fd, F_GETFL);
  // The access mode is a field and not a single flag, so it is masked out and compared whole.
  EXPECT_EQ(flags & O_ACCMODE, O_RDWR);
  EXPECT_NE(flags & O_APPEND, 0);
}

TEST_F(TraceTest, FailureIsReportedBeforeTheHeading) {
  std::ofstream(dir_ / "file") << "x";
  // Going up from file/sub, the first level that exists is the regular file, so the message names
  // that level and not the full directory.
  const std::string below_file = (dir_ / "file" / "sub" / "trace.log").string();
  EXPECT_EQ(Report(below_file), "CF_TRACE ERROR CREATING LOG FILE " + below_file + ":\nmkdir " +
                                    (dir_ / "file").string() + ": not a directory\nheading\n");

  // Here the parent exists and mkdir has nothing to do; the failure comes from opening a directory
  // for writing.
  fs::create_directory(dir_ / "dir");
  const std::string directory = (dir_ / "dir").string();
  EXPECT_EQ(Report(directory), "CF_TRACE ERROR CREATING LOG FILE " + directory + ":\nopen " +
                                   directory + ": is a directory\nheading\n");
}

}  // namespace
}  // namespace console
