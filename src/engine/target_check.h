// The files a build would write, checked against the files it reads before
// any tool runs: a build never writes over a listed source, and no two
// entries make the same file.
#pragma once

#include <string>
#include <vector>

namespace tolvex {

struct Context;
class HCompiler;
struct Platform;
class WdProject;

// "<objpath>/<compiler id>/", or "" without an objpath; nothing is created.
std::string ObjectDirectoryName(const Context& ctx, const WdProject& project);

// The same file whatever way the name is written: made absolute, "." and
// ".." resolved, with the platform's separators (and in lower case on
// Windows, whose file names do not tell case apart).
// `current` is the current directory when the caller already has it (a
// project of thousands of files asks for it once).
std::string FileIdentity(const Platform& platform, const std::string& path,
                         const std::string* current = nullptr);

// True when a file of that name is one of the project's entries.
bool IsListedSource(const Context& ctx, const WdProject& project, const std::string& path);

// A file whose extension (in any case) the build knows what to do with: a
// source, a resource or a ready object of the compiler.
bool IsSourceFile(const std::string& path, const HCompiler& comp);

// False, after a message naming both files, when a target of the project
// (or of one of its sub-projects) is one of its listed sources or the
// target of another entry. A project with an entry of an unknown
// extension is left to the extension check, which stops its build with its
// own message before any of its tools runs.
bool CheckTargets(Context& ctx, const WdProject& project);

}  // namespace tolvex
