/*
 * Finds the headers a source reads, directly or through other headers, by cutting the include
 * lines out of the text and looking for each name in the order of the compiler's search. The
 * command and the environment become a numbered search, an ordered list of directories, and
 * Resolve turns an include line into a path under it. NewestOf folds the headers into one time,
 * while EachDependency hands them over one at a time for a list or a comparison. Stamps, include
 * lines, resolved names and newest times are cached across steps under one mutex, which helpers
 * such as Resolve and Stat expect to be held already.
 */
#include "engine/include_scanner.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "engine/disk.h"
#include "os/command_words.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// What a header that cannot be told counts as: newer than any target.
constexpr os::TimeMs kUnknownTime = std::numeric_limits<os::TimeMs>::max();

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The cast matters: isalpha is undefined for a negative char, which a byte above 127 may be. The
// underscore keeps a longer directive such as include_next one word, so that it is not taken for
// include.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

// Harbour takes a directive in any case and shortened to four letters.
bool IsIncludeDirective(std::string_view word, IncludeSyntax syntax) {
  constexpr std::string_view kInclude = "include";
  if (syntax == IncludeSyntax::kC) return word == kInclude;
  // For Harbour "incl" and "INCLUDE" pass, "inc" is too short and "includes" too long; the upper
  // bound also keeps the loop below inside kInclude.
  if (word.size() > kInclude.size() || (word.size() < 4 && word.size() != kInclude.size())) {
    return false;
  }
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(word[i])) != kInclude[i]) return false;
  }
  return true;
}

// The name of an include line's rest: "name", <name>, and for Harbour also
// 'name'.
std::optional<IncludeLine> IncludedName(std::string_view rest, IncludeSyntax syntax) {
  std::size_t at = 0;
  while (at < rest.size() && IsBlank(rest[at])) ++at;
  if (at == rest.size()) return std::nullopt;
  const char open = rest[at];
  char close = 0;
  if (open == '"' || (open == '\'' && syntax == IncludeSyntax::kHarbour)) close = open;
  if (open == '<') close = '>';
  if (!close) return std::nullopt;
  // An empty name ("" or <>) is refused like an unclosed one, because an empty name in an
  // IncludeLine has a meaning of its own: a header that cannot be told.
  const std::size_t end = rest.find(close, at + 1);
  if (end == std::string_view::npos || end == at + 1) return std::nullopt;
  return IncludeLine{std::string(rest.substr(at + 1, end - at - 1)), open == '<'};
}

// Three results: nullopt for a line that is no include, a name for one that can be read, and an
// empty name for an include such as #include HEADER, which the callers must treat as unknown
// rather than as absent.
std::optional<IncludeLine> IncludeOfLine(std::string_view line, IncludeSyntax syntax) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at == line.size() || line[at] != '#') return std::nullopt;
  ++at;
  while (at < line.size() && IsBlank(line[at])) ++at;
  const std::size_t word_start = at;
  while (at < line.size() && IsLetter(line[at])) ++at;
  if (!IsIncludeDirective(line.substr(word_start, at - word_start), syntax)) return std::nullopt;
  // A name the preprocessor would compute is not known here.
  return IncludedName(line.substr(at), syntax).value_or(IncludeLine{});
}

// Without Unix rules a colon separates too, so that a drive "C:" joined with "a.h" gives "C:a.h",
// not "C:\a.h", which would be another directory.
bool IsSeparator(char c, bool unix_rules) {
  return c == '/' || (!unix_rules && (c == '\\' || c == ':'));
}

bool IsAbsolute(const std::string& name, bool unix_rules) {
  if (name.empty()) return false;
  if (unix_rules) return name[0] == '/';
  return name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':');
}

// An empty directory means the current one and leaves the name as it is. A trailing backslash is
// accepted as the end of a directory under both rules.
std::string JoinPath(const std::string& dir, const std::string& name, bool unix_rules) {
  if (dir.empty()) return name;
  if (IsSeparator(dir.back(), unix_rules) || dir.back() == '\\') return dir + name;
  return dir + (unix_rules ? '/' : '\\') + name;
}

