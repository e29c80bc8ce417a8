// Rules of the Win32 side that only Windows shows: drive letters, the hidden
// and system attributes, backslashes, ".exe", binary standard output and the
// command runner's pipe.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/interrupt_win32.h"
#include "os/os.h"
#include "os/platform.h"
#include "process/console.h"
#include "util/temp_dir.h"

namespace tolvex::os {
namespace {

using testing::ChangeDir;
using testing::TempDir;
namespace fs = std::filesystem;

// --- Helpers -----------------------------------------------------------

struct Captured {
  RunStatus status = kRunNotStarted;
  int exit_code = -1;
  std::string output;
};

Captured RunAndCollect(const std::string& command_line) {
  Captured run;
  run.status = RunCommand(command_line, [&](std::string_view chunk) { run.output.append(chunk); },
                          &run.exit_code);
  return run;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Gives a file the hidden ("h") or system ("s") attribute, as attrib +h or
// +s does. Set here rather than through attrib: under Wine a program
// started now and then never gets going (an attrib of this suite was seen
// blocked at its start), and the suite's first cases start many at once.
void SetAttribute(const std::string& path, char attribute) {
  const DWORD now = GetFileAttributesA(path.c_str());
  ASSERT_NE(now, INVALID_FILE_ATTRIBUTES) << path;
  const DWORD added = attribute == 'h' ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), (now & ~DWORD{FILE_ATTRIBUTE_NORMAL}) | added))
      << path;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadBinary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// This test program runs itself again, selecting ChildProcess.WritesPayload,
// to see what its standard output carries when another program reads it.
constexpr char kChildVariable[] = "TOLVEX_WIN32_TEST_CHILD";
// The names of the events that end a lingering child and that it sets
// once it runs.
constexpr char kReleaseVariable[] = "TOLVEX_WIN32_TEST_RELEASE";
constexpr char kStartedVariable[] = "TOLVEX_WIN32_TEST_STARTED";

std::string UniqueEventName(const std::string& what) {
  return "tolvex-" + what + "-" + std::to_string(GetCurrentProcessId());
}

// Catches interrupts, runs a lingering child and gives the handler a
// Ctrl-Break while it runs; says what the child's run came to.
std::string InterruptedByCtrlBreak() {
  CatchInterrupts();
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, UniqueEventName("started").c_str());
  SetEnv(kStartedVariable, UniqueEventName("started"));
  HANDLE never_set = CreateEventA(nullptr, TRUE, FALSE, UniqueEventName("never-set").c_str());
  SetEnv(kReleaseVariable, UniqueEventName("never-set"));
  SetEnv(kChildVariable, "linger");
  Captured run;
  std::thread tool([&] {
    run = RunAndCollect(Quoted(ProgramDirectory() + "tolvex_tests.exe") +
                        " --gtest_filter=ChildProcess.WritesPayload");
  });
  const bool ran = WaitForSingleObject(started, 30000) == WAIT_OBJECT_0;
  const BOOL handled = HandleConsoleEvent(CTRL_BREAK_EVENT);
  tool.join();
  CloseHandle(never_set);
  CloseHandle(started);
  return std::string(ran ? "ran" : "never ran") + (handled ? " handled" : " not handled") +
         (Interrupted() ? " interrupted" : " not interrupted") + " exit " +
         std::to_string(static_cast<unsigned>(run.exit_code)) +
         (run.output.find("released") == std::string::npos ? "" : " after it ended by itself");
}

// The lock file that the parent holds while the child waits for it.
constexpr char kLockVariable[] = "TOLVEX_WIN32_TEST_LOCK";

