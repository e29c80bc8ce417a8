#include "engine/response_file.h"

#include "config/context.h"
#include "engine/planner.h"
#include "os/command_words.h"
#include "util/paths.h"

namespace tolvex {

namespace {

// A name as GNU tools read a response file: a backslash, quote or blank is
// taken as itself when a backslash stands before it.
std::string GnuWord(const std::string& name) {
  std::string word;
  for (char c : name) {
    if (c == '\\' || c == '"' || c == '\'' || c == ' ' || c == '\t') word.push_back('\\');
    word.push_back(c);
  }
  return word;
}

// The names, each made a word by `word`, with `before` each and `between`
// and a line end after each but the last.
template <typename Word>
std::string Lines(const Planner& run, Word word, const std::string& before,
                  const std::string& between) {
  const std::string& line_end = run.ctx.platform().cLineEnd;
  std::string text;
  for (std::size_t i = 0; i < run.objects.size(); ++i) {
    if (i > 0) text.append(between).append(line_end);
    text.append(before).append(word(run.objects[i]));
  }
  return text + line_end;
}

std::string WindowsWord(const std::string& name) { return QuoteWindowsWord(name); }

}  // namespace

std::optional<std::string> ResponseFileText(const Planner& run, bool library) {
  if (run.IsFamily("gcc") || run.IsFamily("mingw")) return Lines(run, GnuWord, "", "");
  if (run.IsFamily("msvc")) return Lines(run, WindowsWord, "", "");
  if (run.IsFamily("bcc")) {
    return library ? Lines(run, WindowsWord, "+", " &") : Lines(run, WindowsWord, "", " +");
  }
  return std::nullopt;
}

std::string ResponseFileName(const Planner& run, const std::string& out) {
  return run.obj_dir() + FileName(out) + "_objs.rsp";
}

}  // namespace tolvex