// The words of a command, a word holding a back-quoted part as an empty
// one; `storage` keeps them where the command has quotes. A command
// without quotes is cut as it stands, without a copy per word.
std::vector<std::string_view> PlainWords(std::string_view command,
                                         std::vector<std::string>& storage) {
  // The views returned here point into the command itself, and those at the end into `storage`;
  // both must outlive the words.
  if (!HasQuotes(command)) return PlainCommandWords(command);
  for (const CommandWord& word : ParseCommandWords(command)) {
    std::string text;
    bool plain = true;
    for (const WordPiece& piece : word.pieces) {
      // One piece that is not plain text empties the whole word: -I`pwd`/inc must not be read as
      // the directory /inc. The empty word still keeps its place, so an option before it does not
      // take the word after it as its value.
      if (piece.kind != WordPiece::kText) plain = false;
      text += piece.text;
    }
    // The views are made only after the last push, since a growing vector would move the strings
    // they point to.
    storage.push_back(plain ? std::move(text) : std::string());
  }
  return {storage.begin(), storage.end()};
}

void AddHarbourDirectories(std::vector<SearchDirectory>& dirs, std::string_view value,
                           bool unix_rules) {
  const char list_separator = unix_rules ? ':' : ';';
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(list_separator, start);
    if (end == std::string_view::npos) end = value.size();
    // Empty items are dropped: "a;;b" gives a and b. After the last item `start` is one past the
    // size, which ends the loop.
    if (end > start) dirs.push_back({std::string(value.substr(start, end - start)), false});
    start = end + 1;
  }
}

// gcc's -i options that name no include directory; one that stands alone
// takes the next word. A longer name comes before its beginning.
constexpr std::string_view kOtherIOptions[] = {
    "-include", "-imacros", "-iprefix", "-iwithprefixbefore", "-iwithprefix",
    "-isysroot", "-imultilib", "-imultiarch"};

// Reads the option at words[i] and adds the directory it names, if any. When the value is the next
// word, `i` is moved onto it, so that the caller's loop does not read the value as an option. The
// rank is the directory's place in gcc's order: 0 for -iquote, 1 for -I, 2 for -isystem, 3 for
// -idirafter; FindSearch sorts by it.
void AddCDirectory(std::vector<SearchDirectory>& dirs, const std::vector<std::string_view>& words,
                   std::size_t& i, bool unix_rules) {
  const std::string_view word = words[i];
  // The value is either attached or the next word: "-Iinc" is longer than its prefix of 2 and
  // gives "inc", "-I inc" takes the following word, and an "-I" that ends the command adds
  // nothing.
  auto value_after = [&](std::size_t prefix, bool quoted_only, int rank) {
    if (word.size() > prefix) {
      dirs.push_back({std::string(word.substr(prefix)), quoted_only, rank});
    } else if (i + 1 < words.size()) {
      dirs.push_back({std::string(words[++i]), quoted_only, rank});
    }
  };
  if (word.size() < 2) return;
  if (word[0] == '-' && word[1] == 'I') return value_after(2, false, 1);
  if (!unix_rules && word[0] == '/' && word[1] == 'I') return value_after(2, false, 1);
  if (word[0] != '-' || word[1] != 'i') return;
  if (StartsWith(word, "-iquote")) return value_after(7, true, 0);
  if (StartsWith(word, "-isystem")) return value_after(8, false, 2);
  if (StartsWith(word, "-idirafter")) return value_after(10, false, 3);
  for (std::string_view option : kOtherIOptions) {
    if (!StartsWith(word, option)) continue;
    // "-include x.h" uses up the next word, "-includex.h" does not. Were -iwithprefix tried before
    // -iwithprefixbefore, it would match the longer option, differ in size, and leave that
    // option's value to be read as a word of its own.
    if (word.size() == option.size()) ++i;
    return;
  }
  // Reached only when no longer -i option matched, so the rest of the word is taken as a
  // directory: "-iinc" gives "inc".
  if (word.size() > 2) dirs.push_back({std::string(word.substr(2)), false});
}

}  // namespace

