#include "engine/command_log.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace tolvex {

const char kCommandLogName[] = ".tolvex_log";

namespace {

constexpr std::string_view kFirstLine = "# tolvex command log 1";

// Tabs, line ends and backslashes are written as \t, \n, \r and \\, so that
// an entry stays one line of fields between tabs: the target, the command
// and, when known, the source's time and include lines. A target alone
// takes its entry away.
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

std::optional<os::TimeMs> ParseTime(std::string_view text) {
  os::TimeMs time = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), time);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return time;
}

// An entry's fields after the target and the command: the source's time,
// then each include line as '"' or '<' and the name.
bool ParseIncludes(const std::vector<std::string_view>& fields, CommandLog::Entry& entry) {
  if (fields.size() < 3) return true;
  std::optional<os::TimeMs> time = ParseTime(fields[2]);
  if (!time) return false;
  for (std::size_t i = 3; i < fields.size(); ++i) {
    const std::string_view field = fields[i];
    if (field.size() < 2 || (field[0] != '"' && field[0] != '<')) return false;
    std::optional<std::string> name = Unescape(field.substr(1));
    if (!name) return false;
    entry.includes.push_back({std::move(*name), field[0] == '<'});
  }
  entry.source_time = time;
  return true;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

}  // namespace

void CommandLog::Parse(std::string_view text) {
  entries_.clear();
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos || text.substr(0, first_end) != kFirstLine) return;
  // A last line without its line end may have been cut short: left out.
  std::size_t start = first_end + 1;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
       start = end + 1) {
    const std::vector<std::string_view> fields = Fields(text.substr(start, end - start));
    std::optional<std::string> target = Unescape(fields[0]);
    if (!target || target->empty()) continue;
    Entry entry;
    std::optional<std::string> command;
    if (fields.size() > 1) command = Unescape(fields[1]);
    if (command && ParseIncludes(fields, entry)) {
      entry.command = std::move(*command);
      entries_[std::move(*target)] = std::move(entry);
    } else {
      entries_.erase(*target);
    }
  }
}

std::string CommandLog::Serialize() const {
  std::vector<const std::pair<const std::string, Entry>*> sorted;
  sorted.reserve(entries_.size());
  for (const auto& entry : entries_) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  std::string text(kFirstLine);
  text += '\n';
  for (const auto* item : sorted) {
    const Entry& entry = item->second;
    text += Escape(item->first);
    text += '\t';
    text += Escape(entry.command);
    if (entry.source_time) {
      text += '\t';
      text += std::to_string(*entry.source_time);
      for (const IncludeLine& include : entry.includes) {
        text += include.angle ? "\t<" : "\t\"";
        text += Escape(include.name);
      }
    }
    text += '\n';
  }
  return text;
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
  auto found = entries_.find(target);
  if (found != entries_.end() && found->second == entry) return;
  entries_[target] = std::move(entry);
  changed_ = true;
}

void CommandLog::Forget(const std::string& target) {
  if (entries_.erase(target)) changed_ = true;
}

}  // namespace tolvex
