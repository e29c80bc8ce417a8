/*
 * Checks the parser of configuration text, the file reader built on it and the ordered map that
 * holds sections and keys. Parsed results are flattened to text by Dump, so a single string
 * comparison covers names, order and values. The map tests then show that lookups are exact until
 * a map is switched, and that each map is switched on its own.
 */
#include "config/ini_reader.h"

#include <gtest/gtest.h>

#include "util/paths.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

// The keys in their order, and whether one is found, as the reader sees them.
template <typename Value>
std::vector<std::string> Keys(const OrderedMap<Value>& map) {
  std::vector<std::string> keys;
  for (const auto& entry : map.Entries()) keys.push_back(entry.first);
  return keys;
}
template <typename Value>
bool Has(const OrderedMap<Value>& map, const std::string& key) {
  // Find gives a null pointer for a missing key, so a key with an empty value still counts as
  // found.
  return map.Find(key) != nullptr;
}

// "[name]" then one "key=value" line per key, every line ended by "\n";
// "none" for no result.
std::string Dump(const std::optional<IniFile>& ini) {
  // Keeps two results apart: "none" when there is nothing to parse, and an empty string when there
  // were lines but no section came of them, as with comments alone.
  if (!ini) return "none";
  std::string out;
  for (const auto& [name, section] : ini->Entries()) {
    out += "[" + name + "]\n";
    for (const auto& [key, value] : section.Entries()) out += key + "=" + value + "\n";
  }
  return out;
}

struct IniCase {
  const char* what;
  std::string text;
  std::string parsed;
};