// Goes from one '#' to the next instead of line by line, so lines without one cost only the
// memchr. Conditions and comments are not followed: an include inside a skipped #if branch is
// returned as well. The order is that of the text, which the comparison of headers in
// ReadsTheSameHeaders depends on.
std::vector<IncludeLine> FindIncludes(std::string_view text, IncludeSyntax syntax) {
  std::vector<IncludeLine> includes;
  if (syntax == IncludeSyntax::kNone) return includes;
  std::size_t start = 0;
  while (start < text.size()) {
    const void* hash = std::memchr(text.data() + start, '#', text.size() - start);
    if (!hash) break;
    const std::size_t at = static_cast<const char*>(hash) - text.data();
    std::size_t line_start = text.rfind('\n', at);
    // `start` is the beginning of a line, so when the newline found lies before it, or there is
    // none, the line begins at `start` itself.
    line_start = line_start == std::string_view::npos || line_start < start ? start
                                                                             : line_start + 1;
    std::size_t line_end = text.find('\n', at);
    if (line_end == std::string_view::npos) line_end = text.size();
    std::string_view line = text.substr(line_start, line_end - line_start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (std::optional<IncludeLine> include = IncludeOfLine(line, syntax)) {
      includes.push_back(std::move(*include));
    }
    // The whole line has been judged by now, so a second '#' in it is not looked at again.
    start = line_end + 1;
  }
  return includes;
}

// The directories come in the order of the command; for C their ranks are not applied yet.
// `include_variable` may be null; otherwise it tells whether Harbour's INCLUDE variable still
// counts, which is so unless the last of the -i- and -i+ options is -i-.
std::vector<SearchDirectory> CommandIncludeDirectories(std::string_view command,
                                                       IncludeSyntax syntax, bool unix_rules,
                                                       bool* include_variable) {
  std::vector<SearchDirectory> dirs;
  if (include_variable) *include_variable = true;
  std::vector<std::string> storage;
  const std::vector<std::string_view> words = PlainWords(command, storage);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (syntax == IncludeSyntax::kC) {
      AddCDirectory(dirs, words, i, unix_rules);
      continue;
    }
    const bool option = word.size() > 2 && (word[0] == '-' || (!unix_rules && word[0] == '/'));
    if (!option || std::tolower(static_cast<unsigned char>(word[1])) != 'i') continue;
    // This has to come before the directories are read, or "-i-" would add a directory named "-".
    if (word.size() == 3 && (word[2] == '-' || word[2] == '+')) {
      if (include_variable) *include_variable = word[2] == '+';
      continue;
    }
    AddHarbourDirectories(dirs, word.substr(2), unix_rules);
  }
  return dirs;
}

IncludeScanner::IncludeScanner(Disk& disk, std::string harbour_include, bool unix_rules)
    : disk_(disk), harbour_include_(std::move(harbour_include)), unix_rules_(unix_rules) {
  ReadEnvironment();
}

// Searches found by command text were built from the old variables and must go. The searches
// themselves may stay: they are keyed by their directories, so their numbers, and whatever is
// cached under those numbers, still hold.
void IncludeScanner::ReadEnvironment() {
  std::lock_guard<std::mutex> lock(mutex_);
  include_variable_ = os::GetEnv("INCLUDE");
  cpath_ = os::GetEnv("CPATH");
  c_include_path_ = os::GetEnv("C_INCLUDE_PATH");
  cplus_include_path_ = os::GetEnv("CPLUS_INCLUDE_PATH");
  search_by_text_.clear();
  last_search_ = nullptr;
}

// nullopt means that the file could not be read, an empty list that it was read and includes
// nothing.
std::optional<std::vector<IncludeLine>> ReadIncludes(Disk& disk, const std::string& file,
                                                     IncludeSyntax syntax) {
  std::optional<std::string> text = disk.ReadFile(file);
  if (!text) return std::nullopt;
  return FindIncludes(*text, syntax);
}

// The source is read before the mutex is taken, which the overload below does. A source that
// cannot be read gives nullopt, the same answer as one for which no header was found.
std::optional<os::TimeMs> IncludeScanner::NewestInclude(const std::string& source,
                                                        std::string_view command,
                                                        IncludeSyntax syntax) {
  if (syntax == IncludeSyntax::kNone) return std::nullopt;
  std::optional<std::vector<IncludeLine>> lines = ReadIncludes(disk_, source, syntax);
  if (!lines) return std::nullopt;
  return NewestInclude(source, command, syntax, *lines);
}

