/*
 * Turns a command line into arguments in two stages: parsing cuts it into words made of literal
 * and back-quoted pieces, then expansion passes the back-quoted ones to a callback and joins the
 * results, so one word may give no argument, one or several. The Windows quoting and splitting
 * functions stand apart from these stages and follow their own rules, in which a backslash is
 * special only in a run before a double quote.
 */
#include "os/command_words.h"

#include <algorithm>

namespace tolvex {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads from `pos` up to the closing `quote` (or the end) and moves past it.
std::string_view TakeUntil(std::string_view line, std::size_t& pos, char quote) {
  std::size_t end = line.find(quote, pos);
  // Without a closing quote `end` is npos, which substr takes as the rest of the line; pos must
  // then stop at the size, as npos + 1 would wrap to 0.
  std::string_view part = line.substr(pos, end == std::string_view::npos ? end : end - pos);
  pos = end == std::string_view::npos ? line.size() : end + 1;
  return part;
}

void AddText(CommandWord& word, std::string_view text) {
  if (!word.pieces.empty() && word.pieces.back().kind == WordPiece::kText) {
    word.pieces.back().text.append(text);
  } else {
    word.pieces.push_back({WordPiece::kText, std::string(text)});
  }
}

// Inside double quotes: text, and back-quoted commands that are not split.
void AddDoubleQuoted(CommandWord& word, std::string_view part) {
  // This empty piece is what keeps "" as an argument: with nothing between the quotes the loop
  // below never runs, and a word without pieces expands to nothing.
  AddText(word, "");
  std::size_t pos = 0;
  while (pos < part.size()) {
    if (part[pos] == '`') {
      ++pos;
      word.pieces.push_back({WordPiece::kQuotedCommand, std::string(TakeUntil(part, pos, '`'))});
    } else {
      std::size_t tick = part.find('`', pos);
      if (tick == std::string_view::npos) tick = part.size();
      AddText(word, part.substr(pos, tick - pos));
      pos = tick;
    }
  }
}

std::string DropTrailingLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Collects the arguments of one word; a break ends the argument being built.
class ArgumentBuilder {
 public:
  explicit ArgumentBuilder(std::vector<std::string>& out) : out_(out) {}
  void Add(std::string_view text) {
    current_.append(text);
    live_ = true;
  }
  void Break() {
    // live_ tells an empty argument from none: Add("") sets it, while several blanks in a row push
    // nothing more.
    if (live_) out_.push_back(current_);
    current_.clear();
    live_ = false;
  }
  void AddSplit(std::string_view text) {
    // No break is made at either end, so the outer parts join their neighbours: x`cmd`y with the
    // output "a b" gives xa and by.
    for (char c : text) {
      if (IsBlank(c)) {
        Break();
      } else {
        current_.push_back(c);
        live_ = true;
      }
    }
  }

 private:
  std::vector<std::string>& out_;
  std::string current_;
  bool live_ = false;
};

}  // namespace

bool HasQuotes(std::string_view line) {
  return std::any_of(line.begin(), line.end(),
                     [](char c) { return c == '"' || c == '\'' || c == '`'; });
}

std::vector<std::string_view> PlainCommandWords(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < line.size();) {
    if (IsBlank(line[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    // The words are views into the caller's text and must not outlive it.
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::vector<CommandWord> ParseCommandWords(std::string_view line) {
  std::vector<CommandWord> words;
  std::size_t pos = 0;
  while (true) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size()) return words;
    CommandWord word;
    // Only a blank outside quotes ends the word, so parts that touch stay together: a"b c"d
    // becomes one text piece, ab cd.
    while (pos < line.size() && !IsBlank(line[pos])) {
      char c = line[pos++];
      if (c == '"') {
        AddDoubleQuoted(word, TakeUntil(line, pos, '"'));
      } else if (c == '\'') {
        AddText(word, TakeUntil(line, pos, '\''));
      } else if (c == '`') {
        word.pieces.push_back({WordPiece::kCommand, std::string(TakeUntil(line, pos, '`'))});
      } else {
        // The plain characters up to the next blank or quote, at once.
        const std::size_t start = pos - 1;
        while (pos < line.size() && !IsBlank(line[pos]) && line[pos] != '"' && line[pos] != '\'' &&
               line[pos] != '`') {
          ++pos;
        }
        AddText(word, line.substr(start, pos - start));
      }
    }
    words.push_back(std::move(word));
  }
}

std::vector<std::string> ExpandCommandWords(const std::vector<CommandWord>& words,
                                            const SubstituteFn& substitute) {
  std::vector<std::string> arguments;
  for (const CommandWord& word : words) {
    ArgumentBuilder builder(arguments);
    for (const WordPiece& piece : word.pieces) {
      switch (piece.kind) {
        case WordPiece::kText:
          builder.Add(piece.text);
          break;
        case WordPiece::kQuotedCommand:
          // Blanks and line ends inside the output stay in the one argument, which exists even
          // when the command prints nothing.
          builder.Add(DropTrailingLineEnds(substitute(piece.text)));
          break;
        case WordPiece::kCommand:
          builder.AddSplit(DropTrailingLineEnds(substitute(piece.text)));
          break;
      }
    }
    // Ends the word's last argument. A word made only of an unquoted command with no output has
    // nothing live here and gives no argument.
    builder.Break();
  }
  return arguments;
}

std::string QuoteWindowsWord(std::string_view text, bool always) {
  if (!always && text.find_first_of(" \t") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  // Backslashes are held back until the next character shows whether they precede a quote: one
  // before a quote is written as 2 * 1 + 1 = 3, one before a letter stays one.
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote is escaped.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

std::vector<std::string> SplitWindowsCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  auto blank = [&line](std::size_t at) { return line[at] == ' ' || line[at] == '\t'; };
  while (true) {
    while (i < line.size() && blank(i)) ++i;
    if (i == line.size()) return words;
    std::string word;
    bool quoted = false;
    for (; i < line.size() && (quoted || !blank(i)); ++i) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word.push_back('"');
        } else {
          quoted = !quoted;
        }
        // The loop's own ++i steps past the quote just handled.
        continue;
      }
      word.append(backslashes, '\\');
      // The backslashes may have run up to the end of the line or to a blank that ends the word;
      // leaving before ++i keeps i within the line's size.
      if (i == line.size() || (!quoted && blank(i))) break;
      word.push_back(line[i]);
    }
    words.push_back(std::move(word));
  }
}

std::string QuoteWord(std::string_view text) {
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return IsBlank(c) || c == '\'' || c == '"' || c == '`';
  });
  // none_of is also true for an empty text, so that is tested apart; written bare, the argument
  // would vanish.
  if (!text.empty() && plain) return std::string(text);
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the single quotes, writes the quote inside double quotes and opens them again: it's
      // becomes 'it'"'"'s'.
      quoted += "'\"'\"'";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

}  // namespace tolvex
