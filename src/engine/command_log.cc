#include "engine/command_log.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tolvex {

const char kCommandLogName[] = ".tolvex_log";

namespace {

constexpr std::string_view kFirstLine = "# tolvex command log 1";

// Tabs, line ends and backslashes are written as \t, \n, \r and \\, so that
// an entry stays one line: the target, a tab and the command; a target alone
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

}  // namespace

void CommandLog::Parse(std::string_view text) {
  commands_.clear();
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos || text.substr(0, first_end) != kFirstLine) return;
  // A last line without its line end may have been cut short: left out.
  std::size_t start = first_end + 1;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
       start = end + 1) {
    const std::string_view line = text.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    std::optional<std::string> target = Unescape(line.substr(0, tab));
    if (!target || target->empty()) continue;
    if (tab == std::string_view::npos) {
      commands_.erase(*target);
      continue;
    }
    std::optional<std::string> command = Unescape(line.substr(tab + 1));
    if (command) {
      commands_[std::move(*target)] = std::move(*command);
    } else {
      commands_.erase(*target);
    }
  }
}

std::string CommandLog::Serialize() const {
  std::vector<const std::pair<const std::string, std::string>*> sorted;
  sorted.reserve(commands_.size());
  for (const auto& entry : commands_) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  std::string text(kFirstLine);
  text += '\n';
  for (const auto* entry : sorted) {
    text += Escape(entry->first);
    text += '\t';
    text += Escape(entry->second);
    text += '\n';
  }
  return text;
}

// It starts with a line end of its own, so that it stays a line of its own
// after a last line that was cut short.
std::string CommandLog::ForgetLine(const std::string& target) {
  return "\n" + Escape(target) + "\n";
}

const std::string* CommandLog::Find(const std::string& target) const {
  auto found = commands_.find(target);
  return found == commands_.end() ? nullptr : &found->second;
}

void CommandLog::Record(const std::string& target, const std::string& command) {
  auto found = commands_.find(target);
  if (found != commands_.end() && found->second == command) return;
  commands_[target] = command;
  changed_ = true;
}

void CommandLog::Forget(const std::string& target) {
  if (commands_.erase(target)) changed_ = true;
}

}  // namespace tolvex