// Catches interrupts, waits for the lock that the parent holds and gives
// the handler a Ctrl-Break, before or during the wait: says how the wait
// ended, or that it had not within 30 s.
std::string LockWaitGivenCtrlBreak() {
  CatchInterrupts();
  auto waited = std::async(std::launch::async, [] {
    FileLock lock;
    return lock.Lock(GetEnv(kLockVariable), true);
  });
  HandleConsoleEvent(CTRL_BREAK_EVENT);
  if (waited.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    StdoutConsole().Write("still waiting for the lock 30 s after Ctrl-Break>>");
    std::fflush(stdout);
    ExitProcess(1);  // the waiting thread would keep the process
  }
  switch (waited.get()) {
    case FileLock::kInterrupted: return "interrupted";
    case FileLock::kLocked: return "locked";
    case FileLock::kBusy: return "busy";
    case FileLock::kFailed: return "failed";
  }
  return "?";
}

std::string Payload(const std::string& mode) {
  if (mode == "line-ends") return "a\r\nb\nc\r";
  if (mode == "long") {
    std::string text;
    for (int i = 0; text.size() < 100000; ++i) text += std::to_string(i) + "\r\n";
    return text;
  }
  return "";
}

// Runs the child in `mode`, with `arguments` after its own; returns what it
// wrote between "<<" and ">>".
std::string ChildOutput(const std::string& mode, const std::string& arguments = "") {
  SetEnv(kChildVariable, mode);
  Captured run = RunAndCollect(Quoted(ProgramDirectory() + "tolvex_tests.exe") +
                               " --gtest_filter=ChildProcess.WritesPayload " + arguments);
  UnsetEnv(kChildVariable);
  EXPECT_EQ(run.status, kRunStarted);
  size_t begin = run.output.find("<<");
  size_t end = run.output.rfind(">>");
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    ADD_FAILURE() << "no payload in: " << run.output.substr(0, 2000);
    return "";
  }
  return run.output.substr(begin + 2, end - begin - 2);
}

TEST(ChildProcess, WritesPayload) {
  const std::string mode = GetEnv(kChildVariable);
  if (mode.empty()) GTEST_SKIP() << "runs only as the child of another test";
  StdoutConsole console;
  console.Write("<<");
  if (mode == "stderr") {
    std::fputs("from stderr", stderr);
    std::fflush(stderr);
  } else if (mode == "linger") {
    // Stays until the event that the parent names is set (or long past any
    // prompt reply), and says which came first.
    if (HANDLE started = OpenEventA(EVENT_MODIFY_STATE, FALSE, GetEnv(kStartedVariable).c_str())) {
      SetEvent(started);
    }
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, GetEnv(kReleaseVariable).c_str());
    const bool released =
        release != nullptr && WaitForSingleObject(release, 30000) == WAIT_OBJECT_0;
    console.Write(released ? "released" : "not released");
  } else if (mode == "ctrl-break") {
    console.Write(InterruptedByCtrlBreak());
  } else if (mode == "lock-ctrl-break") {
    console.Write(LockWaitGivenCtrlBreak());
  } else if (mode == "exit-late") {
    // Closes its output, so that the parent reads to the end, and exits
    // with 7 only later.
    console.Write(">>");
    std::fflush(stdout);
    CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    Sleep(500);
    ExitProcess(7);
  } else if (mode == "arguments") {
    // The program's own arguments, those after the test filter.
    const std::vector<std::string> argv = ::testing::internal::GetArgvs();
    for (size_t i = 2; i < argv.size(); ++i) console.Write("[" + argv[i] + "]");
  } else {
    console.Write(Payload(mode));
  }
  console.Write(">>");
}

// --- Platform ----------------------------------------------------------

TEST(Win32Platform, HostIsWindows) {
  const Platform host = Platform::Host();
  EXPECT_FALSE(host.lUnix);
  EXPECT_EQ(host.cSep, '\\');
  EXPECT_EQ(host.cLineEnd, "\r\n");
  EXPECT_EQ(host.cExeExt, ".exe");
}

// --- Places ------------------------------------------------------------