std::optional<os::TimeMs> IncludeScanner::NewestInclude(const std::string& source,
                                                        std::string_view command,
                                                        IncludeSyntax syntax,
                                                        const std::vector<IncludeLine>& lines) {
  if (syntax == IncludeSyntax::kNone || lines.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  const Search& search = SearchFor(source, command, syntax);
  std::optional<os::TimeMs> newest;
  for (const IncludeLine& line : lines) {
    // No time can be later than this one, so the remaining lines cannot change the answer.
    if (line.name.empty()) return kUnknownTime;
    const std::string& header = Resolve(search, source, line);
    // A header found nowhere adds no time and does not make the answer unknown.
    if (header.empty()) continue;
    // An empty optional compares less than any time, so the first time found replaces it.
    newest = std::max(newest, NewestOf(search, header));
  }
  // Visits serve one walk only; the finished times stay in newest_ for the next source.
  visits_.clear();
  return newest;
}

// Calls `visit` with each header once and `unknown` for each include whose name cannot be told;
// either one stops the walk by returning false, which is then the result. The order depends only
// on the texts and the search: for a source that includes a.h and b.h, where a.h includes c.h, it
// is a.h, b.h, c.h.
template <typename OnHeader, typename OnUnknown>
bool IncludeScanner::EachDependency(const std::string& source, std::string_view command,
                                    IncludeSyntax syntax, const std::vector<IncludeLine>& lines,
                                    OnHeader visit, OnUnknown unknown) {
  if (syntax == IncludeSyntax::kNone || lines.empty()) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  const Search& search = SearchFor(source, command, syntax);
  std::unordered_set<std::string_view> seen;
  // Depth first, each header once: (the file that holds the lines, lines).
  std::vector<std::pair<const std::string*, const std::vector<IncludeLine>*>> todo{
      {&source, &lines}};
  while (!todo.empty()) {
    auto [includer, includes] = todo.back();
    todo.pop_back();
    for (const IncludeLine& line : *includes) {
      if (line.name.empty()) {
        if (!unknown()) return false;
        continue;
      }
      const std::string& header = Resolve(search, *includer, line);
      // The path is marked as seen before its own includes are queued, so headers that include
      // each other do not keep the walk going.
      if (header.empty() || !seen.insert(header).second) continue;
      if (!visit(header, Stat(header).value_or(os::FileStamp{}))) return false;
      todo.emplace_back(&header, &IncludesOf(header, syntax));
    }
  }
  return true;
}

// An include that cannot be told sets `unknown` and the walk goes on, so the list still holds the
// headers that could be found.
Dependencies IncludeScanner::DependenciesOf(const std::string& source, std::string_view command,
                                            IncludeSyntax syntax,
                                            const std::vector<IncludeLine>& lines) {
  Dependencies found;
  EachDependency(
      source, command, syntax, lines,
      [&found](const std::string& path, const os::FileStamp& stamp) {
        found.headers.push_back({path, stamp});
        return true;
      },
      [&found] { return found.unknown = true; });
  return found;
}

// Compares in step with the walk, without building a list, and stops at the first difference.
// `headers` must be in the order DependenciesOf gave them. An include that cannot be told counts
// as a difference.
bool IncludeScanner::ReadsTheSameHeaders(const std::string& source, std::string_view command,
                                         IncludeSyntax syntax,
                                         const std::vector<IncludeLine>& lines,
                                         const std::vector<HeaderStamp>& headers) {
  std::size_t next = 0;
  const bool same = EachDependency(
      source, command, syntax, lines,
      [&](const std::string& path, const os::FileStamp& stamp) {
        if (next == headers.size() || headers[next].path != path ||
            headers[next].stamp != stamp) {
          return false;
        }
        ++next;
        return true;
      },
      [] { return false; });
  // A walk that ends early is a difference too: with three headers given and only two met, `next`
  // is 2 and the answer is false.
  return same && next == headers.size();
}

namespace {

// What of the source changes its search besides the command: the
// directory of a Harbour source (searched first), the language of a C one
// (gcc's C_INCLUDE_PATH or CPLUS_INCLUDE_PATH).
std::string_view SearchPart(const std::string& source, IncludeSyntax syntax) {
  if (syntax == IncludeSyntax::kHarbour) return DirectoryPart(source);
  // "a.c" gives "c", while "a.cc" and "a.cpp" give "+".
  const bool c = source.size() >= 2 && source[source.size() - 2] == '.' &&
                 (source.back() == 'c' || source.back() == 'C');
  return c ? "c" : "+";
}

}  // namespace

const IncludeScanner::Search& IncludeScanner::SearchFor(const std::string& source,
                                                        std::string_view command,
                                                        IncludeSyntax syntax) {
  // Steps given the same include options one after another (as the plan
  // shares them) find their search at once.
  const std::string_view part = SearchPart(source, syntax);
  if (last_search_ && syntax == last_search_->syntax && command == last_search_text_ &&
      part == last_search_part_) {
    return *last_search_;
  }
  const Search& search = FindSearch(source, command, syntax);
  last_search_ = &search;
  last_search_text_ = command;
  last_search_part_ = part;
  return search;
}

// Looks in two steps: by the text of the command, then by the directories it leads to. With no
// variables set, "-O2 -Iinc" and "-g -Iinc" are two texts but one search, and so share the names
// and times cached under its number.
const IncludeScanner::Search& IncludeScanner::FindSearch(const std::string& source,
                                                         std::string_view command,
                                                         IncludeSyntax syntax) {
  // Steps of one phase given the same include options in turn with those
  // of another (a Harbour step's and a C step's) find theirs here.
  std::string text_key(1, syntax == IncludeSyntax::kC ? 'c' : 'h');
  text_key += SearchPart(source, syntax);
  // The separator keeps the source's part from running into the command, where two different pairs
  // could give one key.
  text_key += '\1';
  text_key += command;
  if (auto known = search_by_text_.find(text_key); known != search_by_text_.end()) {
    return *known->second;
  }
  std::vector<SearchDirectory> dirs;
  // FindFile relies on the source's directory being first here, even when it is empty.
  if (syntax == IncludeSyntax::kHarbour) dirs.push_back({FileDirectory(source), false});
  bool include_variable = false;
  for (SearchDirectory& dir :
       CommandIncludeDirectories(command, syntax, unix_rules_, &include_variable)) {
    dirs.push_back(std::move(dir));
  }
  if (syntax == IncludeSyntax::kHarbour) {
    if (include_variable) {
      AddHarbourDirectories(dirs, include_variable_, unix_rules_);
    }
    if (!harbour_include_.empty()) dirs.push_back({harbour_include_, false});
  } else {
    // gcc's variables: CPATH after the -I directories, the language's own
    // after the -isystem ones; an empty entry is the current directory.
    auto add_variable = [&](const std::string& value, int rank) {
      // An unset variable must add nothing; without this test the loop would read it as one empty
      // entry and add the current directory.
      if (value.empty()) return;
      const char separator = unix_rules_ ? ':' : ';';
      std::size_t start = 0;
      while (start <= value.size()) {
        std::size_t end = value.find(separator, start);
        if (end == std::string::npos) end = value.size();
        // "a::b" gives a, the current directory and b.
        dirs.push_back({end > start ? value.substr(start, end - start) : ".", false, rank});
        start = end + 1;
      }
    };
    add_variable(cpath_, 1);
    add_variable(SearchPart(source, syntax) == "c" ? c_include_path_ : cplus_include_path_, 2);
    // The sort must be stable, as order within a rank counts. "-isystem s -I a" with CPATH=b is
    // gathered as s, a, b and becomes a, b, s.
    std::stable_sort(dirs.begin(), dirs.end(),
                     [](const SearchDirectory& a, const SearchDirectory& b) { return a.rank < b.rank; });
  }
  std::string key(1, syntax == IncludeSyntax::kC ? 'c' : 'h');
  for (const SearchDirectory& dir : dirs) key += (dir.quoted_only ? "\1q" : "\1") + dir.path;
  auto [it, added] = searches_.try_emplace(key);
  if (added) {
    // The size already includes the new entry, so numbers start at 1 and number n is at n - 1 in
    // searches_by_id_; 0 stays free for "no search". This holds only while searches are never
    // removed.
    it->second = Search{syntax, std::move(dirs), static_cast<int>(searches_.size())};
    searches_by_id_.push_back(&it->second);
  }
  search_by_text_.emplace(std::move(text_key), &it->second);
  return it->second;
}

// The first look at a path is kept, absence included, since the same missing candidates are tried
// again for many names and sources.
const std::optional<os::FileStamp>& IncludeScanner::Stat(const std::string& path) {
  auto [it, added] = stamps_.try_emplace(path);
  if (added) it->second = disk_.Stamp(path);
  return it->second;
}

// Cached per syntax, because one text can give different lines under each. A file that cannot be
// read is kept as one without includes.
const std::vector<IncludeLine>& IncludeScanner::IncludesOf(const std::string& path,
                                                           IncludeSyntax syntax) {
  auto [it, added] = includes_.try_emplace((syntax == IncludeSyntax::kC ? "c\1" : "h\1") + path);
  if (added) {
    if (std::optional<std::vector<IncludeLine>> lines = ReadIncludes(disk_, path, syntax)) {
      it->second = std::move(*lines);
    }
  }
  return it->second;
}

const std::string& IncludeScanner::Resolve(const Search& search, const std::string& includer,
                                           const IncludeLine& line) {
  std::string key = std::to_string(search.id);
  key += '\1';
  // Only a quoted C name depends on the file that includes it, by that file's directory. Leaving
  // the directory out of the other keys lets includers in different directories share one answer.
  if (search.syntax == IncludeSyntax::kC && !line.angle) key += FileDirectory(includer);
  key += line.angle ? "\1<" : "\1\"";
  key += line.name;
  auto [it, added] = resolved_.try_emplace(key);
  // A name found nowhere is kept as an empty path, so the search is not repeated. Callers hold the
  // returned reference while further names are resolved, so the container must keep its entries in
  // place.
  if (added) it->second = FindFile(search, includer, line);
  return it->second;
}

// Tries the candidates in the order of the search and returns the first that exists, or an empty
// string. The order decides which of two headers of the same name is taken, so ProbeDigest has to
// look at the directories in the same order.
std::string IncludeScanner::FindFile(const Search& search, const std::string& includer,
                                     const IncludeLine& line) {
  auto there = [this](const std::string& path) { return Stat(path).has_value(); };
  const std::string& name = line.name;
  if (IsAbsolute(name, unix_rules_)) return there(name) ? name : "";
  std::size_t first = 0;
  if (search.syntax == IncludeSyntax::kHarbour) {
    // The source's directory, first in the list, serves "name" alone; a
    // name with a directory is tried as it is before.
    first = 1;
    if (!line.angle) {
      if (!FileDirectory(name).empty() && there(name)) return name;
      const std::string beside = JoinPath(search.dirs.front().path, name, unix_rules_);
      if (there(beside)) return beside;
    }
  } else if (!line.angle) {
    // C looks beside the file that holds the line, which may be a header in another directory than
    // the source.
    const std::string beside = JoinPath(FileDirectory(includer), name, unix_rules_);
    if (there(beside)) return beside;
  }
  for (std::size_t i = first; i < search.dirs.size(); ++i) {
    const SearchDirectory& dir = search.dirs[i];
    // Directories given with -iquote do not serve <name>.
    if (dir.quoted_only && line.angle) continue;
    std::string candidate = JoinPath(dir.path, name, unix_rules_);
    if (there(candidate)) return candidate;
  }
  return "";
}

namespace {

void FoldIn(std::uint64_t& digest, std::string_view text) {
  for (unsigned char c : text) {
    digest ^= c;
    digest *= 1099511628211ULL;
  }
  // Ends each text, so that "ab" then "c" does not fold to the same value as "a" then "bc".
  digest ^= 0xff;
  digest *= 1099511628211ULL;
}

}  // namespace

// Takes the mutex itself, so it must not be called with it held. The number it returns is what
// ProbeDigest expects; 0 gives a digest of nothing there.
int IncludeScanner::SearchId(const std::string& source, std::string_view command,
                             IncludeSyntax syntax) {
  if (syntax == IncludeSyntax::kNone) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return SearchFor(source, command, syntax).id;
}

// The file was read as <dir>/<name> for some directory of the search (the
// source's first, as "name" is looked for there): for each such reading,
// whether <earlier dir>/<name> is there, for every directory before it. A
// file found outside them all (a system header) may have been found under
// any of its trailing names, after every directory of the search.
std::uint64_t IncludeScanner::ProbeDigest(int search_id, std::string_view source_dir,
                                          const std::string& header) {
  std::uint64_t digest = 14695981039346656037ULL;
  std::lock_guard<std::mutex> lock(mutex_);
  if (search_id <= 0 || static_cast<std::size_t>(search_id) > searches_by_id_.size()) return digest;
  const Search& search = *searches_by_id_[search_id - 1];
  std::vector<std::string_view> dirs;
  dirs.reserve(search.dirs.size() + 1);
  // A Harbour search already begins with its source's directory; a C search does not hold it, so
  // it is put in front here.
  if (search.syntax == IncludeSyntax::kC) dirs.push_back(source_dir);
  for (const SearchDirectory& dir : search.dirs) dirs.push_back(dir.path);
  auto probe = [&](std::string_view dir, std::string_view name) {
    const std::string path = JoinPath(std::string(dir), std::string(name), unix_rules_);
    FoldIn(digest, path);
    // Presence is folded in beside the path: with the directories src, inc1 and inc2, a file read
    // as inc2/a.h probes src/a.h and inc1/a.h, and the digest changes once either of them appears.
    FoldIn(digest, Stat(path) ? "1" : "0");
  };
  bool found_under_one = false;
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    const std::string_view dir = dirs[k];
    std::string_view name;
    if (dir.empty()) {
      if (IsAbsolute(header, unix_rules_)) continue;
      name = header;
    } else {
      if (!StartsWith(header, dir)) continue;
      std::size_t at = dir.size();
      if (!IsSeparator(dir.back(), unix_rules_)) {
        // The directory must end at a separator of the path: "inc" begins "include/a.h" but does
        // not hold it.
        if (at >= header.size() || !IsSeparator(header[at], unix_rules_)) continue;
        ++at;
      }
      name = std::string_view(header).substr(at);
    }
    if (name.empty()) continue;
    found_under_one = true;
    // More than one directory can hold the file: inc/sub/a.h is "sub/a.h" under inc and "a.h"
    // under inc/sub, and each reading is probed.
    for (std::size_t j = 0; j < k; ++j) probe(dirs[j], name);
  }
  if (!found_under_one && IsAbsolute(header, unix_rules_)) {
    // Goes from the last separator back, stopping before position 0: /usr/include/sys/types.h is
    // tried as types.h, sys/types.h and include/sys/types.h.
    for (std::size_t at = header.size(); at-- > 1;) {
      if (!IsSeparator(header[at], unix_rules_)) continue;
      const std::string_view name = std::string_view(header).substr(at + 1);
      for (const std::string_view dir : dirs) probe(dir, name);
    }
  }
  return digest;
}

