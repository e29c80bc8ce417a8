#include "engine/command_log.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "util/strings.h"

namespace tolvex {

const char kCommandLogName[] = ".tolvex_log";

namespace {

constexpr std::string_view kFirstLine = "# tolvex command log 2";

// Tabs, line ends and backslashes are written as \t, \n, \r and \\, so that
// an entry stays one line of fields between tabs: the target, the command,
// the environment's digest in hex, the target's stamp, the source's stamp
// ("-" when unknown), then "!" when the headers are the compiler's own list
// (with the digest of where the include lines found their files, in hex),
// its include lines ('"' or '<' and the name, "?" for a line that names no
// file) and the headers read ('@', the stamp, ':' and the path). A stamp is "time:size". A target alone takes its entry
// away.
std::string Escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\t': escaped += "\\t"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::optional<std::string> Unescape(std::string_view text) {
  // Most fields hold no escape at all: one copy, not a byte at a time.
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      plain += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': plain += '\\'; break;
      case 't': plain += '\t'; break;
      case 'n': plain += '\n'; break;
      case 'r': plain += '\r'; break;
      default: return std::nullopt;
    }
  }
  return plain;
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base = 10) {
  Number number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return number;
}

// A digest as EntryLine writes it: 1 to 16 hex digits, in one pass.
std::optional<std::uint64_t> ParseDigest(std::string_view text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    unsigned digit = static_cast<unsigned char>(c) - '0';
    if (digit > 9) {
      digit = (static_cast<unsigned char>(c) | 0x20) - 'a';
      if (digit > 5) return std::nullopt;
      digit += 10;
    }
    value = (value << 4) | digit;
  }
  return value;
}

std::string StampText(const os::FileStamp& stamp) {
  return std::to_string(stamp.time) + ':' + std::to_string(stamp.size);
}

// The digits from `at` on, at most `most` of them, into `value`; false when
// there are none.
bool TakeDigits(std::string_view text, std::size_t& at, std::size_t most, std::uint64_t& value) {
  const std::size_t start = at;
  value = 0;
  while (at < text.size() && at - start < most && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
  }
  return at > start;
}

// "time:size" at the start of the text; `rest` gets what follows.
std::optional<os::FileStamp> ParseStamp(std::string_view text, std::string_view* rest = nullptr) {
  // Five stamps a line, nearly all plain digits: read in one pass (too few
  // digits to overflow), anything else below.
  std::size_t at = 0;
  std::uint64_t plain_time = 0, plain_size = 0;
  if (TakeDigits(text, at, 18, plain_time) && at < text.size() && text[at] == ':' &&
      TakeDigits(text, ++at, 19, plain_size)) {
    const os::FileStamp stamp{static_cast<os::TimeMs>(plain_time), plain_size};
    if (!rest && at == text.size()) return stamp;
    if (rest && at < text.size() && text[at] == ':') {
      *rest = text.substr(at + 1);
      return stamp;
    }
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::size_t size_end = text.size();
  if (rest) {
    size_end = text.find(':', colon + 1);
    if (size_end == std::string_view::npos) return std::nullopt;
    *rest = text.substr(size_end + 1);
  }
  std::optional<os::TimeMs> time = ParseNumber<os::TimeMs>(text.substr(0, colon));
  std::optional<std::uint64_t> size =
      ParseNumber<std::uint64_t>(text.substr(colon + 1, size_end - colon - 1));
  if (!time || !size) return std::nullopt;
  return os::FileStamp{*time, *size};
}

bool ParseInput(std::string_view field, CommandLog::Entry& entry) {
  if (field.empty()) return false;
  if (field[0] == '!') {
    entry.listed = true;
    if (field.size() > 1) {
      entry.resolved = ParseDigest(field.substr(1));
      if (!entry.resolved) return false;
    }
    return true;
  }
  if (field == "?") {
    entry.includes.push_back({"", false});
    return true;
  }
  if (field.size() < 2) return false;
  if (field[0] == '@') {
    std::string_view path;
    std::optional<os::FileStamp> stamp = ParseStamp(field.substr(1), &path);
    std::optional<std::string> plain = Unescape(path);
    if (!stamp || !plain || plain->empty()) return false;
    entry.headers.push_back({std::move(*plain), *stamp});
    return true;
  }
  if (field[0] != '"' && field[0] != '<') return false;
  std::optional<std::string> name = Unescape(field.substr(1));
  if (!name) return false;
  entry.includes.push_back({std::move(*name), field[0] == '<'});
  return true;
}

// An entry's fields after the target.
std::optional<CommandLog::Entry> ParseEntry(const std::vector<std::string_view>& fields) {
  if (fields.size() < 5) return std::nullopt;
  CommandLog::Entry entry;
  std::optional<std::string> command = Unescape(fields[1]);
  std::optional<std::uint64_t> environment = ParseDigest(fields[2]);
  std::optional<os::FileStamp> target = ParseStamp(fields[3]);
  if (!command || !environment || !target) return std::nullopt;
  entry.command = std::move(*command);
  entry.environment = *environment;
  entry.target = *target;
  if (fields[4] != "-") {
    entry.source = ParseStamp(fields[4]);
    if (!entry.source) return std::nullopt;
  }
  // At most one input per field: one allocation, not one per doubling.
  if (fields.size() > 5 && StartsWith(fields[5], "!")) entry.headers.reserve(fields.size() - 6);
  for (std::size_t i = 5; i < fields.size(); ++i) {
    if (!ParseInput(fields[i], entry)) return std::nullopt;
  }
  return entry;
}

// The line's fields into `fields`, whose room is kept from line to line.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
}

}  // namespace