TEST(Win32Places, CurrentPathIsDriveDirectoryAndOneBackslash) {
  TempDir tmp;
  ChangeDir in(tmp.dir());
  const std::string current = CurrentPath();
  ASSERT_GE(current.size(), 4u);
  EXPECT_TRUE(IsDriveLetter(current[0])) << current;
  EXPECT_EQ(current.substr(1, 2), ":\\") << current;
  EXPECT_NE(current[current.size() - 2], '\\') << current;
  EXPECT_EQ(current, fs::current_path().string() + "\\");
}

TEST(Win32Places, CurrentPathAtTheRootOfADriveEndsWithTwoBackslashes) {
  TempDir tmp;
  const std::string root = tmp.dir().substr(0, 3);  // "X:\"
  ChangeDir in(root);
  EXPECT_EQ(CurrentPath(), root.substr(0, 2) + "\\\\");
}

TEST(Win32Places, ProgramDirectoryHasDriveBackslashesAndTheExe) {
  const std::string dir = ProgramDirectory();
  ASSERT_GE(dir.size(), 3u);
  EXPECT_TRUE(IsDriveLetter(dir[0])) << dir;
  EXPECT_EQ(dir[1], ':');
  EXPECT_EQ(dir.back(), '\\');
  EXPECT_EQ(dir.find('/'), std::string::npos) << dir;
  EXPECT_TRUE(FileExists(dir + "tolvex_tests.exe"));
  EXPECT_FALSE(FileExists(dir + "tolvex_tests"));
}

// --- Files -------------------------------------------------------------

// One directory for the whole suite.
class Win32Files : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new TempDir;
    for (const char* name : {"main.prg", "hidden.prg", "system.prg", "only_hidden.ch", ".wdprj",
                             "sub/x.prg"})
      tmp_->Write(name, "x");
    tmp_->MakeDir("folder.prg");
    SetAttribute(tmp_->Path("hidden.prg"), 'h');
    SetAttribute(tmp_->Path("only_hidden.ch"), 'h');
    SetAttribute(tmp_->Path("system.prg"), 's');
  }
  static void TearDownTestSuite() {
    delete tmp_;
    tmp_ = nullptr;
  }
  static std::string P(const std::string& relative) { return tmp_->Path(relative); }
  static std::string Dir() { return tmp_->dir(); }

 private:
  static TempDir* tmp_;
};
TempDir* Win32Files::tmp_ = nullptr;

TEST_F(Win32Files, HiddenAndSystemFilesDoNotExist) {
  EXPECT_TRUE(FileExists(P("main.prg")));
  EXPECT_FALSE(FileExists(P("hidden.prg")));
  EXPECT_FALSE(FileExists(P("system.prg")));
  EXPECT_FALSE(FileExists(P("folder.prg")));
  EXPECT_FALSE(FileExists(P("*.ch")));
  EXPECT_FALSE(FileExists(P("folder.*")));
  EXPECT_TRUE(FileExists(P("*.prg")));
  EXPECT_TRUE(FileExists(P("????.prg")));
  EXPECT_FALSE(FileExists(P("???.prg")));
}

TEST_F(Win32Files, ADotFileIsAnOrdinaryFile) {
  EXPECT_TRUE(FileExists(P(".wdprj")));
  EXPECT_TRUE(FileExists(P("*.wdprj")));
}

TEST_F(Win32Files, ListingSkipsHiddenSystemAndDirectories) {
  EXPECT_EQ(ListDirectory(P("*.prg")), std::vector<std::string>{"main.prg"});
  EXPECT_EQ(Sorted(ListDirectory(Dir())), (std::vector<std::string>{".wdprj", "main.prg"}));
  ChangeDir in(Dir());
  EXPECT_EQ(Sorted(ListDirectory("")), (std::vector<std::string>{".wdprj", "main.prg"}));
}

