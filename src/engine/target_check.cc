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

// The files one entry makes, in build order.
std::vector<std::string> TargetsOf(const Context& ctx, const WdProject& project,
                                   const std::string& obj_dir, const std::string& path) {
  const std::string ext = Lower(FileExtension(path));
  const std::string name = obj_dir + FileName(PS(path, ctx.platform()));
  const std::string& obj_ext = project.oComp->cObjExt;
  if (ext == ".prg") return {name + ".c", name + obj_ext};
  if (ext == ".c" || ext == ".cpp") return {name + obj_ext};
  return {};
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

bool CheckProject(Context& ctx, const WdProject& project) {
  if (HasUnknownExtension(project)) return true;
  const Platform& platform = ctx.platform();
  const std::string current = CURRPATH();
  std::unordered_map<std::string, const FileEntry*> sources;
  for (const FileEntry& entry : project.aFiles) {
    sources.emplace(FileIdentity(platform, entry.path, &current), &entry);
  }
  const std::string obj_dir = ObjectDirectoryName(ctx, project);
  // Each target with the source that makes it. A source listed twice makes
  // its files twice, over nothing of the user's: that stays as it is.
  std::unordered_map<std::string, std::pair<std::string, const FileEntry*>> made;
  for (const FileEntry& entry : project.aFiles) {
    const std::string source_id = FileIdentity(platform, entry.path, &current);
    for (const std::string& target : TargetsOf(ctx, project, obj_dir, entry.path)) {
      const std::string id = FileIdentity(platform, target, &current);
      if (auto source = sources.find(id); source != sources.end()) {
        return Refuse(ctx, entry.path + " would make " + target +
                               ", which is the listed source " + source->second->path);
      }
      auto [at, added] = made.emplace(id, std::make_pair(source_id, &entry));
      if (!added && at->second.first != source_id) {
        const std::string& first = at->second.second->path;
        return Refuse(ctx, first + " and " + entry.path + " would both make " + target);
      }
    }
  }
  if (project.aFiles.empty()) return true;
  const std::string out = OutputFile(ctx, project);
  const std::string out_id = FileIdentity(platform, out, &current);
  if (auto source = sources.find(out_id); source != sources.end()) {
    return Refuse(ctx, "The output " + out + " would be the listed source " + source->second->path);
  }
  if (auto other = made.find(out_id); other != made.end()) {
    return Refuse(ctx, other->second.second->path + " and the output would both make " + out);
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
