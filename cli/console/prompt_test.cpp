/*
 * Checks how replies are classified and how the prompt behaves when its input is not a terminal.
 * The fixture loads a pipe with the whole input, runs the prompt on it, and gathers the answer,
 * the text shown and the input left over. Terminal line editing is not exercised here.
 */
#include "cli/console/prompt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

namespace console {
namespace {

// Matching neither trims nor folds case beyond the single letters: "Y" counts, but "Yes" and " y"
// do not.
TEST(ClassifyReplyTest, OnlyExactWordsCount) {
  const struct {
    const char* line;
    Reply reply;
  } cases[] = {
      {"y", Reply::kYes},      {"Y", Reply::kYes},       {"yes", Reply::kYes},
      {"n", Reply::kNo},       {"N", Reply::kNo},        {"no", Reply::kNo},
      {"", Reply::kDefault},   {"Yes", Reply::kInvalid}, {"YES", Reply::kInvalid},
      {"No", Reply::kInvalid}, {" y", Reply::kInvalid},  {"y ", Reply::kInvalid},
      {"yy", Reply::kInvalid}, {"x", Reply::kInvalid},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyReply(c.line), c.reply) << c.line;
}

// The prompt over pipes: standard input holding `input` and then its end,
// standard error collected.
class PipePromptTest : public ::testing::Test {
 protected:
  struct Run {
    std::optional<Choice> answer;  // empty: the prompt failed
    std::string err;
    std::string left;  // input the prompt did not read
  };

  // Runs one prompt to its end in this thread. The input is written before anything reads it, so
  // it must fit in the pipe.
  Run Ask(const std::string& input, std::string_view question = "Really?",
          bool default_yes = false) {
    int in[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(err), 0);
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // With the write end closed, the prompt meets the end of input after the last byte instead of
    // waiting.
    close(in[1]);
    const core::Result<Choice> answer = console::Ask(question, default_yes, {in[0], err[1]});
    // Drain reads until the end of input, which comes only once this write end is closed.
    close(err[1]);
    Run run;
    if (answer) run.answer = *answer;
    run.err = Drain(err[0]);
    // Drained after the prompt has returned, so this is what it left in the pipe.
    run.left = Drain(in[0]);
    return run;
  }

  // Also closes the descriptor, so the caller must not use it again.
  static std::string Drain(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    close(fd);
    return text;
  }
};

TEST_F(PipePromptTest, AnswersAreEchoed) {
  const struct {
    const char* input;
    Choice answer;
    const char* err;
  } cases[] = {
      {"y\n", Choice::kProceed, "Really? [yN]: y\n"},
      {"Y\n", Choice::kProceed, "Really? [yN]: Y\n"},
      {"yes\n", Choice::kProceed, "Really? [yN]: yes\n"},
      {"n\n", Choice::kDecline, "Really? [yN]: n\n"},
      {"no\n", Choice::kDecline, "Really? [yN]: no\n"},
      {"\n", Choice::kDecline, "Really? [yN]: \n"},
      {"y\r\n", Choice::kProceed, "Really? [yN]: y\n"},
      {"\r\n", Choice::kDecline, "Really? [yN]: \n"},
  };
  for (const auto& c : cases) {
    const Run run = Ask(c.input);
    EXPECT_EQ(run.answer, c.answer) << c.input;
    EXPECT_EQ(run.err, c.err) << c.input;
  }
}

TEST_F(PipePromptTest, InvalidAnswersAskAgain) {
  // The first two lines are each echoed and refused, so the question appears three times before
  // "N" declines.
  const Run run = Ask("Yes\n y\nN\n");
  EXPECT_EQ(run.answer, Choice::kDecline);
  EXPECT_EQ(run.err,
            "Really? [yN]: Yes\ninvalid input (not y, n, yes, or no)\n"
            "Really? [yN]:  y\ninvalid input (not y, n, yes, or no)\n"
            "Really? [yN]: N\n");
}

TEST_F(PipePromptTest, EndOfInputBeforeALineFeedFails) {
  // "maybe" is a complete line but invalid; the failure comes when the second question finds no
  // input.
  for (const char* input : {"", "y", "maybe\n"}) {
    EXPECT_EQ(Ask(input).answer, std::nullopt) << input;
  }
  // A partial line is dropped, not echoed.
  EXPECT_EQ(Ask("y").err, "Really? [yN]: ");
}

TEST_F(PipePromptTest, ReadsNothingBeyondTheAnswer) {
  // Reading ahead in blocks would swallow the second line and leave this empty.
  EXPECT_EQ(Ask("y\nmore input\n").left, "more input\n");
}

TEST_F(PipePromptTest, QuestionIsShownLiterally) {
  EXPECT_EQ(Ask("n\n", "Really restore the service instance {{.Name}} %s %d?").err,
            "Really restore the service instance {{.Name}} %s %d? [yN]: n\n");
}

TEST_F(PipePromptTest, DefaultYes) {
  // The same empty line declines in AnswersAreEchoed, where the default is no.
  const Run run = Ask("\n", "Go on?", true);
  EXPECT_EQ(run.answer, Choice::kProceed);
  EXPECT_EQ(run.err, "Go on? [Yn]: \n");
}

}  // namespace
}  // namespace console