TEST_F(Win32Files, ForwardAndBackwardSlashesBothSeparate) {
  EXPECT_TRUE(FileExists(Dir() + "sub\\x.prg"));
  EXPECT_TRUE(FileExists(Dir() + "sub/x.prg"));
  EXPECT_EQ(ListDirectory(Dir() + "sub\\"), std::vector<std::string>{"x.prg"});
  EXPECT_EQ(ListDirectory(Dir() + "sub/*.prg"), std::vector<std::string>{"x.prg"});
  ChangeDir in(Dir() + "sub");
  const std::string drive = CurrentPath().substr(0, 2);
  EXPECT_EQ(ListDirectory(drive), std::vector<std::string>{"x.prg"});  // "X:" lists its directory
}

// The write test makes a file and lets it go: nothing is left, hidden or
// not, however often it asks (the program's directory is asked every run).
TEST(Win32Directories, TheWriteTestLeavesNothingBehind) {
  TempDir tmp;
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(IsWritableDirectory(tmp.dir()));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp.dir())) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{});
}

TEST(Win32Directories, MakeDirectoriesTakesEitherSeparator) {
  TempDir tmp;
  EXPECT_TRUE(MakeDirectories(tmp.dir() + "a\\b\\c\\"));
  EXPECT_TRUE(IsDirectory(tmp.dir() + "a\\b\\c"));
  EXPECT_TRUE(MakeDirectories(tmp.dir() + "a/d/e"));
  EXPECT_TRUE(IsDirectory(tmp.dir() + "a\\d\\e\\"));
  const std::string root = tmp.dir().substr(0, 3);
  EXPECT_TRUE(MakeDirectories(root));
  EXPECT_TRUE(IsDirectory(root));
}

TEST(Win32FileContent, BytesAreWrittenAndReadUnchanged) {
  TempDir tmp;
  const std::string file = tmp.Path("f.txt");
  const std::string bytes = "a\nb\r\nc\x1A";
  ASSERT_TRUE(WriteFile(file, bytes));
  EXPECT_EQ(fs::file_size(file), bytes.size());
  EXPECT_EQ(ReadBinary(file), bytes);
  tmp.Write("g.txt", "x\r\ny\n");
  EXPECT_EQ(ReadFile(tmp.Path("g.txt")), "x\r\ny\n");
}

TEST(Win32FileContent, LastWriteTimeCountsFromNineteenSeventyUtc) {
  TempDir tmp;
  tmp.Write("f", "x");
  using namespace std::chrono;
  const sys_seconds stamp = sys_days{year{2021} / 3 / 4} + hours{5} + minutes{6} + seconds{7};
  fs::last_write_time(tmp.Path("f"), file_clock::from_sys(stamp));
  EXPECT_EQ(LastWriteTime(tmp.Path("f")), TimeMs{1614834367000});
}

// --- Environment and console -------------------------------------------

TEST(Win32Environment, ChildrenInheritWhatIsSet) {
  const std::string name = "TOLVEX_WIN32_INHERITED";
  SetEnv(name, "seen by the child");
  EXPECT_EQ(RunAndCollect("cmd /c echo [%" + name + "%]").output, "[seen by the child]\r\n");
  UnsetEnv(name);
  EXPECT_EQ(RunAndCollect("cmd /c echo [%" + name + "%]").output, "[%" + name + "%]\r\n");
}

TEST(Win32Console, LineEndsReachStandardOutputAsWritten) {
  EXPECT_EQ(ChildOutput("line-ends"), "a\r\nb\nc\r");
}

// --- Command line ------------------------------------------------------

// The runtime's own splitting, as the program's main() receives it: quotes
// group, a backslash is literal unless quotes follow it, no wildcard expands.
TEST(Win32CommandLine, ArgumentsAreSplitAsTheWindowsRuntimeDoes) {
  EXPECT_EQ(ChildOutput("arguments", R"("a b" c\"d e\f "g\\" "" *.prg x"y"z)"),
            R"([a b][c"d][e\f][g\][][*.prg][xyz])");
}

// --- Command runner ----------------------------------------------------

