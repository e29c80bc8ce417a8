// -jobs against the serial build: the same builds, run once without and
// once with -jobs=8 in two identical sandboxes, by fake tools that end in a
// shuffled order, print the same bytes, end with the same exit status and
// leave the same files.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "blackbox/build_sandbox.h"
#include "engine/command_log.h"
#include "support/command_log_text.h"
#include "util/strings.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

// Build calls `setup` on a sandbox it has just made, once for the serial run and once for the
// parallel one, so `setup` must write the same files every time.
struct JobsCase {
  std::string name;
  Family family;
  std::function<void(BuildSandbox&)> setup;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  // Make mode: a second build after this change to the sources.
  std::function<void(BuildSandbox&)> between;
};

// A build's traces, with the sandbox's own directory taken out.
struct Trace {
  // `outputs` and `exit_codes` grow together, one entry per run of the build; the printing below
  // indexes both with one counter.
  std::vector<std::string> outputs;
  std::vector<int> exit_codes;
  // Path relative to the sandbox, with forward slashes, to the file's bytes after the last run.
  std::map<std::string, std::string> files;
  std::vector<std::string> tools;  // the tools' log, sorted
};

// The same bytes, exit statuses and files; the same tools run, but a failed
// build may have run more: those that had started when the failure came.
bool SameOutcome(const Trace& parallel, const Trace& serial) {
  // The last run decides, and Build makes at least one, so back() is valid. With a serial log of
  // {a, b}, a parallel {a, b, c} passes after a failure but not after a success. std::includes
  // needs both logs sorted, and a line that the serial log has twice must be there twice in the
  // parallel one too.
  const bool failed = serial.exit_codes.back() != 0;
  const bool tools = failed ? std::includes(parallel.tools.begin(), parallel.tools.end(),
                                            serial.tools.begin(), serial.tools.end())
                            : parallel.tools == serial.tools;
  return parallel.outputs == serial.outputs && parallel.exit_codes == serial.exit_codes &&
         parallel.files == serial.files && tools;
}

// Files are shown by size only, so two traces whose files differ in bytes but not in length print
// the same list.
std::ostream& operator<<(std::ostream& out, const Trace& trace) {
  for (std::size_t i = 0; i < trace.outputs.size(); ++i) {
    out << "exit " << trace.exit_codes[i] << ":\n" << trace.outputs[i] << "\n";
  }
  out << "files:";
  for (const auto& [name, bytes] : trace.files) out << " " << name << "(" << bytes.size() << ")";
  out << "\ntools:\n";
  for (const std::string& line : trace.tools) out << line << "\n";
  return out;
}

// Matches by prefix; the separator after each directory keeps a source such as binary.c in the
// comparison. "bin\\" is there because a backslash is an ordinary character in a POSIX file name,
// which generic_string leaves alone.
bool IsSandboxPart(const std::string& name) {
  for (const char* part : {"prog/", "bin/", "bin\\", "hb/", "gui/", "tools.log"}) {
    if (StartsWith(name, part)) return true;
  }
  return false;
}

Trace Build(const JobsCase& c, const std::vector<std::string>& extra) {
  BuildSandbox box(c.family);
  c.setup(box);
  std::vector<std::string> args = c.args;
  args.insert(args.end(), extra.begin(), extra.end());
  std::map<std::string, std::string> env = c.env;
  // Set after the case's own variables are copied, so it holds for the serial build as well as the
  // parallel one.
  env["FAKE_SHUFFLE"] = "1";
  const std::string dir = box.sb.dir();
  auto plain = [&dir](const std::string& text) { return ReplaceAll(text, dir, "<dir>/"); };
  Trace trace;
  // An empty `between` tests false and gives one run; otherwise the second run works on what the
  // first left behind.
  for (int run = 0; run < (c.between ? 2 : 1); ++run) {
    if (run == 1) c.between(box);
    RunResult r = box.Run(args, env);
    trace.outputs.push_back(plain(r.output));
    trace.exit_codes.push_back(r.exit_code);
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).generic_string();
    if (!entry.is_regular_file() || IsSandboxPart(name)) continue;
    std::string bytes = plain(box.sb.Read(name));
    if (EndsWith(name, kCommandLogName)) {
      // The log writes a backslash twice.
      bytes = LiveEntriesWithoutStamps(
          ReplaceAll(bytes, ReplaceAll(dir, "\\", "\\\\"), "<dir>/"));
    }
    trace.files[name] = bytes;
  }
  for (const std::string& line : box.Log()) trace.tools.push_back(plain(line));
  // Tools end in a different order under -jobs, so only the sorted lines can be compared.
  std::sort(trace.tools.begin(), trace.tools.end());
  return trace;
}

