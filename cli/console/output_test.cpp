/*
 * Drives OutputBuffer over real descriptors to check which write errors Failure() reports and that
 * a long text arrives whole. A closed reader must leave no failure behind, while a full device and
 * a read-only descriptor must.
 */
#include "cli/console/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <ostream>
#include <string>

namespace console {
namespace {

// Writes a short line and a report larger than the buffer through a stream.
std::optional<std::string> WriteThrough(int fd) {
  OutputBuffer buffer(fd);
  std::ostream out(&buffer);
  out << "OK\n";
  out.flush();
  // A failed flush leaves the stream in an error state that would skip the large write below.
  out.clear();
  out << std::string(200 * 1024, 'r') << "\n";
  out.flush();
  return buffer.Failure();
}

TEST(OutputBufferTest, KeepsFailuresButNotAReaderThatWentAway) {
  // With the default action the signal would end the test process before the write could return an
  // error.
  signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  EXPECT_EQ(WriteThrough(ends[1]), std::nullopt);
  close(ends[1]);

  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(WriteThrough(full), "no space left on device");
  close(full);

  const int readOnly = open("/dev/null", O_RDONLY);
  ASSERT_GE(readOnly, 0);
  EXPECT_EQ(WriteThrough(readOnly), "bad file descriptor");
  close(readOnly);
}

TEST(OutputBufferTest, WritesEverythingInOrder) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Nothing reads until all is written, so the pipe must hold over 100 KiB or the write would
  // block.
  fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
  {
    OutputBuffer buffer(ends[1]);
    std::ostream out(&buffer);
    out << "head\n" << std::string(100 * 1024, 'x') << 'y' << "\n";
    // Nothing is held back once flushed.
    out.flush();
    EXPECT_EQ(buffer.Failure(), std::nullopt);
  }
  close(ends[1]);
  std::string got;
  char chunk[8192];
  for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) got.append(chunk, n);
  close(ends[0]);
  EXPECT_EQ(got, "head\n" + std::string(100 * 1024, 'x') + "y\n");
}

}  // namespace
}  // namespace console
