#include "engine/target_check.h"

#include <string_view>
#include <unordered_map>

#include "config/context.h"
#include "engine/output_file.h"
#include "process/messages.h"
#include "project/project.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

constexpr const char kTitle[] = "Project error";

// True when the name has nothing for FileIdentity to resolve: no "." or
// ".." component, no doubled separator, no trailing separator.
bool IsPlainName(std::string_view name, char sep) {
  if (name.empty() || name.back() == sep) return false;
  for (std::size_t at = name.find(sep); at != std::string_view::npos; at = name.find(sep, at + 1)) {
    const std::string_view rest = name.substr(at + 1);
    if (rest.empty() || rest.front() == sep) return false;
    if (rest.front() == '.') {
      const std::string_view dots = rest.substr(0, rest.find(sep));
      if (dots == "." || dots == "..") return false;
    }
  }
  return true;
}

bool IsRooted(const Platform& platform, const std::string& path) {
  return IsAbsolutePath(path, platform.lUnix) || (!platform.lUnix && path.size() > 1 &&
                                                  path[1] == ':');
}

bool Refuse(Context& ctx, const std::string& text) {
  MSGSTOP(ctx, text, kTitle);
  return false;
}

bool HasUnknownExtension(const WdProject& project) {
  for (const FileEntry& entry : project.aFiles) {
    if (!IsSourceFile(entry.path, *project.oComp)) return true;
  }
  return false;
}

// A name's last component as FileIdentity ends it (either separator counts,
// as both become the system's): two files can be one only where these are
// equal.
std::string_view LastComponent(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (path[i - 1] == '/' || path[i - 1] == '\\') return path.substr(i);
  }
  return path;
}

// Whether `name` ends with `end`, letters in any case on Windows.
bool EndsWithName(std::string_view name, std::string_view end, const Platform& platform) {
  if (name.size() < end.size()) return false;
  const std::string_view tail = name.substr(name.size() - end.size());
  if (platform.lUnix) return tail == end;
  return Lower(tail) == Lower(end);
}

// Refuses a project where a file one entry makes is a listed source, is
// made by another entry too, or is the output. Every target lies in the
// object directory, so two targets are one file when their names are, and
// only a source whose last component is a target's or the output's needs
// its full identity: a project of thousands of C files computes none.
bool CheckProject(Context& ctx, const WdProject& project) {
  if (project.aFiles.empty() || HasUnknownExtension(project)) return true;
  const Platform& platform = ctx.platform();
  const std::string current = CURRPATH();
  const std::string obj_dir = ObjectDirectoryName(ctx, project);
  const std::string& obj_ext = project.oComp->cObjExt;
  const std::string out = OutputFile(ctx, project);
  const std::string_view out_name = LastComponent(out);
  bool has_prg = false;
  for (const FileEntry& entry : project.aFiles) {
    if (ExtensionIs(entry.path, ".prg")) has_prg = true;
  }
  const std::string c_name = ".c";
  std::unordered_map<std::string, const FileEntry*> sources;  // by identity
  for (const FileEntry& entry : project.aFiles) {
    const std::string_view name = LastComponent(entry.path);
    if (EndsWithName(name, obj_ext, platform) || (has_prg && EndsWithName(name, c_name, platform)) ||
        (name.size() == out_name.size() && EndsWithName(name, out_name, platform))) {
      sources.emplace(FileIdentity(platform, entry.path, &current), &entry);
    }
  }
  // Each target, by its name in the object directory, with the entry that
  // makes it. A source listed twice makes its files twice, over nothing of
  // the user's: that stays as it is.
  std::unordered_map<std::string, const FileEntry*> made;
  for (const FileEntry& entry : project.aFiles) {
    // A .prg makes its C file and its object, a C file its object.
    const bool prg = ExtensionIs(entry.path, ".prg");
    if (!prg && !ExtensionIs(entry.path, ".c") && !ExtensionIs(entry.path, ".cpp")) continue;
    const std::string name = FileName(PS(entry.path, platform));
    for (const std::string* ext : {&c_name, &obj_ext}) {
      if (ext == &c_name && !prg) continue;
      const std::string target_name = name + *ext;
      if (!sources.empty()) {
        const std::string target = obj_dir + target_name;
        const std::string id = FileIdentity(platform, target, &current);
        if (auto source = sources.find(id); source != sources.end()) {
          return Refuse(ctx, entry.path + " would make " + target +
                                 ", which is the listed source " + source->second->path);
        }
      }
      auto [at, added] =
          made.emplace(platform.lUnix ? target_name : Lower(target_name), &entry);
      if (!added && FileIdentity(platform, at->second->path, &current) !=
                        FileIdentity(platform, entry.path, &current)) {
        return Refuse(ctx, at->second->path + " and " + entry.path + " would both make " +
                               obj_dir + target_name);
      }
    }
  }
  const std::string out_id = FileIdentity(platform, out, &current);
  if (auto source = sources.find(out_id); source != sources.end()) {
    return Refuse(ctx, "The output " + out + " would be the listed source " + source->second->path);
  }
  // The object directory's identity, from a plain name in it.
  std::string obj_dir_id = FileIdentity(platform, obj_dir + "x", &current);
  obj_dir_id.pop_back();
  if (out_id.size() > obj_dir_id.size() && out_id.compare(0, obj_dir_id.size(), obj_dir_id) == 0 &&
      out_id.find(platform.cSep, obj_dir_id.size()) == std::string::npos) {
    if (auto other = made.find(out_id.substr(obj_dir_id.size())); other != made.end()) {
      return Refuse(ctx, other->second->path + " and the output would both make " + out);
    }
  }
  return true;
}

}  // namespace

bool IsSourceFile(const std::string& path, const HCompiler& comp) {
  const std::string_view own = ExtensionPart(path);
  for (std::string_view ext : {".prg", ".c", ".cpp", ".rc"}) {
    if (LowerIs(own, ext)) return true;
  }
  return LowerIs(own, comp.cObjExt);
}

std::string ObjectDirectoryName(const Context& ctx, const WdProject& project) {
  if (IsEmpty(project.cObjPath)) return "";
  return PS(project.cObjPath, ctx.platform()) + ctx.platform().cSep + project.oComp->id +
         ctx.platform().cSep;
}

std::string FileIdentity(const Platform& platform, const std::string& path,
                         const std::string* current) {
  const char sep = platform.cSep;
  std::string full = IsRooted(platform, path) ? path : (current ? *current : CURRPATH()) + path;
  full = PS(full, platform);
  // Most names are already what the loop below would make of them.
  if (IsPlainName(full, sep)) return platform.lUnix ? full : Lower(full);
  std::vector<std::string> parts;
  for (const std::string& part : Split(full, sep)) {
    // Empty parts only lead a root ("/", "\\server").
    if (part == "." || (part.empty() && !parts.empty() && !parts.back().empty())) continue;
    if (part == ".." && parts.size() > 1) {
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string identity;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) identity += sep;
    identity += parts[i];
  }
  return platform.lUnix ? identity : Lower(identity);
}

bool IsListedSource(const Context& ctx, const WdProject& project, const std::string& path) {
  const std::string id = FileIdentity(ctx.platform(), path);
  for (const FileEntry& entry : project.aFiles) {
    if (FileIdentity(ctx.platform(), entry.path) == id) return true;
  }
  return false;
}

bool CheckTargets(Context& ctx, const WdProject& project) {
  for (const std::unique_ptr<WdProject>& sub : project.aProjects) {
    if (!CheckTargets(ctx, *sub)) return false;
  }
  return project.oComp == nullptr || CheckProject(ctx, project);
}

}  // namespace tolvex