TEST(Win32Runner, OutputLongerThanThePipeBufferArrivesWhole) {
  const std::string expected = Payload("long");
  const std::string received = ChildOutput("long");
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

TEST(Win32Runner, StandardErrorArrivesInTheSameStreamInOrder) {
  EXPECT_EQ(ChildOutput("stderr"), "from stderr");
}

TEST(Win32Runner, ProgramIsFoundWithoutItsExeAndGivesItsExitCode) {
  Captured run = RunAndCollect("cmd /c exit 7");
  EXPECT_EQ(run.status, kRunStarted);
  EXPECT_EQ(run.exit_code, 7);
  EXPECT_EQ(run.output, "");
}

TEST(Win32Runner, TheExitCodeIsReadOnceTheProgramHasEnded) {
  SetEnv(kChildVariable, "exit-late");
  Captured run = RunAndCollect(Quoted(ProgramDirectory() + "tolvex_tests.exe") +
                               " --gtest_filter=ChildProcess.WritesPayload");
  UnsetEnv(kChildVariable);
  EXPECT_EQ(run.status, kRunStarted);
  EXPECT_EQ(run.exit_code, 7) << run.output;
}

// Tools started at the same moment from several threads, as -jobs starts
// them: none may inherit the pipe of another, or a quick tool's output
// would end only with the slow tool that holds its pipe. The slow tools
// stay until every quick one has come back; a quick one held by a slow
// one comes back only when the slow one gives up waiting, which it says.
TEST(Win32Runner, AToolStartedBesideAnotherHoldsNoneOfItsPipe) {
  const std::string release_name = UniqueEventName("release");
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, release_name.c_str());
  ASSERT_NE(release, nullptr);
  SetEnv(kReleaseVariable, release_name);
  SetEnv(kChildVariable, "linger");
  const std::string child = Quoted(ProgramDirectory() + "tolvex_tests.exe");
  constexpr int kSlow = 4;
  constexpr int kQuick = 8;
  std::latch start(kSlow + 1);
  std::vector<Captured> slow(kSlow);
  std::vector<std::thread> threads;
  for (Captured& run : slow) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      run = RunAndCollect(child + " --gtest_filter=ChildProcess.WritesPayload");
    });
  }
  start.arrive_and_wait();
  for (int i = 0; i < kQuick; ++i) {
    EXPECT_EQ(RunAndCollect(child + " --gtest_filter=NoSuchTest").status, kRunStarted);
  }
  SetEvent(release);
  for (std::thread& thread : threads) thread.join();
  CloseHandle(release);
  UnsetEnv(kChildVariable);
  UnsetEnv(kReleaseVariable);
  for (const Captured& run : slow) {
    EXPECT_NE(run.output.find("<<released>>"), std::string::npos) << run.output;
  }
}

// The handles this process holds, as the system lists every process's
// (GetProcessHandleCount does not count them under Wine); nullopt when the
// list cannot be had.
std::optional<std::size_t> OwnHandleCount() {
  using QueryFunction = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<QueryFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return std::nullopt;
  // SystemExtendedHandleInformation: a count and a pointer, then entries.
  struct Entry {
    void* object;
    ULONG_PTR process_id;
    ULONG_PTR handle;
    ULONG access;
    USHORT creator_back_trace;
    USHORT type;
    ULONG attributes;
    ULONG reserved;
  };
  constexpr ULONG kExtendedHandleInformation = 64;
  constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
  std::vector<unsigned char> buffer(1 << 20);
  LONG status = kLengthMismatch;
  while (status == kLengthMismatch) {
    ULONG needed = 0;
    status = query(kExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                   &needed);
    if (status == kLengthMismatch) buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed));
  }
  if (status != 0) return std::nullopt;
  ULONG_PTR count = 0;
  std::memcpy(&count, buffer.data(), sizeof count);
  const std::size_t header = 2 * sizeof(ULONG_PTR);
  if (header + count * sizeof(Entry) > buffer.size()) return std::nullopt;
  const ULONG_PTR self = GetCurrentProcessId();
  std::size_t own = 0;
  for (ULONG_PTR i = 0; i < count; ++i) {
    Entry entry;
    std::memcpy(&entry, buffer.data() + header + i * sizeof(Entry), sizeof entry);
    if (entry.process_id == self) ++own;
  }
  return own;
}

