// A build run in-process: a context with a captured console, settings that
// point at relative directories of a fresh temporary directory (which is
// the current directory), and helpers that make projects and tool files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/context.h"
#include "engine/build.h"
#include "engine/command_runner.h"
#include "engine/disk.h"
#include "project/project.h"
#include "toolchain/compiler.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/temp_dir.h"

namespace tolvex::testing {

// The real disk, with the files the builder writes and removes recorded.
class RecordingDisk : public RealDisk {
 public:
  bool WriteFile(const std::string& path, std::string_view text) override {
    writes.push_back(path);
    return RealDisk::WriteFile(path, text);
  }
  void RemoveFile(const std::string& path) override {
    removals.push_back(path);
    RealDisk::RemoveFile(path);
  }
  std::vector<std::string> writes;
  std::vector<std::string> removals;
};

class BuildTest : public ::testing::Test {
 protected:
  explicit BuildTest(const Platform& platform = Platform::Windows())
      : ctx(platform, console) {
    Settings& s = ctx.settings;
    s.cHrbPath = P("hb");
    s.cHrbBinPath = P("hb/bin");
    s.cHrbIncPath = P("hb/include");
    s.cGuiPath = P("gui");
    s.cGuiIncPath = P("gui/include");
    s.cGuiLibPath = P("gui/lib");
    s.cGuiLibs = "wendix wdmarkup wdutil";
  }

  // A relative path written with the platform's separators.
  std::string P(const std::string& path) const { return PS(path, ctx.platform()); }

  // A compiler of the family's row with its directories in the temporary
  // directory: <id>/bin and hb/lib/<id>.
  HCompiler& Compiler(const std::string& id, const std::string& family = "") {
    HCompiler& comp = ctx.compilers.New(id, family, ctx.settings.cHrbPath);
    comp.cPath = P(id + "/bin");
    comp.cPathHrbLib = P("hb/lib/" + id);
    return comp;
  }

  // A compiler of no known family with short templates, so that commands
  // read plainly: "cc {f} -o{obj} {src}", ".o" objects, "ld -o{out}{objs}".
  HCompiler& PlainCompiler() {
    HCompiler& comp = Compiler("cc");
    comp.cCmdComp = "cc {f} -o{obj} {src}";
    comp.cFlags = "-c";
    comp.cObjExt = ".o";
    comp.cCmdLinkExe = "ld -o{out}{objs}";
    return comp;
  }

  std::unique_ptr<WdProject> Project(HCompiler& comp, std::vector<std::string> files) {
    auto project = std::make_unique<WdProject>();
    project->oComp = &comp;
    for (std::string& file : files) {
      project->aFiles.push_back({file, std::nullopt});
      if (Lower(FileExtension(file)) == ".prg") project->lHarbour = true;
    }
    return project;
  }

  // The files every tool check looks for, so that the check passes.
  void InstallTools(const HCompiler& comp, const std::string& compiler_exe,
                    const std::string& vm_lib, const std::string& gui_lib) {
    const std::string exe = ctx.platform().cExeExt;
    tmp.Write(P("hb/bin/harbour") + exe, "");
    tmp.Write(P("hb/include/hbsetup.ch"), "");
    tmp.Write(P("gui/include/wendix.ch"), "");
    tmp.Write(P("gui/lib/") + gui_lib, "");
    tmp.Write(comp.cPath + ctx.platform().cSep + compiler_exe, "");
    tmp.Write(comp.cPathHrbLib + ctx.platform().cSep + vm_lib, "");
  }

  // Builds the project as the run's mode says, or with `clean` cleans it;
  // the outcome is kept for failed().
  Outcome Build(Context& context, const WdProject& project, bool clean = false) {
    if (clean) context.settings.mode = RunMode::kClean;
    outcome = tolvex::Build(context, project);
    return outcome;
  }
  // The same through the given runner (a recording one), one job unless
  // the options say more.
  Outcome BuildProject(Context& context, const WdProject& project, CommandRunner& runner,
                       bool clean, BuildOptions options = {}) {
    if (clean) context.settings.mode = RunMode::kClean;
    outcome = BuildWith(context, project, runner, options, disk);
    return outcome;
  }
  bool failed() const { return outcome != Outcome::kSucceeded; }

  std::string Script() const { return ReadWholeFile(ScriptName()); }
  std::string ScriptName() const { return ctx.platform().lUnix ? "_wdprj.sh" : "_wdprj.bat"; }

  TempDir tmp;
  ChangeDir cd{tmp.dir()};
  CapturedConsole console;
  Context ctx;
  RecordingDisk disk;
  Outcome outcome = Outcome::kSucceeded;
};

class UnixBuildTest : public BuildTest {
 protected:
  UnixBuildTest() : BuildTest(Platform::Unix()) {}
};

}  // namespace tolvex::testing
