/*
 * Takes file names apart as plain text and reads or writes whole files. The splitting functions
 * share one cut, just past the last separator or colon, and look for a dot only after it, so
 * "a.b/c" has no extension. A response or include file is first located, then checked for size,
 * and only then read and stripped of carriage returns. No state is kept between calls.
 */
#include "util/paths.h"

#include "os/os.h"
#include "util/strings.h"

namespace tolvex {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Index just past the directory part: after the last "\", "/" or ":".
// A plain loop: find_last_of searches its set once per character.
std::size_t NameStart(std::string_view name) {
  // Counting down to 1 and reading i - 1 keeps the unsigned index from wrapping; "C:a.txt" gives
  // 2, and "dir/" gives its full length, an empty name.
  for (std::size_t i = name.size(); i > 0; --i) {
    const char c = name[i - 1];
    if (c == '\\' || c == '/' || c == ':') return i;
  }
  return 0;
}

// Where the extension of the name with extension begins; npos when none.
std::size_t ExtensionStart(std::string_view name_ext) {
  std::size_t dot = name_ext.rfind('.');
  // A leading dot belongs to the name: ".profile" has no extension, while "a.tar.gz" gives 5, for
  // ".gz".
  return (dot == std::string_view::npos || dot == 0) ? std::string_view::npos : dot;
}

std::string RemoveAll(std::string_view text, char c) {
  std::string result;
  result.reserve(text.size());
  for (char ch : text) {
    if (ch != c) result.push_back(ch);
  }
  return result;
}

// The file ADDFROMFILE reads: the current directory first, then the
// program's own one, for a bare name; the name itself otherwise.
std::optional<std::string> FindListFile(const std::string& name) {
  // A name with any directory part is tried only as given, never in the program's directory.
  if (!FileDirectory(name).empty()) {
    if (os::FileExists(name)) return name;
    return std::nullopt;
  }
  for (const std::string& dir : {CURRPATH(), os::ProgramDirectory()}) {
    std::string candidate = dir + name;
    if (os::FileExists(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::string FileDirectory(std::string_view name) {
  return std::string(name.substr(0, NameStart(name)));
}

std::string_view DirectoryPart(std::string_view name) { return name.substr(0, NameStart(name)); }

std::string FileNameExt(std::string_view name) {
  return std::string(name.substr(NameStart(name)));
}

std::string FileExtension(std::string_view name) {
  const std::string_view name_ext = name.substr(NameStart(name));
  std::size_t dot = ExtensionStart(name_ext);
  // The test is needed because substr throws when it starts at npos.
  return dot == std::string::npos ? std::string() : std::string(name_ext.substr(dot));
}

std::string_view ExtensionPart(std::string_view name) {
  const std::string_view name_ext = name.substr(NameStart(name));
  const std::size_t dot = ExtensionStart(name_ext);
  return dot == std::string::npos ? std::string_view() : name_ext.substr(dot);
}

bool ExtensionIs(std::string_view name, std::string_view ext) {
  // `ext` must be in lower case with its dot, as only the name's side is folded.
  return LowerIs(ExtensionPart(name), ext);
}

std::string FileName(std::string_view name) {
  const std::string_view name_ext = name.substr(NameStart(name));
  // With no extension the count is npos, which substr takes as the whole rest.
  return std::string(name_ext.substr(0, ExtensionStart(name_ext)));
}

std::string ReplaceExtension(std::string_view name, std::string_view ext) {
  std::string result = FileDirectory(name) + FileName(name);
  // An empty `ext` adds no dot, so "src/a.prg" becomes "src/a".
  if (!ext.empty() && ext.front() != '.') result += '.';
  result.append(ext);
  return result;
}

bool HasExtension(std::string_view name) {
  return FileNameExt(name).find('.') != std::string::npos;
}

bool IsProjectFileName(std::string_view name) {
  std::string name_ext = FileNameExt(name);
  std::size_t dot = name_ext.rfind('.');
  return dot != std::string::npos && Lower(name_ext.substr(dot)) == ".wdprj";
}

bool IsAbsolutePath(std::string_view name, bool unix_rules) {
  if (unix_rules) return StartsWith(name, "/");
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (!name.empty() && separator(name[0])) return true;
  // The size test guards the indexing; "C:x" fails, since it depends on that drive's current
  // directory.
  return name.size() >= 3 && name[1] == ':' && separator(name[2]) &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

std::string CURRPATH() { return os::CurrentPath(); }

bool IsTooLargeToRead(const std::string& path) {
  // An unknown size counts as 0 and passes; exactly 256 MiB passes too.
  return os::FileSize(path).value_or(0) > kMaxListFileSize;
}

std::optional<std::string> ADDFROMFILE(std::string_view name, bool join, bool* too_large) {
  std::optional<std::string> file = FindListFile(DROPQUOTES(name));
  if (!file) return std::nullopt;
  if (IsTooLargeToRead(*file)) {
    // Set only here and never cleared, so the caller must start it at false.
    if (too_large) *too_large = true;
    return std::nullopt;
  }
  // Carriage returns go even without `join`; with it, "a\r\nb" becomes "a b", with one space.
  std::string text = RemoveAll(ReadWholeFile(*file), '\r');
  if (join) {
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
  }
  return text;
}

std::string ReadWholeFile(const std::string& path) {
  std::string bytes = os::ReadFile(path).value_or(std::string());
  if (StartsWith(bytes, kUtf8Bom)) bytes.erase(0, kUtf8Bom.size());
  // The emptiness test comes after the mark is erased, because a file holding only the mark leaves
  // nothing for back().
  if (!bytes.empty() && bytes.back() == kCtrlZ) bytes.pop_back();
  return bytes;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  return os::ReplaceFileContent(path, bytes);
}

}  // namespace tolvex