// Tarjan's strongly connected components, so that headers which include
// each other are each followed once: every header of a cycle gets the
// newest time of the whole cycle and of all it includes.
std::optional<os::TimeMs> IncludeScanner::NewestOf(const Search& search,
                                                   const std::string& header) {
  // The search is part of the key because the same header can lead to other files under other
  // directories.
  const std::string key = std::to_string(search.id) + '\1' + header;
  if (auto known = newest_.find(key); known != newest_.end()) return known->second;
  // The reference is used again after the recursive calls have added visits, so the container must
  // not move its elements.
  Visit& visit = visits_[key];
  visit.index = visit.low = next_index_++;
  visit.on_stack = true;
  const std::optional<os::FileStamp>& stamp = Stat(header);
  if (stamp) visit.newest = stamp->time;
  stack_.push_back(key);
  for (const IncludeLine& line : IncludesOf(header, search.syntax)) {
    if (line.name.empty()) {
      // The header's other includes are still followed, as they may close a cycle whose members
      // need this time too.
      visit.newest = kUnknownTime;
      continue;
    }
    const std::string& child = Resolve(search, header, line);
    if (child.empty()) continue;
    const std::string child_key = std::to_string(search.id) + '\1' + child;
    if (auto known = newest_.find(child_key); known != newest_.end()) {
      visit.newest = std::max(visit.newest, known->second);
      continue;
    }
    auto seen = visits_.find(child_key);
    if (seen == visits_.end()) {
      visit.newest = std::max(visit.newest, NewestOf(search, child));
      // A child that finished its own component has a low above this header's index and changes
      // nothing; one that reached back to a header still on the stack pulls this low down with it.
      visit.low = std::min(visit.low, visits_[child_key].low);
    } else if (seen->second.on_stack) {
      visit.low = std::min(visit.low, seen->second.index);
    }
  }
  // Not the root: the time is only what is known so far, so it goes to the includer but not into
  // newest_. If a.h (time 10) and b.h (time 20) include each other, b.h returns 20 here, and a.h,
  // the root, then stores 20 for both.
  if (visit.low != visit.index) return visit.newest;
  // The root of a component: its members share the newest time among them.
  std::size_t first = stack_.size();
  std::optional<os::TimeMs> newest;
  do {
    --first;
    // The component is what lies on the stack from the root's key to the top. The times are
    // gathered first and stored afterwards, so that every member gets the final one.
    newest = std::max(newest, visits_[stack_[first]].newest);
  } while (stack_[first] != key);
  for (std::size_t i = first; i < stack_.size(); ++i) {
    visits_[stack_[i]].on_stack = false;
    newest_[stack_[i]] = newest;
  }
  stack_.resize(first);
  return newest;
}

}  // namespace tolvex