bool CommandLog::Parse(std::string_view text) {
  entries_.clear();
  lines_read_ = 0;
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos || text.substr(0, first_end) != kFirstLine) return false;
  // A last line without its line end may have been cut short: left out.
  std::size_t start = first_end + 1;
  entries_.reserve(static_cast<std::size_t>(
      std::count(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), '\n')));
  std::vector<std::string_view> fields;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
       start = end + 1) {
    SplitFields(text.substr(start, end - start), fields);
    std::optional<std::string> target = Unescape(fields[0]);
    if (!target || target->empty()) continue;
    ++lines_read_;
    if (std::optional<Entry> entry = ParseEntry(fields)) {
      entries_.insert_or_assign(std::move(*target), std::move(*entry));
    } else {
      entries_.erase(*target);
    }
  }
  return true;
}

std::string CommandLog::Serialize() const {
  std::vector<const std::pair<const std::string, Entry>*> sorted;
  sorted.reserve(entries_.size());
  for (const auto& entry : entries_) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  std::string text(kFirstLine);
  text += '\n';
  for (const auto* item : sorted) text += EntryLine(item->first, item->second);
  return text;
}

std::string CommandLog::EntryLine(const std::string& target, const Entry& entry) {
  char environment[17];
  auto end = std::to_chars(environment, environment + 16, entry.environment, 16).ptr;
  std::string line = Escape(target);
  line += '\t';
  line += Escape(entry.command);
  line += '\t';
  line.append(environment, end);
  line += '\t';
  line += StampText(entry.target);
  line += '\t';
  line += entry.source ? StampText(*entry.source) : "-";
  if (entry.listed) {
    line += "\t!";
    if (entry.resolved) {
      char digest[17];
      line.append(digest, std::to_chars(digest, digest + 16, *entry.resolved, 16).ptr);
    }
  }
  for (const IncludeLine& include : entry.includes) {
    if (include.name.empty()) {
      line += "\t?";
      continue;
    }
    line += include.angle ? "\t<" : "\t\"";
    line += Escape(include.name);
  }
  for (const HeaderStamp& header : entry.headers) {
    line += "\t@";
    line += StampText(header.stamp);
    line += ':';
    line += Escape(header.path);
  }
  line += '\n';
  return line;
}

// It starts with a line end of its own, so that it stays a line of its own
// after a last line that was cut short.
std::string CommandLog::ForgetLine(const std::string& target) {
  return "\n" + Escape(target) + "\n";
}

const CommandLog::Entry* CommandLog::Find(const std::string& target) const {
  auto found = entries_.find(target);
  return found == entries_.end() ? nullptr : &found->second;
}

void CommandLog::Record(const std::string& target, Entry entry) {
  entries_[target] = std::move(entry);
}

void CommandLog::Forget(const std::string& target) { entries_.erase(target); }

// FNV-1a.
std::uint64_t EnvironmentDigest(std::string_view text) {
  std::uint64_t digest = 14695981039346656037ULL;
  for (unsigned char c : text) {
    digest ^= c;
    digest *= 1099511628211ULL;
  }
  return digest;
}

}  // namespace tolvex
