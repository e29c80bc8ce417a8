// Make mode's header test: the newest last-write time among the files a
// source includes, directly or through other headers, found the way its
// compiler finds them. Every header is read and its time taken once per
// scanner, however many sources include it; a source is read each time,
// since a step of the run may have just written it.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "os/os.h"

namespace tolvex {

class Disk;

enum class IncludeSyntax {
  kNone,
  // #include "name" or <name>, the directive written in any case and
  // shortened to four letters or more; names are looked for in the source's
  // directory (for "name"), then in the -i directories, then in those of the
  // INCLUDE variable (unless -i- says not to), then in the Harbour include
  // directory, for every level alike.
  kHarbour,
  // #include "name" or <name>; "name" is looked for in the directory of the
  // file that holds the line first, then both in the -I directories.
  kC,
};

// An include line with an empty name is one whose name cannot be read
// without the preprocessor (#include CFG_H): what it reads is unknown.
struct IncludeLine {
  std::string name;
  bool angle = false;  // <name>
  bool operator==(const IncludeLine&) const = default;
};

// A header as a step read it.
struct HeaderStamp {
  std::string path;  // as it was found
  os::FileStamp stamp;
  bool operator==(const HeaderStamp&) const = default;
};

// Every header a source reads, directly or through other headers.
struct Dependencies {
  std::vector<HeaderStamp> headers;  // in the order they are first reached
  bool unknown = false;  // some include line names no file that can be told
};

// The include lines of a file's text, in order.
std::vector<IncludeLine> FindIncludes(std::string_view text, IncludeSyntax syntax);
// The include lines of a file; nullopt when it cannot be read.
std::optional<std::vector<IncludeLine>> ReadIncludes(Disk& disk, const std::string& file,
                                                     IncludeSyntax syntax);

// A directory the compiler searches, as a command gives it; `quoted_only`
// for one that serves "name" includes alone (gcc's -iquote).
struct SearchDirectory {
  std::string path;
  bool quoted_only = false;
  // gcc searches -iquote, -I, -isystem and -idirafter directories in that
  // order, each kind in the order given: 0 to 3.
  int rank = 1;
};

// The include directories a command line gives its compiler, in order:
// -i<dir> (also /i, -I, /I) for Harbour, whose values may list several
// directories; -I<dir> or -I <dir>, -isystem, -idirafter, -iquote and any
// other -i<dir> for C, and /I on Windows. Back-quoted parts are not run.
// `include_variable`, when given, tells whether Harbour also searches the
// INCLUDE variable's directories: yes, unless the last of -i- and -i+ is -i-.
std::vector<SearchDirectory> CommandIncludeDirectories(std::string_view command,
                                                       IncludeSyntax syntax, bool unix_rules,
                                                       bool* include_variable = nullptr);

class IncludeScanner {
 public:
  // Files are read and stamped on `disk`; `harbour_include` is searched
  // last for Harbour sources; `unix_rules` chooses the platform's path rules.
  IncludeScanner(Disk& disk, std::string harbour_include, bool unix_rules);
  // The search variables (INCLUDE, gcc's CPATH family) are read again, as
  // the compiler's tools will see them.
  void ReadEnvironment();

  // The newest time among the headers `source` includes when compiled by
  // `command`; nullopt when it includes none that could be found.
  // Thread-safe.
  std::optional<os::TimeMs> NewestInclude(const std::string& source, std::string_view command,
                                          IncludeSyntax syntax);
  // The same for a source whose include lines are known.
  std::optional<os::TimeMs> NewestInclude(const std::string& source, std::string_view command,
                                          IncludeSyntax syntax,
                                          const std::vector<IncludeLine>& lines);
  // The headers a source with these include lines reads now, each by the
  // path it resolves to, with its stamp. Thread-safe.
  Dependencies DependenciesOf(const std::string& source, std::string_view command,
                              IncludeSyntax syntax, const std::vector<IncludeLine>& lines);
  // True when DependenciesOf would give `headers` and nothing unknown;
  // stops at the first difference, without copying a path.
  bool ReadsTheSameHeaders(const std::string& source, std::string_view command,
                           IncludeSyntax syntax, const std::vector<IncludeLine>& lines,
                           const std::vector<HeaderStamp>& headers);
  // The search path a command gives its compiler for `source`, by a number
  // that stays the same for the scanner's life (0 for kNone). Thread-safe.
  int SearchId(const std::string& source, std::string_view command, IncludeSyntax syntax);
  // What would hide `file`, read by the compile of a source in
  // `source_dir` with that search, if it were there: for each directory of
  // the search it could have been found in (the source's first, as "name"
  // is looked for there), whether the same name is there in any directory
  // searched before that one, as a digest. A file found outside them all
  // (a system header) may have been found under any of its trailing names,
  // after every directory of the search. A file created earlier on the
  // search path than the one read changes it. Thread-safe.
  std::uint64_t ProbeDigest(int search_id, std::string_view source_dir, const std::string& file);

 private:
  struct Search {
    IncludeSyntax syntax;
    std::vector<SearchDirectory> dirs;  // Harbour: the source's directory first
    int id;
  };
  struct Visit {  // a header being followed for one source
    int index = 0;
    int low = 0;
    bool on_stack = false;
    std::optional<os::TimeMs> newest;
  };

  // Calls `visit` with each header's path and stamp, in the order
  // DependenciesOf gives them, and `unknown` for a line that names no file
  // that can be told, while they return true; false when one did not.
  template <typename OnHeader, typename OnUnknown>
  bool EachDependency(const std::string& source, std::string_view command, IncludeSyntax syntax,
                      const std::vector<IncludeLine>& lines, OnHeader visit, OnUnknown unknown);
  const Search& SearchFor(const std::string& source, std::string_view command,
                          IncludeSyntax syntax);
  const Search& FindSearch(const std::string& source, std::string_view command,
                           IncludeSyntax syntax);
  // The file's stamp, taken once; nullopt when it is not there.
  const std::optional<os::FileStamp>& Stat(const std::string& path);
  const std::vector<IncludeLine>& IncludesOf(const std::string& path, IncludeSyntax syntax);
  // The file the line names, as the compiler finds it from `includer`; ""
  // when none is there.
  const std::string& Resolve(const Search& search, const std::string& includer,
                             const IncludeLine& line);
  std::string FindFile(const Search& search, const std::string& includer,
                       const IncludeLine& line);
  // The newest time among the header and all it includes.
  std::optional<os::TimeMs> NewestOf(const Search& search, const std::string& header);

  Disk& disk_;
  std::string harbour_include_;
  bool unix_rules_;
  std::string include_variable_, cpath_, c_include_path_, cplus_include_path_;
  std::mutex mutex_;
  std::unordered_map<std::string, Search> searches_;  // by syntax and directories
  std::vector<const Search*> searches_by_id_;          // by id less one
  // By syntax, SearchPart and the text of the include options.
  std::unordered_map<std::string, const Search*> search_by_text_;
  // The search SearchFor found last, and what it was asked with.
  const Search* last_search_ = nullptr;
  std::string last_search_text_, last_search_part_;
  std::unordered_map<std::string, std::optional<os::FileStamp>> stamps_;  // by path
  std::unordered_map<std::string, std::vector<IncludeLine>> includes_;  // by syntax, path
  std::unordered_map<std::string, std::string> resolved_;
  std::unordered_map<std::string, std::optional<os::TimeMs>> newest_;  // by search, header
  std::unordered_map<std::string, Visit> visits_;
  std::vector<std::string> stack_;
  int next_index_ = 0;
};

}  // namespace tolvex
