// The check of the configured tool directories before a build.
#pragma once

#include <string>

namespace tolvex {

struct Context;
class WdProject;

enum CheckResult { kCheckOk = 0, kCheckHarbour = 1, kCheckGuiLib = 2, kCheckCompiler = 3 };

// 0 when every tool is where the settings say; else 1 (Harbour), 2 (GUI
// library) or 3 (C compiler), with `message` telling which path is wrong.
// `harbour`: false for a plain C build (plain_c=on), which leaves out the
// Harbour directories and libraries.
int CHECKOPTIONS(Context& ctx, const WdProject& project, std::string& message,
                 bool harbour = true);

}  // namespace tolvex