TEST(IniReader, ParsesLineByLine) {
  // A header must start with "[" after spaces only and end with "]". So "[C] x=1" is a key named
  // "[C] x" in section A, and "[B] ; c", having no "=", is skipped. The header test comes before
  // the split at "=", which makes [a=b] a section. Keys ahead of the first header are dropped. A
  // second [A] replaces the first one's keys but keeps its place before [B].
  const IniCase cases[] = {
      {"nothing", "", "none"},
      {"white space only", " \t\r\n\n ", "none"},
      {"comments only", "; a\n# b\n", ""},
      {"keys before a header", "a=1\n[S]\nb=2\n", "[S]\nb=2\n"},
      {"CR LF", "[S]\r\na=1\r\nb = 2\r\n", "[S]\na=1\nb=2\n"},
      {"CR alone does not split", "[S]\ra=1\r", ""},
      {"spaces around =", "[S]\nlibs = x y  \n", "[S]\nlibs=x y\n"},
      {"tabs are kept at the ends", "[S]\nk\t= v\t\n", "[S]\nk\t=v\t\n"},
      {"leading tab before value trimmed", "[S]\nk=\t v\n", "[S]\nk=v\n"},
      {"indented comment", "[S]\n   ; k=v\n", "[S]\n"},
      {"tab and ; is a key", "[S]\n\t;k=v\n\t;skip\n", "[S]\n\t;k=v\n"},
      {"indented key", "[S]\n \t k=v\n", "[S]\nk=v\n"},
      {"empty value", "[S]\nk=\n", "[S]\nk=\n"},
      {"first = splits", "[S]\nenv_1=PATH=C:\\x\n", "[S]\nenv_1=PATH=C:\\x\n"},
      {"empty key", "[S]\n=v\n", "[S]\n=v\n"},
      {"no = is skipped", "[S]\njust text\nk=v\n", "[S]\nk=v\n"},
      {"header keeps inner spaces", "[ HARBOUR ]\nk=v\n", "[ HARBOUR ]\nk=v\n"},
      {"empty header", "[]\nk=v\n", "[]\nk=v\n"},
      {"indented header", "  [S]  \nk=v", "[S]\nk=v\n"},
      {"tab-indented header is no header", "\t[S]\nk=v\n", ""},
      {"header with comment after", "[A]\n[B] ; c\n[C] x=1\n", "[A]\n[C] x=1\n"},
      {"header holding =", "[a=b]\nk=v\n", "[a=b]\nk=v\n"},
      {"duplicate section", "[A]\na=1\n[B]\nb=1\n[A]\nc=2\n", "[A]\nc=2\n[B]\nb=1\n"},
      {"duplicate key", "[S]\nk=1\nj=2\nk=3\n", "[S]\nk=3\nj=2\n"},
      {"keys differing in case", "[S]\nPath=1\npath=2\n", "[S]\nPath=1\npath=2\n"},
      {"no trailing line end", "[S]\nk=v", "[S]\nk=v\n"},
      {"CR then spaces", "[S]\nk=v \r\n", "[S]\nk=v\n"},
      {"spaces then CR keeps them", "[S]\nk=v\r \n", "[S]\nk=v\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(ParseIni(c.text)), c.parsed) << c.what;
}

TEST(IniReader, ReadsTheFileAndDropsATrailingCtrlZ) {
  testing::TempDir tmp;
  // The last line has no line end, so the Ctrl-Z would otherwise become part of the value of
  // flags.
  tmp.Write("tolvex.ini", "[HARBOUR]\r\npath=C:\\hb\r\nflags=-n\x1A");
  EXPECT_EQ(Dump(INIREAD(tmp.Path("tolvex.ini"))), "[HARBOUR]\npath=C:\\hb\nflags=-n\n");
  EXPECT_EQ(Dump(INIREAD(tmp.Path("missing.ini"))), "none");
  // Notepad starts a file saved as UTF-8 with a byte-order mark.
  tmp.Write("bom.ini", "\xEF\xBB\xBF[HARBOUR]\r\npath=C:\\hb\r\n");
  // With the mark left in, the first line wouldn't start with "[" and path would be lost as a key
  // before any header.
  EXPECT_EQ(Dump(INIREAD(tmp.Path("bom.ini"))), "[HARBOUR]\npath=C:\\hb\n");
  // A directory gives no result, just as a missing file does.
  EXPECT_EQ(Dump(INIREAD(tmp.dir())), "none");
}

TEST(OrderedMap, KeepsFirstPositionAndReplacesInPlace) {
  IniSection map;
  map.Set("b", "1");
  map.Set("a", "2");
  // Setting b again changes its value but not its place ahead of a.
  map.Set("b", "3");
  EXPECT_EQ(Keys(map), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(*map.Find("b"), "3");
  EXPECT_FALSE(map.Empty());
  EXPECT_TRUE(IniSection().Empty());
}

TEST(OrderedMap, CaseInsensitiveSwitchOnlyChangesLookups) {
  IniSection map;
  map.Set("Path", "1");
  map.Set("ID", "2");
  map.Set("id", "3");
  EXPECT_FALSE(Has(map, "path"));
  map.SetCaseInsensitive();
  EXPECT_TRUE(Has(map, "PATH"));
  EXPECT_EQ(*map.Find("pATh"), "1");
  EXPECT_FALSE(Has(map, "Pat"));
  EXPECT_FALSE(Has(map, "Paths"));
  // Both spellings are stored, and the exact one wins: a search that took the first match
  // regardless of case would give "2" here.
  EXPECT_EQ(*map.Find("id"), "3");
  EXPECT_EQ(*map.Find("ID"), "2");
  map.Set("PATH", "4");  // stores exactly: a new key, nothing merged
  EXPECT_EQ(Keys(map), (std::vector<std::string>{"Path", "ID", "id", "PATH"}));
}

TEST(OrderedMap, NestedSectionsSwitchSeparately) {
  std::optional<IniFile> ini = ParseIni("[Harbour]\nPath=x\n");
  ASSERT_TRUE(ini);
  // Switches the lookup of section names only; the section found still compares its keys exactly
  // until it is switched itself.
  ini->SetCaseInsensitive();
  IniSection* section = ini->Find("HARBOUR");
  ASSERT_NE(section, nullptr);
  EXPECT_FALSE(Has(*section, "path"));
  section->SetCaseInsensitive();
  EXPECT_EQ(*section->Find("path"), "x");
}

}  // namespace
}  // namespace tolvex
