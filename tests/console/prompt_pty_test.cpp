#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <string>

namespace {

// The prompt program running on the slave side of a fresh pseudo-terminal;
// the test types on the master side and reads what the terminal shows.
class PtyPromptTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Starts the program; with stderr_to_null its standard error is no
  // terminal.
  void Start(const char* question, bool stderr_to_null = false) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = 80;
    // The settings are read before the program starts, since it may switch
    // the terminal to raw mode before this process runs again.
    int slave = -1;
    ASSERT_EQ(openpty(&master_, &slave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave, &before_), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave) != 0) _exit(126);
      if (stderr_to_null) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
      }
      execl(KOVO_PROMPT_DRIVER, KOVO_PROMPT_DRIVER, question, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
  }

  // Reads what the terminal shows until `text` appears (true), the program
  // ends or it stops writing for a minute (false: a hang).
  bool WaitFor(const std::string& text) {
    while (shown_.find(text) == std::string::npos) {
      struct pollfd fd {
        master_, POLLIN, 0
      };
      if (poll(&fd, 1, 60000) <= 0) return false;
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;  // EIO once the program has ended
      shown_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The program's wait status; fails the test after a minute (a hang).
  int Finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    for (;;) {
      char buffer[256];
      while (read(master_, buffer, sizeof buffer) > 0) {  // keep the terminal drained
      }
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the prompt program did not end";
        return -1;
      }
      usleep(10000);
    }
    pid_ = -1;
    return status;
  }

  // Whether the terminal is in raw mode now (no canonical input, no echo).
  bool IsRaw() {
    struct termios now {};
    EXPECT_EQ(tcgetattr(master_, &now), 0);
    return (now.c_lflag & (ICANON | ECHO)) == 0;
  }

  // The terminal settings are those from before the program ran.
  void ExpectRestored() {
    struct termios after {};
    ASSERT_EQ(tcgetattr(master_, &after), 0);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_cflag, before_.c_cflag);
    EXPECT_EQ(after.c_cc[VMIN], before_.c_cc[VMIN]);
  }

  void MakeNonBlocking() { fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK); }

  pid_t pid_ = -1;
  int master_ = -1;
  struct termios before_ {};
  std::string shown_;
};

constexpr const char* kQuestion = "Really restore the service instance {{.Name}} %s?";
constexpr const char* kPrompt = "Really restore the service instance {{.Name}} %s? [yN]: ";

TEST_F(PtyPromptTest, EditedAnswerProceeds) {
  Start(kQuestion);
  ASSERT_TRUE(WaitFor(kPrompt)) << shown_;
  EXPECT_TRUE(IsRaw());
  // "ysx", Backspace, Left, "e", Home, End, Enter: "yes".
  Type("ysx\x7f\x1b[De\x1b[H\x1b[F\r");
  ASSERT_TRUE(WaitFor("\r\n")) << shown_;
  MakeNonBlocking();
  const int status = Finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << shown_;
  ExpectRestored();
}

TEST_F(PtyPromptTest, InvalidAnswerAsksAgainWithCarriageReturns) {
  Start(kQuestion);
  ASSERT_TRUE(WaitFor(kPrompt)) << shown_;
  Type("Yes\r");
  ASSERT_TRUE(WaitFor(std::string("Yes\r\ninvalid input (not y, n, yes, or no)\r\n") + kPrompt))
      << shown_;
  Type("n\r");
  MakeNonBlocking();
  const int status = Finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << shown_;
  ExpectRestored();
}

TEST_F(PtyPromptTest, EnterAloneDeclines) {
  Start(kQuestion);
  ASSERT_TRUE(WaitFor(kPrompt)) << shown_;
  Type("\r");
  MakeNonBlocking();
  const int status = Finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(PtyPromptTest, CtrlCEndsWithStatus130AndRestoresTheTerminal) {
  Start(kQuestion);
  ASSERT_TRUE(WaitFor(kPrompt)) << shown_;
  ASSERT_TRUE(IsRaw());
  Type("y\x03");
  MakeNonBlocking();
  const int status = Finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);
  ExpectRestored();
}

TEST_F(PtyPromptTest, CtrlDOnAnEmptyLineFails) {
  Start(kQuestion);
  ASSERT_TRUE(WaitFor(kPrompt)) << shown_;
  Type("\x04");
  MakeNonBlocking();
  const int status = Finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  ExpectRestored();
}

TEST_F(PtyPromptTest, TerminationSignalRestoresTheTerminal) {
  Start(kQuestion);
  ASSERT_TRUE(WaitFor(kPrompt)) << shown_;
  ASSERT_TRUE(IsRaw());
  kill(pid_, SIGTERM);
  MakeNonBlocking();
  const int status = Finish();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  ExpectRestored();
}

TEST_F(PtyPromptTest, StandardErrorNotATerminalFails) {
  Start(kQuestion, /*stderr_to_null=*/true);
  MakeNonBlocking();
  const int status = Finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  ExpectRestored();
}

}  // namespace
