#include "toolchain/link_report.h"

#include <algorithm>
#include <optional>

#include "util/strings.h"

namespace tolvex {

namespace {

// Blanks and tabs off both ends, as a view of the same text.
std::string_view TrimView(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool SameNoCase(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The opening quotes a linker puts around a symbol, and the closing ones.
constexpr std::string_view kOpenQuotes[] = {"`", "'", "\"", "\xE2\x80\x98"};
constexpr std::string_view kCloseQuotes[] = {"'", "\"", "`", "\xE2\x80\x99"};

// The symbol at the start of `text`: quoted, or up to a blank.
std::string_view SymbolAt(std::string_view text) {
  for (std::string_view open : kOpenQuotes) {
    if (!StartsWith(text, open)) continue;
    text.remove_prefix(open.size());
    std::size_t end = text.size();
    for (std::string_view close : kCloseQuotes) end = std::min(end, text.find(close));
    return text.substr(0, end);
  }
  return text.substr(0, text.find_first_of(" \t,;"));
}

// The symbol after `marker` in `line`, when the marker is there.
std::optional<std::string_view> SymbolAfter(std::string_view line, std::string_view marker) {
  const std::size_t at = line.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  return SymbolAt(line.substr(at + marker.size()));
}

// A GNU linker's name before its message: ld, ld.bfd, ld.gold, ld.exe,
// x86_64-w64-mingw32-ld, ...; collect2 too.
bool IsLinkerName(std::string_view path) {
  std::string name = Lower(FileNameOf(path));
  for (std::string_view tail : {".exe", ".bfd", ".gold"}) {
    if (EndsWith(name, tail)) name.resize(name.size() - tail.size());
  }
  return name == "ld" || EndsWith(name, "-ld") || name == "collect2";
}

// `line` without a leading "<linker>: "; `had` tells whether there was one.
std::string_view StripLinkerName(std::string_view line, bool& had) {
  const std::size_t colon = line.find(": ");
  had = colon != std::string_view::npos && IsLinkerName(line.substr(0, colon));
  if (had) line.remove_prefix(colon + 2);
  for (std::string_view level : {"error: ", "warning: "}) {
    if (StartsWith(line, level)) line.remove_prefix(level.size());
  }
  return line;
}

// The object of a GNU location: "obj/main.o" for "obj/main.o:main.c:(.data+0x30)"
// and "main.o:(.data.rel+0x30)"; "/x/libhbrtl.a(console.o)" for
// "/x/libhbrtl.a(console.o):(.text+0x1)"; a drive letter's colon is kept.
std::string ObjectOfLocation(std::string_view location) {
  location = TrimView(location);
  if (EndsWith(location, ")")) {
    const std::size_t section = location.rfind(":(");
    if (section != std::string_view::npos) location = location.substr(0, section);
  }
  std::size_t from = 0;
  if (location.size() > 2 && location[1] == ':' && (location[2] == '/' || location[2] == '\\')) {
    from = 2;
  }
  return std::string(location.substr(0, location.find(':', from)));
}

// An object file or a library member: "main.o", "MAIN.OBJ", "libx.a(y.o)".
bool NamesObject(std::string_view name) {
  const std::string lower = Lower(name);
  if (EndsWith(lower, ")")) return lower.find('(') != std::string::npos;
  return EndsWith(lower, ".o") || EndsWith(lower, ".obj");
}

class ReportBuilder {
 public:
  void Missing(std::string_view symbol, std::string module) {
    Add(report_.missing, symbol, std::move(module), false);
  }
  // `first` is the module of the first definition.
  void Doubled(std::string_view symbol, std::string first, std::string second) {
    Add(report_.doubled, symbol, std::move(first), true);
    Add(report_.doubled, symbol, std::move(second), false);
  }
  // An older GNU ld says where the first definition was on a line of its
  // own, after the "multiple definition" line.
  void FirstDefinitionOfLast(std::string module) {
    if (last_doubled_.empty()) return;
    Add(report_.doubled, last_doubled_, std::move(module), true);
  }
  LinkReport Take() { return std::move(report_); }

 private:
  void Add(std::vector<LinkFunction>& list, std::string_view symbol, std::string module,
           bool front) {
    std::optional<std::string> name = HarbourFunctionOf(symbol);
    if (!name) return;
    if (&list == &report_.doubled) last_doubled_ = std::string(symbol);
    auto it = std::find_if(list.begin(), list.end(),
                           [&name](const LinkFunction& f) { return f.name == *name; });
    if (it == list.end()) it = list.insert(list.end(), LinkFunction{*name, {}});
    if (module.empty()) return;
    std::vector<std::string>& modules = it->modules;
    if (std::find(modules.begin(), modules.end(), module) != modules.end()) return;
    modules.insert(front ? modules.begin() : modules.end(), std::move(module));
  }

  LinkReport report_;
  std::string last_doubled_;
};

// Microsoft's link: "<module> : error LNKnnnn: <message>". The codes are
// the same in every language; so the symbol is the message's first Harbour
// function, and the other module of LNK2005 its word that names an object.
bool ParseMicrosoft(std::string_view line, ReportBuilder& report) {
  const std::size_t code = line.find(" LNK");
  if (code == std::string_view::npos || line.size() < code + 9 || line[code + 8] != ':') {
    return false;
  }
  const std::string_view number = line.substr(code + 4, 4);
  if (number != "2001" && number != "2019" && number != "2005" && number != "4006") return false;
  const std::size_t sep = line.rfind(" : ", code);
  const std::string module(TrimView(sep == std::string_view::npos ? "" : line.substr(0, sep)));
  std::string_view symbol;
  std::string other;
  std::string_view rest = line.substr(code + 9);
  while (!(rest = TrimView(rest)).empty()) {
    const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    while (!word.empty() && std::string_view("\"'.,;").find(word.back()) != std::string_view::npos) {
      word.remove_suffix(1);
    }
    while (!word.empty() && (word.front() == '"' || word.front() == '\'')) word.remove_prefix(1);
    if (symbol.empty()) {
      if (HarbourFunctionOf(word)) symbol = word;
    } else if (other.empty()) {
      std::string lower = Lower(word);
      if (!lower.empty() && lower.back() == ')') lower.pop_back();
      if (EndsWith(lower, ".obj") || EndsWith(lower, ".o")) other = std::string(word);
    }
  }
  if (symbol.empty()) return true;
  if (number == "2001" || number == "2019") {
    report.Missing(symbol, module);
  } else {
    report.Doubled(symbol, other, module);
  }
  return true;
}

// Borland's ilink32 / tlink32.
bool ParseBorland(std::string_view line, ReportBuilder& report) {
  if (auto symbol = SymbolAfter(line, "Unresolved external ")) {
    std::string_view from;
    const std::size_t at = line.find(" referenced from ");
    if (at != std::string_view::npos) from = TrimView(line.substr(at + 17));
    if (StartsWith(from, "module ")) from.remove_prefix(7);
    report.Missing(*symbol, std::string(from));
    return true;
  }
  if (auto symbol = SymbolAfter(line, "Public symbol ")) {
    const std::size_t at = line.find(" defined in both module ");
    if (at == std::string_view::npos) return true;
    const std::string_view both = line.substr(at + 24);
    const std::size_t and_at = both.find(" and ");
    if (and_at == std::string_view::npos) return true;
    report.Doubled(*symbol, std::string(TrimView(both.substr(0, and_at))),
                   std::string(TrimView(both.substr(and_at + 5))));
    return true;
  }
  return false;
}

// lld (and mold): "error: undefined symbol: X" or "error: duplicate symbol:
// X", then ">>> " lines that name the places.
class LldState {
 public:
  bool Parse(std::string_view line, ReportBuilder& report) {
    if (auto symbol = SymbolAfter(line, "undefined symbol: ")) {
      Start(*symbol, false);
      return true;
    }
    if (auto symbol = SymbolAfter(line, "duplicate symbol: ")) {
      Start(*symbol, true);
      return true;
    }
    if (!StartsWith(line, ">>> ")) {
      symbol_.clear();
      return false;
    }
    if (symbol_.empty()) return true;
    std::string_view place = TrimView(line.substr(4));
    for (std::string_view head : {"referenced by ", "defined at "}) {
      if (!StartsWith(place, head)) continue;
      place.remove_prefix(head.size());
      // "referenced by main.o:(.text+0x1)" names the object at once; a
      // source name waits for the object on the next line.
      if (place.find(":(") == std::string_view::npos) return true;
    }
    const std::string object = ObjectOfLocation(place);
    if (duplicate_) {
      if (first_.empty()) {
        first_ = object;
      } else {
        report.Doubled(symbol_, first_, object);
      }
    } else {
      report.Missing(symbol_, object);
    }
    return true;
  }

 private:
  void Start(std::string_view symbol, bool duplicate) {
    symbol_ = std::string(symbol);
    duplicate_ = duplicate;
    first_.clear();
  }

  std::string symbol_;
  bool duplicate_ = false;
  std::string first_;
};

// GNU ld (bfd, gold): "<linker>: <object>: in function `F':" says which
// object the following lines without the linker's name are about.
class GnuState {
 public:
  void Parse(std::string_view raw, ReportBuilder& report) {
    bool prefixed = false;
    const std::string_view line = StripLinkerName(raw, prefixed);
    if (prefixed) context_.clear();
    for (std::string_view marker : {": in function ", ": In function "}) {
      const std::size_t at = line.find(marker);
      if (at != std::string_view::npos && EndsWith(line, ":")) {
        context_ = ObjectOfLocation(line.substr(0, at));
        return;
      }
    }
    // A location that starts with a source name ("b.c:(.text+0x36)",
    // "/w/c.prg:6") is about the object of the line before.
    auto object_of = [&](std::string_view location) {
      std::string object = ObjectOfLocation(location);
      return NamesObject(object) || context_.empty() ? object : context_;
    };
    for (std::string_view marker : {"undefined reference to "}) {
      const std::size_t at = line.find(marker);
      if (at == std::string_view::npos) continue;
      report.Missing(SymbolAt(line.substr(at + marker.size())), object_of(line.substr(0, at)));
      return;
    }
    constexpr std::string_view kMultiple = "multiple definition of ";
    const std::size_t at = line.find(kMultiple);
    if (at != std::string_view::npos) {
      const std::string_view after = line.substr(at + kMultiple.size());
      const std::string_view symbol = SymbolAt(after);
      std::string first;
      const std::size_t semicolon = after.find("; ");
      const std::size_t here = after.find(": first defined here");
      if (semicolon != std::string_view::npos && here != std::string_view::npos &&
          here > semicolon) {
        first = ObjectOfLocation(after.substr(semicolon + 2, here - semicolon - 2));
      }
      report.Doubled(symbol, first, object_of(line.substr(0, at)));
      return;
    }
    for (std::string_view marker : {": first defined here", ": previous definition here"}) {
      const std::size_t here = line.find(marker);
      if (here != std::string_view::npos) {
        report.FirstDefinitionOfLast(ObjectOfLocation(line.substr(0, here)));
        return;
      }
    }
  }

 private:
  std::string context_;
};

}  // namespace

std::optional<std::string> HarbourFunctionOf(std::string_view symbol) {
  constexpr std::string_view kPrefix = "HB_FUN_";
  if (StartsWith(symbol, "_") && StartsWith(symbol.substr(1), kPrefix)) symbol.remove_prefix(1);
  if (!StartsWith(symbol, kPrefix) || symbol.size() == kPrefix.size()) return std::nullopt;
  return std::string(symbol.substr(kPrefix.size()));
}

LinkReport ParseLinkerOutput(std::string_view output) {
  ReportBuilder report;
  LldState lld;
  GnuState gnu;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (EndsWith(line, "\r")) line.remove_suffix(1);
    if (lld.Parse(line, report) || ParseMicrosoft(line, report) || ParseBorland(line, report)) {
      continue;
    }
    gnu.Parse(line, report);
  }
  return report.Take();
}

std::string SourceOfModule(std::string_view module, std::span<const std::string> sources) {
  const std::string_view name = FileNameOf(module);
  const std::string_view stem = name.substr(0, name.rfind('.'));
  const std::string* found = nullptr;
  for (const std::string& source : sources) {
    const std::string_view file = FileNameOf(source);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || !SameNoCase(file.substr(0, dot), stem)) continue;
    const bool prg = SameNoCase(file.substr(dot), ".prg");
    if (found == nullptr || prg) found = &source;
    if (prg) break;
  }
  return found != nullptr ? *found : std::string(name);
}

}  // namespace tolvex
