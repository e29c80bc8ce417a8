// The command runner against a real child program (tests/fakes/talker.cc).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "os/os.h"
#include "process/runner.h"
#include "util/paths.h"

namespace tolvex {
namespace {

#ifdef _WIN32
const std::string kExe = ".exe";
#else
const std::string kExe = "";
#endif

// The quotes keep the path one word when the fakes directory's name holds a blank; callers append
// the arguments after the closing quote.
std::string Talker() { return "\"" + std::string(TOLVEX_FAKES_DIR) + "/talker" + kExe + "\""; }

// The exit check doesn't end the test, so the output comes back even after a failure. An output
// that was never set comes back empty, which equals no string, not even "".
std::optional<std::string> Talk(const std::string& arguments) {
  std::optional<std::string> output;
  EXPECT_EQ(RUNAPP(Talker() + " " + arguments, output), 0);
  return output;
}

TEST(Runner, StandardOutputAndErrorArriveInOnePipeInTheOrderWritten) {
  EXPECT_EQ(Talk("mix"), "out0\nerr0\nout1\nerr1\nout2\nerr2\n");
}

TEST(Runner, ToolThatWritesNothingGivesAnEmptyText) { EXPECT_EQ(Talk("out"), ""); }

TEST(Runner, StandardErrorAloneArrives) { EXPECT_EQ(Talk("err oops"), "oops"); }

// The letters repeat every 26 bytes (byte 25 is 'z', byte 26 is 'a' again), so a lost or swapped
// chunk shows up as a wrong letter at its index and not just as a wrong size.
TEST(Runner, OutputLongerThanThePipeBufferArrivesWhole) {
  std::optional<std::string> output = Talk("big 200000");
  ASSERT_TRUE(output);
  ASSERT_EQ(output->size(), 200000u);
  for (std::size_t i = 0; i < output->size(); ++i) {
    ASSERT_EQ((*output)[i], static_cast<char>('a' + i % 26)) << i;
  }
}

// "late" follows the parent's own line, so reading must go on until the last holder of the pipe
// closes it, not stop when the started program exits.
TEST(Runner, ReadsUntilAChildThatKeptThePipeHasClosedIt) {
  EXPECT_EQ(Talk("linger 300 late"), "parent done\nlate");
}

TEST(Runner, ToolHasNoStandardInput) { EXPECT_EQ(Talk("stdin"), "eof"); }

TEST(Runner, ToolSeesTheEnvironmentAndCurrentDirectory) {
  os::SetEnv("TOLVEX_RUNNER_PROBE", "probe value");
  EXPECT_EQ(Talk("env TOLVEX_RUNNER_PROBE"), "probe value");
  os::UnsetEnv("TOLVEX_RUNNER_PROBE");
  std::optional<std::string> cwd = Talk("cwd");
  ASSERT_TRUE(cwd);
  // Compares the directories themselves, so a different spelling, as through a symbolic link,
  // still passes.
  EXPECT_TRUE(std::filesystem::equivalent(*cwd, std::filesystem::current_path()));
}

// Covers a bare name and a path. The preset text must survive and the unset one must stay unset,
// so a failed start differs from a tool that wrote nothing.
TEST(Runner, MissingProgramIsNotStartedAndLeavesTheOutputAlone) {
  std::optional<std::string> output = "earlier";
  EXPECT_EQ(RUNAPP("tolvex-no-such-program-xyz arg", output), os::kRunNotStarted);
  EXPECT_EQ(output, "earlier");
  std::optional<std::string> cleared;
  EXPECT_EQ(RUNAPP(std::string(TOLVEX_FAKES_DIR) + "/no-such-program", cleared),
            os::kRunNotStarted);
  EXPECT_FALSE(cleared);
}

TEST(Runner, FileFormWritesTheOutputToTheFile) {
  const std::string file = (std::filesystem::temp_directory_path() / "tolvex-runner-out.txt").string();
  EXPECT_EQ(RUNCONSOLEAPP(Talker() + " mix", &file, nullptr), 0);
  EXPECT_EQ(ReadWholeFile(file), "out0\nerr0\nout1\nerr1\nout2\nerr2\n");
  std::filesystem::remove(file);
}

TEST(Runner, ExitCodeIsReportedWhenAsked) {
  int code = -1;
  // The return value says only that the program started; its exit code comes through the pointer.
  EXPECT_EQ(os::RunCommand(Talker() + " exit 7", [](std::string_view) {}, &code), os::kRunStarted);
  EXPECT_EQ(code, 7);
}

#ifndef _WIN32
// Without a shell: quotes group and are removed, blanks separate, nothing
// else is special.
TEST(Runner, WordsAreCutWithoutAShell) {
  // Quotes inside a word join its pieces (x""y is xy), while "" alone still counts as an empty
  // word.
  EXPECT_EQ(Talk("args a  \"b c\" 'd \"e\"' x\"\"y \"\" $HOME ';' '>' out.txt"),
            "[a]\n[b c]\n[d \"e\"]\n[xy]\n[]\n[$HOME]\n[;]\n[>]\n[out.txt]\n");
}

TEST(Runner, BackQuotedPartIsRunAndItsWordsTakeItsPlace) {
  const std::string talker = std::string(TOLVEX_FAKES_DIR) + "/talker";
  // Unquoted output is cut at blanks: x joins -I and y becomes a word of its own. Inside double
  // quotes "m n" stays whole behind the q.
  EXPECT_EQ(Talk("args -I`" + talker + " out 'x  y'` \"q`" + talker + " out 'm n'`\""),
            "[-Ix]\n[y]\n[qm n]\n");
}

TEST(Runner, BackQuotedPartsStandardErrorGoesToTheOutput) {
  // The inner command writes nothing to standard output, so it adds no word and only z is left.
  EXPECT_EQ(Talk("args `" + Talker() + " err warn` z"), "warn[z]\n");
}

TEST(Runner, ProgramIsFoundOnThePath) {
  const std::string saved = os::GetEnv("PATH");
  // The first entry doesn't exist, so the search has to go on to the second.
  os::SetEnv("PATH", "/nonexistent:" + std::string(TOLVEX_FAKES_DIR));
  std::optional<std::string> output;
  EXPECT_EQ(RUNAPP("talker out found", output), 0);
  EXPECT_EQ(output, "found");
  os::SetEnv("PATH", saved);
}
#endif

}  // namespace
}  // namespace tolvex
