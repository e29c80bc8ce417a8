// How a Windows build ends when it is cut short: tolvexc.exe ended from
// outside (TerminateProcess, as a task manager or an IDE's stop button does)
// and Ctrl-C in its console. The program is started with plain Win32 calls,
// so that it can be ended while its tool sleeps.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "blackbox/build_sandbox.h"
#include "os/os.h"
#include "os/windows_api.h"

namespace tolvex::testing {
namespace {

// Long past any test's end: a tool that is not ended would still sleep.
constexpr char kSleepMs[] = "600000";
// The exit status of a program ended by Ctrl-C (STATUS_CONTROL_C_EXIT).
constexpr DWORD kInterruptedExitCode = 0xC000013A;

// Sets variables for the program about to start; puts the old ones back.
class StartEnvironment {
 public:
  void Set(const std::string& name, const std::string& value) {
    saved_.emplace_back(name, os::IsEnvSet(name) ? os::GetEnv(name) : std::string("\x01"));
    os::SetEnv(name, value);
  }
  ~StartEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second == "\x01") os::UnsetEnv(it->first);
      else os::SetEnv(it->first, it->second);
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

// tolvexc.exe of the sandbox, started in the sandbox with the fake tools on
// PATH, its output going to out.txt there. Ended by the test or ended when
// the test is over.
class RunningTolvexc {
 public:
  RunningTolvexc(const BuildSandbox& box, const std::string& args, DWORD flags,
                 std::vector<std::pair<std::string, std::string>> env) {
    StartEnvironment environment;
    environment.Set("PATH", box.sb.BinDir());
    environment.Set("FAKE_LOG", box.S("tools.log"));
    for (const char* name : {"HB_PATH", "HB_ROOT", "LIBPATH", "LIB", "INCLUDE"}) {
      if (os::IsEnvSet(name)) environment.Set(name, "");
    }
    for (const auto& [name, value] : env) environment.Set(name, value);
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    output_ = CreateFileA(box.S("out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                          &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output_;
    startup.hStdError = output_;
    std::string command = "\"" + box.sb.ProgramDir() + "tolvexc.exe\" " + args;
    started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr,
                              box.sb.dir().c_str(), &startup, &process_) != 0;
  }
  ~RunningTolvexc() {
    if (started_) {
      TerminateProcess(process_.hProcess, 1);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    CloseHandle(output_);
  }
  bool started() const { return started_; }
  DWORD id() const { return process_.dwProcessId; }
  HANDLE handle() const { return process_.hProcess; }
  // Its exit status once it has ended; STILL_ACTIVE when it has not within 30 s.
  DWORD AwaitExit() const {
    WaitForSingleObject(process_.hProcess, 30000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  HANDLE output_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

// The process id that the sleeping fake tool logs, once it has logged it
// (0 when it has not within a minute, or tolvexc ended first).
DWORD SleepingToolId(const BuildSandbox& box, const RunningTolvexc& tolvexc) {
  for (int polls = 0; polls < 6000; ++polls) {
    for (const std::string& line : box.Log()) {
      if (line.rfind("sleeping ", 0) == 0) return std::strtoul(line.c_str() + 9, nullptr, 10);
    }
    if (WaitForSingleObject(tolvexc.handle(), 10) == WAIT_OBJECT_0) return 0;
  }
  return 0;
}

// True when the process has ended within 30 s (or was gone already);
// a process that is still there is ended, so that it outlives no test.
bool EndsSoon(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
  if (process == nullptr) return true;
  const bool ended = WaitForSingleObject(process, 30000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process, 1);
  CloseHandle(process);
  return ended;
}

class EndedFromOutside : public ::testing::TestWithParam<const char*> {};

// Whatever the mode, ending tolvexc.exe ends the tool it runs: the job that
// holds its tools closes with it.
TEST_P(EndedFromOutside, TheToolItRunsEndsWithIt) {
  BuildSandbox box(kMingw);
  box.sb.Write("main.c", "");
  RunningTolvexc tolvexc(box, std::string(GetParam()) + " -gui= main.c", 0,
                         {{"FAKE_SLEEP_ON", "main.c"}, {"FAKE_SLEEP_MS", kSleepMs}});
  ASSERT_TRUE(tolvexc.started());
  const DWORD tool = SleepingToolId(box, tolvexc);
  ASSERT_NE(tool, 0u) << box.sb.Read("out.txt");
  ASSERT_TRUE(TerminateProcess(tolvexc.handle(), 9));
  EXPECT_EQ(tolvexc.AwaitExit(), 9u);
  EXPECT_TRUE(EndsSoon(tool)) << "the tool outlived tolvexc";
}

INSTANTIATE_TEST_SUITE_P(Modes, EndedFromOutside, ::testing::Values("", "-jobs=2"),
                         [](const auto& info) {
                           return std::string(*info.param ? "Jobs" : "Serial");
                         });

// Ctrl-C goes to every process of the console that tolvexc shares with the
// test: the test's own handler lets it pass by.
BOOL WINAPI IgnoreInTheTest(DWORD) { return TRUE; }

// A -jobs build given Ctrl-C ends its tools, removes what they left
// half-written and ends as Ctrl-C ends a program; the next make-mode build
// builds those outputs again.
TEST(CtrlC, EndsTheToolsRemovesTheirHalfWrittenOutputsAndMakeModeRebuildsThem) {
  BuildSandbox box(kMingw);
  box.sb.Write("main.c", "");
  box.sb.Write("util.c", "");
  box.sb.Write("app.wdprj", "makemode=on\nguilib=\nobjpath=obj\nmain.c\nutil.c\n");
  // A console of the test's own, so that the event reaches no other test.
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  ASSERT_TRUE(SetConsoleCtrlHandler(IgnoreInTheTest, TRUE));
  DWORD tool = 0;
  {
    RunningTolvexc tolvexc(box, "-jobs=2 app.wdprj", 0,
                           {{"FAKE_SLEEP_ON", "main.c"}, {"FAKE_SLEEP_MS", kSleepMs}});
    ASSERT_TRUE(tolvexc.started());
    tool = SleepingToolId(box, tolvexc);
    ASSERT_NE(tool, 0u) << box.sb.Read("out.txt");
    ASSERT_EQ(box.sb.Read("obj/mingw/main.o"), "half written");
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_EQ(tolvexc.AwaitExit(), kInterruptedExitCode) << box.sb.Read("out.txt");
  }
  EXPECT_TRUE(EndsSoon(tool)) << "the tool outlived the interrupted build";
  EXPECT_FALSE(box.sb.Exists("obj/mingw/main.o")) << "half written, left to pass for built";
  SetConsoleCtrlHandler(IgnoreInTheTest, FALSE);

  RunResult again = box.Run({"-jobs=2", "app.wdprj"});
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_EQ(box.sb.Read("obj/mingw/main.o"), "written by gcc\n");
  EXPECT_TRUE(box.sb.Exists("main.exe")) << again.output;
}

}  // namespace
}  // namespace tolvex::testing

#endif  // _WIN32
