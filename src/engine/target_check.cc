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
    if (!IsSourceExtension(Lower(FileExtension(entry.path)), *project.oComp)) return true;
  }
  return false;
}

// A name's last component as FileIdentity ends it: two files can be one
// only where these are equal.
std::string LastComponent(const Platform& platform, const std::string& path) {
  const std::string name = PS(path, platform);
  const std::size_t sep = name.rfind(platform.cSep);
  const std::string last = sep == std::string::npos ? name : name.substr(sep + 1);
  return platform.lUnix ? last : Lower(last);
}

bool EndsWithName(const std::string& name, const std::string& end) {
  return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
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
  const std::string out_name = LastComponent(platform, out);
  bool has_prg = false;
  for (const FileEntry& entry : project.aFiles) {
    if (Lower(FileExtension(entry.path)) == ".prg") has_prg = true;
  }
  const std::string c_name = ".c";
  const std::string obj_name = platform.lUnix ? obj_ext : Lower(obj_ext);
  std::unordered_map<std::string, const FileEntry*> sources;  // by identity
  for (const FileEntry& entry : project.aFiles) {
    const std::string name = LastComponent(platform, entry.path);
    if (EndsWithName(name, obj_name) || (has_prg && EndsWithName(name, c_name)) ||
        name == out_name) {
      sources.emplace(FileIdentity(platform, entry.path, &current), &entry);
    }
  }
  // Each target, by its name in the object directory, with the entry that
  // makes it. A source listed twice makes its files twice, over nothing of
  // the user's: that stays as it is.
  std::unordered_map<std::string, const FileEntry*> made;
  for (const FileEntry& entry : project.aFiles) {
    const std::string ext = Lower(FileExtension(entry.path));
    const std::string name = FileName(PS(entry.path, platform));
    std::vector<std::string> target_names;
    if (ext == ".prg") target_names = {name + ".c", name + obj_ext};
    if (ext == ".c" || ext == ".cpp") target_names = {name + obj_ext};
    for (const std::string& target_name : target_names) {
      const std::string target = obj_dir + target_name;
      if (!sources.empty()) {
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
        return Refuse(ctx, at->second->path + " and " + entry.path + " would both make " + target);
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

bool IsSourceExtension(const std::string& ext, const HCompiler& comp) {
  return ext == ".prg" || ext == ".c" || ext == ".cpp" || ext == ".rc" || ext == comp.cObjExt;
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
