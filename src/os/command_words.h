// A command line cut into program arguments without a shell: words end at
// blanks, double and single quotes group and are removed, and a back-quoted
// part stands for the words that another command prints.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex {

// One stretch of a word: literal text, or a back-quoted command whose
// standard output takes its place (split into words unless quoted).
struct WordPiece {
  enum Kind { kText, kCommand, kQuotedCommand };
  Kind kind = kText;
  std::string text;
};

// A quoted empty text ("" or '') is a text piece of its own, so that the
// word stays as an empty argument.
struct CommandWord {
  std::vector<WordPiece> pieces;
};

// Cuts the line into words. An unclosed quote or back quote runs to the end.
std::vector<CommandWord> ParseCommandWords(std::string_view line);

// True when the line holds a quote or back quote. Without one its words are
// the runs of other than blanks, as PlainCommandWords gives them: what
// ParseCommandWords and ExpandCommandWords make of it, without their cost
// (a link's thousands of objects).
bool HasQuotes(std::string_view line);
std::vector<std::string_view> PlainCommandWords(std::string_view line);

// Runs one back-quoted command and gives back its standard output.
using SubstituteFn = std::function<std::string(const std::string& command)>;

// The arguments of the line: back-quoted parts replaced by what `substitute`
// gives back (trailing line ends dropped; split at blanks, tabs and line
// ends outside double quotes, the outer pieces joined to the text around).
std::vector<std::string> ExpandCommandWords(const std::vector<CommandWord>& words,
                                            const SubstituteFn& substitute);

// The text as one word that ParseCommandWords gives back unchanged: as it
// is when it holds no blank, quote or back quote, else (or when empty) in
// single quotes, a single quote inside written as '"'"'. A POSIX shell
// reads it the same.
std::string QuoteWord(std::string_view text);

// The text as one word of a Windows command line, read back unchanged by
// CreateProcess and by the tools' own argument parsing: as it is without a
// blank, else in double quotes, backslashes doubled where they come before
// a quote (the closing one included) and a quote inside written as \".
// `always`: in double quotes even without a blank.
std::string QuoteWindowsWord(std::string_view text, bool always = false);

// The arguments a Windows program's C runtime reads from its command line:
// words end at blanks outside double quotes; 2n backslashes before a quote
// give n and the quote groups, 2n+1 give n and a literal quote; other
// backslashes are literal. The inverse of QuoteWindowsWord.
std::vector<std::string> SplitWindowsCommandLine(std::string_view line);

}  // namespace tolvex