// Every handle a tool's run opens is closed once it has ended: a -jobs
// build of thousands of files must not run out. The first run may set up
// what stays for the rest (the job of the tools); after that, runs of many
// tools leave the count where it was (a handle kept per tool would add one
// each time).
TEST(Win32Runner, AFinishedToolLeavesNoHandleOpen) {
  ASSERT_EQ(RunAndCollect("cmd /c exit 0").status, kRunStarted);
  const std::optional<std::size_t> before = OwnHandleCount();
  if (!before) GTEST_SKIP() << "the system does not list the handles of processes";
  ASSERT_GT(*before, 0u);
  constexpr std::size_t kTools = 16;
  for (std::size_t i = 0; i < kTools; ++i) {
    const Captured run = RunAndCollect("cmd /c exit 3");
    ASSERT_EQ(run.status, kRunStarted) << i;
    ASSERT_EQ(run.exit_code, 3) << i;
  }
  const std::optional<std::size_t> after = OwnHandleCount();
  ASSERT_TRUE(after);
  EXPECT_LT(*after, *before + kTools / 2)
      << *before << " handles before " << kTools << " tools ran, " << *after << " after";
}

// Ctrl-Break cannot be sent to a console under Wine: the handler is given
// it in a child of its own, where it must end the running tool at once (its
// exit status is the interruption's) and mark the run interrupted.
TEST(Win32Interrupts, CtrlBreakEndsTheRunningToolAndMarksTheRunInterrupted) {
  EXPECT_EQ(ChildOutput("ctrl-break"), "ran handled interrupted exit 3221225786");
}

// The wait for a lock that another run holds ends on Ctrl-C or Ctrl-Break,
// as the build it holds up would.
TEST(Win32Interrupts, CtrlBreakEndsTheWaitForALockHeldElsewhere) {
  TempDir tmp;
  const std::string path = tmp.Path(".tolvex_lock");
  FileLock held;
  ASSERT_EQ(held.Lock(path, false), FileLock::kLocked);
  SetEnv(kLockVariable, path);
  EXPECT_EQ(ChildOutput("lock-ctrl-break"), "interrupted");
  UnsetEnv(kLockVariable);
}

// A program file held open for a moment, as a virus scanner holds one that
// was just written, starts once it is let go.
TEST(Win32Runner, AProgramFileHeldOpenForAMomentStartsOnceLetGo) {
  TempDir tmp;
  const std::string copy = tmp.Path("copy.exe");
  fs::copy_file(ProgramDirectory() + "tolvex_tests.exe", copy);
  HANDLE held = CreateFileA(copy.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread let_go([held] {
    Sleep(100);
    CloseHandle(held);
  });
  Captured run = RunAndCollect(Quoted(copy) + " --gtest_filter=NoSuchTest");
  let_go.join();
  EXPECT_EQ(run.status, kRunStarted);
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

TEST(Win32Runner, AMissingProgramDoesNotStart) {
  int exit_code = -5;
  bool called = false;
  RunStatus status = RunCommand("tolvex-no-such-program.exe -x",
                                [&](std::string_view) { called = true; }, &exit_code);
  EXPECT_EQ(status, kRunNotStarted);
  EXPECT_FALSE(called);
  EXPECT_EQ(exit_code, -5);
}

TEST(Win32Runner, NoShellInterpretsTheCommandLine) {
  TempDir tmp;
  ChangeDir in(tmp.dir());
  Captured run = RunAndCollect(Quoted(ProgramDirectory() + "tolvex_tests.exe") +
                          " --gtest_filter=NoSuchTest > redirected.txt");
  EXPECT_EQ(run.status, kRunStarted);
  EXPECT_FALSE(FileExists("redirected.txt"));
}

}  // namespace
}  // namespace tolvex::os

#endif  // _WIN32
