#include "process/script.h"

#include <algorithm>
#include <vector>

#include "os/command_words.h"
#include "os/os.h"
#include "process/messages.h"
#include "process/run_state.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// A single-quoted shell word; a quote inside is closed, escaped, reopened.
std::string ShellQuoted(std::string_view value) {
  return "'" + ReplaceAll(value, "'", "'\\''") + "'";
}

// The same for a word of a command: a quote inside as '"'"', as the command
// word cutter writes it.
std::string ShellQuotedWord(std::string_view value) {
  return "'" + ReplaceAll(value, "'", "'\"'\"'") + "'";
}

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The length of the variable reference `open` NAME `close` at the start of
// the text (NAME a letter or "_", then letters, digits, "_"); 0 for none.
std::size_t ReferenceLength(std::string_view text, std::string_view open, char close) {
  if (!StartsWith(text, open) || text.size() <= open.size() || !IsNameStart(text[open.size()])) {
    return 0;
  }
  std::size_t end = open.size() + 1;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  return end < text.size() && text[end] == close ? end + 1 : 0;
}

// The text cut into variable references `open` NAME `close` and the
// literal stretches between them, in order. Only a reference to one of the
// `variables` counts: any other is literal text, part of the name.
struct WordPart {
  std::string_view text;
  bool reference;
};
std::vector<WordPart> WordParts(std::string_view text, std::string_view open, char close,
                                const std::vector<std::string>& variables) {
  auto known = [&](std::string_view reference) {
    std::string_view name = reference.substr(open.size(), reference.size() - open.size() - 1);
    return std::find(variables.begin(), variables.end(), name) != variables.end();
  };
  std::vector<WordPart> parts;
  std::size_t literal = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = ReferenceLength(text.substr(i), open, close);
    if (length == 0 || !known(text.substr(i, length))) {
      ++i;
      continue;
    }
    if (i > literal) parts.push_back({text.substr(literal, i - literal), false});
    parts.push_back({text.substr(i, length), true});
    i += length;
    literal = i;
  }
  if (literal < text.size()) parts.push_back({text.substr(literal), false});
  return parts;
}

bool IsShellSafe(std::string_view literal) {
  return std::all_of(literal.begin(), literal.end(), [](char c) {
    return IsNameChar(c) || std::string_view("./,:+=@%-").find(c) != std::string_view::npos;
  });
}

// A word of a POSIX shell script: as it is when every stretch outside its
// references is safe; else each unsafe stretch in single quotes and each
// reference to a variable of the script in double quotes.
std::string ShellWord(std::string_view text, const std::vector<std::string>& variables) {
  if (text.empty()) return "''";
  const std::vector<WordPart> parts = WordParts(text, "${", '}', variables);
  if (std::all_of(parts.begin(), parts.end(),
                  [](const WordPart& part) { return part.reference || IsShellSafe(part.text); })) {
    return std::string(text);
  }
  std::string word;
  for (const WordPart& part : parts) {
    if (part.reference) {
      word += "\"" + std::string(part.text) + "\"";
    } else {
      word += IsShellSafe(part.text) ? std::string(part.text) : ShellQuotedWord(part.text);
    }
  }
  return word;
}

bool IsBatchSpecial(char c) {
  return std::string_view(" \t&|<>^()").find(c) != std::string_view::npos;
}

// A word of a batch file: what cmd.exe reads as the name it was given.
std::string BatchWord(std::string_view text, const std::vector<std::string>& variables) {
  const std::vector<WordPart> parts = WordParts(text, "%", '%', variables);
  if (std::all_of(parts.begin(), parts.end(), [](const WordPart& part) {
        return part.reference || std::none_of(part.text.begin(), part.text.end(), [](char c) {
                 return c == '%' || IsBatchSpecial(c);
               });
      })) {
    return std::string(text);
  }
  std::string word;
  bool quote = false;
  for (const WordPart& part : parts) {
    if (part.reference) {
      word.append(part.text);
      continue;
    }
    for (char c : part.text) {
      if (c == '%') {
        word += "%%";
        quote = true;
      } else {
        if (IsBatchSpecial(c)) quote = true;
        word.push_back(c);
      }
    }
  }
  // Quoted as a Windows command word, so that a trailing backslash stays.
  return quote ? QuoteWindowsWord(word, /*always=*/true) : word;
}

}  // namespace

std::string ScriptFileName(const Platform& platform) {
  return platform.lUnix ? "_wdprj.sh" : "_wdprj.bat";
}

void CREATESCR(RunState& run, std::string_view line) {
  if (IsEmpty(line)) return;
  std::string& cScript = run.script_text();
  cScript.append(line);
  cScript += run.platform().cLineEnd;
}

bool WriteScriptFile(RunState& run) {
  const std::string file = ScriptFileName(run.platform());
  // The script is all that this mode makes: a failed write is an error. A
  // link of that name is replaced, so the file it points to stays as it is.
  if (!os::ReplaceFileContent(file, run.script_text())) {
    MSGSTOP(run, "Error. Can't create " + file);
    return false;
  }
  if (run.platform().lUnix) os::AddOwnerExecute(file);
  return true;
}

std::string ScriptSetLine(const Platform& platform, std::string_view name,
                          std::string_view value) {
  if (platform.lUnix) return "export " + std::string(name) + "=" + ShellQuoted(value);
  return "set " + std::string(name) + "=" + std::string(value);
}

void ScriptSetVariable(RunState& run, std::string_view name, std::string_view value,
                       bool named) {
  if (named) run.script_variables().emplace_back(name);
  CREATESCR(run, ScriptSetLine(run.platform(), name, value));
}

std::string ScriptWord(const Platform& platform, std::string_view text,
                       const std::vector<std::string>& variables) {
  return platform.lUnix ? ShellWord(text, variables) : BatchWord(text, variables);
}

std::string ScriptMakeDirectoryLine(const Platform& platform, std::string_view word) {
  if (platform.lUnix) return "mkdir -p " + std::string(word);
  return "if not exist " + std::string(word) + " mkdir " + std::string(word);
}

std::string ScriptRemoveFileLine(const Platform& platform, std::string_view word) {
  if (platform.lUnix) return "rm -f " + std::string(word);
  return "if exist " + std::string(word) + " del " + std::string(word);
}

std::string ScriptVariableReference(const Platform& platform, std::string_view name) {
  if (!platform.lUnix) return "%" + std::string(name) + "%";
  return name.empty() ? "$" : "${" + std::string(name) + "}";
}

}  // namespace tolvex