// Only m0.prg has a main. Names must be given the same counts, or the build is told of files that
// were not written.
void Sources(BuildSandbox& box, int prg, int c) {
  box.sb.Write("m0.prg", "function main\n");
  for (int i = 1; i < prg; ++i) box.sb.Write("m" + std::to_string(i) + ".prg", "function f\n");
  for (int i = 0; i < c; ++i) box.sb.Write("c" + std::to_string(i) + ".c", "");
}

// Names(2, 1) gives m0.prg, m1.prg, c0.c.
std::vector<std::string> Names(int prg, int c) {
  std::vector<std::string> names;
  for (int i = 0; i < prg; ++i) names.push_back("m" + std::to_string(i) + ".prg");
  for (int i = 0; i < c; ++i) names.push_back("c" + std::to_string(i) + ".c");
  return names;
}

// Keeps the order of its arguments: options passed first stay ahead of the sources, resources
// passed second follow them.
std::vector<std::string> With(std::vector<std::string> names, std::vector<std::string> more) {
  names.insert(names.end(), more.begin(), more.end());
  return names;
}

// kCases copies this during static initialisation, so it has to stay defined above that array.
const Family kMingwWithoutCompiler{"mingw", "gcc.exe", "libhbvm.a", "libwendix.a", {}, {}};

// Captures the counts by value, because the lambda lives on in kCases after this call has
// returned.
auto Many(int prg, int c) {
  return [prg, c](BuildSandbox& box) { Sources(box, prg, c); };
}

// Fields are positional; the last two are `env` and `between`.
const JobsCase kCases[] = {
    {"Success", kMingw, Many(12, 4), With({"-gui="}, Names(12, 4)), {}, {}},
    {"GuiProgramWithResources", kBcc,
     [](BuildSandbox& box) {
       Sources(box, 6, 2);
       box.WriteManifest();
       box.sb.Write("app.rc", "");
       box.sb.Write("more.rc", "");
     },
     With(Names(6, 2), {"app.rc", "more.rc"}), {}, {}},
    {"Library", kMingw, Many(6, 3), With({"-gui=", "-lib", "-obobj"}, Names(6, 3)), {}, {}},
    {"HarbourSyntaxError", kMingw, Many(12, 2), With({"-gui="}, Names(12, 2)),
     {{"FAKE_FAIL_ON", "m5.prg"}}, {}},
    {"CError", kMingw, Many(4, 8), With({"-gui="}, Names(4, 8)), {{"FAKE_FAIL_ON", "c3.c"}}, {}},
    {"CompilerThatDoesNotStart", kMingwWithoutCompiler, Many(8, 2),
     With({"-gui="}, Names(8, 2)), {}, {}},
    {"LinkerThatWritesNothing", kBcc, Many(6, 3), Names(6, 3), {{"FAKE_ILINK32_NOWRITE", "1"}}, {}},
    {"MakeMode", kMingw,
     [](BuildSandbox& box) {
       Sources(box, 8, 3);
       std::string project = "makemode=on\nobjpath=obj\nguilib=\n";
       for (const std::string& name : Names(8, 3)) project += name + "\n";
       box.sb.Write("app.wdprj", project);
     },
     {"app.wdprj"}, {},
     [](BuildSandbox& box) {
       // Two of the eleven sources change, one of each kind, before the second run.
       box.sb.Write("m3.prg", "function f3\n");
       box.sb.Write("c1.c", "int x;\n");
     }},
    {"SubProjects", kMingw,
     [](BuildSandbox& box) {
       Sources(box, 6, 2);
       box.sb.Write("lib/l0.prg", "function l0\n");
       box.sb.Write("lib/l1.c", "");
       box.sb.Write("lib/lib.wdprj", "guilib=\nlib=on\nl0.prg\nl1.c\n");
       std::string project = "guilib=\n{lib/lib.wdprj}\n";
       for (const std::string& name : Names(6, 2)) project += name + "\n";
       box.sb.Write("app.wdprj", project);
     },
     {"app.wdprj"}, {}, {}},
};

class Jobs : public ::testing::TestWithParam<JobsCase> {};

TEST_P(Jobs, BuildPrintsDoesAndLeavesWhatTheSerialBuildDoes) {
  const Trace serial = Build(GetParam(), {});
  const Trace parallel = Build(GetParam(), {"-jobs=8"});
  EXPECT_TRUE(SameOutcome(parallel, serial)) << "parallel:\n" << parallel << "\nserial:\n" << serial;
  // Two builds that ran no tool at all would also compare equal; this keeps such a case from
  // passing.
  EXPECT_FALSE(serial.tools.empty());
}

INSTANTIATE_TEST_SUITE_P(Builds, Jobs, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tolvex::testing
