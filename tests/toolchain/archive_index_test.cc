/*
 * Checks that the symbol index of a library is read alike from GNU, BSD, Microsoft and OMF images.
 * The helpers here and in archive_images.h build the images in memory around one list of names,
 * kSymbols, and Cases gathers them with the format expected. The tests pass them whole, cut short
 * or damaged to ParseArchiveIndex, through a callback to ReadArchiveIndex, and from the disk to
 * ReadArchiveIndexFile. Damage must give no index, not a partial list of names.
 */
#include "toolchain/archive_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolchain/archive_images.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

using namespace testing::archive_images;

// Builds Microsoft's second linker member, which is little-endian: a count of one member, its
// offset 0x200, the symbol count, then a 2-byte member number for each symbol, and the names.
// Member numbers start at 1, so each symbol points at that single member. With three names, 18
// bytes come before the first name.
std::string MicrosoftSecond(const Names& names) {
  std::string data = LittleEndian(1, 4) + LittleEndian(0x200, 4) + LittleEndian(names.size(), 4);
  for (std::size_t i = 0; i < names.size(); ++i) data += LittleEndian(1, 2);
  return data + NulNames(names);
}

// Builds a BSD index: the size of the entry table, the entries, the size of the strings, the
// strings. Both sizes are in bytes, not counts. An entry pairs a name's offset in the strings with
// its member's offset. For kSymbols the name offsets are 0, 17 and 32, and at width 4 the two
// sizes are 24 and 45.
std::string Bsd(const Names& names, int width, bool big_endian) {
  auto number = [&](std::uint64_t value) {
    return big_endian ? BigEndian(value, width) : LittleEndian(value, width);
  };
  std::string strings = NulNames(names);
  std::string entries;
  std::size_t offset = 0;
  for (const std::string& name : names) {
    entries += number(offset) + number(0x300);
    offset += name.size() + 1;
  }
  return number(entries.size()) + entries + number(strings.size()) + strings;
}

// An OMF library: header record with a one-block dictionary at 0x200 that
// holds `names` in its first buckets, and one module name.
std::string Omf(const Names& names) {
  std::string image(0x200, '\0');
  image[0] = static_cast<char>(0xF0);
  // The length leaves out the three bytes of type and length, so 13 makes a header of 16 bytes,
  // which is also the page size of the library.
  image.replace(1, 2, LittleEndian(13, 2));
  image.replace(3, 4, LittleEndian(0x200, 4));
  image.replace(7, 2, LittleEndian(1, 2));
  std::string block(512, '\0');
  // A block starts with 37 bucket bytes and one byte for its free space, so 38 is the first offset
  // an entry can have.
  std::size_t at = 38;
  Names all = names;
  // A module name ends in "!" and shares the dictionary with the symbols. The tests expect exactly
  // `names` back, so the reader has to leave this one out.
  all.push_back("HSX!");
  for (std::size_t i = 0; i < all.size(); ++i) {
    // A bucket holds half of its entry's offset, which is why entries must start at even offsets.
    // The first is at 38, stored as 19; a 16-letter name takes 19 bytes with its length and page
    // number, so the next would start at 57 and is moved to 58, stored as 29.
    block[i] = static_cast<char>(at / 2);
    block[at] = static_cast<char>(all[i].size());
    block.replace(at + 1, all[i].size(), all[i]);
    block.replace(at + 1 + all[i].size(), 2, LittleEndian(1, 2));
    at += 1 + all[i].size() + 2;
    at += at % 2;
  }
  return image + block;
}

// The literal is split because \x would otherwise take the E as a further hex digit. The contents
// are 17 bytes long, so Member has to pad them.
const std::string kObject = Member("hsx.o/", "\x7f" "ELF object bytes");
const Names kSymbols = {"HB_FUN_HS_CREATE", "HB_FUN_HS_OPEN", "hb_hsxCreate"};

struct Case {
  const char* what;
  std::string image;
  ArchiveFormat format;
};

// The long BSD names stand at the start of the contents, and the number after "#1/" is their
// length. The 20-byte one needs the explicit length, since its last four bytes are NUL. In the
// second Microsoft case the first member claims 1000 symbols and holds none, so the names can come
// only from the second.
std::vector<Case> Cases() {
  return {
      {"GNU", "!<arch>\n" + Member("/", SysVIndex(kSymbols, 4)) + kObject, ArchiveFormat::kGnu},
      {"GNU thin", "!<thin>\n" + Member("/", SysVIndex(kSymbols, 4)), ArchiveFormat::kGnu},
      {"GNU 64", "!<arch>\n" + Member("/SYM64/", SysVIndex(kSymbols, 8)) + kObject,
       ArchiveFormat::kGnu64},
      {"BSD", "!<arch>\n" + Member("__.SYMDEF", Bsd(kSymbols, 4, false)) + kObject,
       ArchiveFormat::kBsd},
      {"BSD sorted big-endian", "!<arch>\n" + Member("__.SYMDEF SORTED", Bsd(kSymbols, 4, true)),
       ArchiveFormat::kBsd},
      {"BSD long name",
       "!<arch>\n" + Member("#1/20", std::string("__.SYMDEF SORTED\0\0\0\0", 20) +
                                         Bsd(kSymbols, 4, false)),
       ArchiveFormat::kBsd},
      {"BSD 64", "!<arch>\n" + Member("#1/12", "__.SYMDEF_64" + Bsd(kSymbols, 8, false)),
       ArchiveFormat::kBsd},
      {"Microsoft",
       "!<arch>\n" + Member("/", SysVIndex(kSymbols, 4)) + Member("/", MicrosoftSecond(kSymbols)) +
           Member("//", "") + kObject,
       ArchiveFormat::kMicrosoft},
      {"Microsoft, first member unreadable",
       "!<arch>\n" + Member("/", BigEndian(1000, 4)) + Member("/", MicrosoftSecond(kSymbols)),
       ArchiveFormat::kMicrosoft},
      {"OMF", Omf(kSymbols), ArchiveFormat::kOmf},
  };
}

TEST(ArchiveIndex, ReadsEveryFormatsIndex) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    std::optional<ArchiveIndex> index = ParseArchiveIndex(c.image);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->format, c.format);
    // The comparison includes the order, so the names must come back as the image lists them.
    EXPECT_EQ(index->symbols, kSymbols);
  }
}

// Each image is cut at every length short of its full one. A cut after the index may leave it
// readable, so having a result is not required, but a result with fewer names fails.
TEST(ArchiveIndex, ACutImageGivesNoIndexOrTheWholeOne) {
  for (const Case& c : Cases()) {
    for (std::size_t length = 0; length < c.image.size(); ++length) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(length) + " bytes");
      std::optional<ArchiveIndex> index = ParseArchiveIndex(c.image.substr(0, length));
      if (index) {
        EXPECT_EQ(index->symbols, kSymbols);
      }
    }
  }
}

// Each row breaks one thing a reader might rely on. The header's end mark is at bytes 58 and 59 of
// the member, and 0xFFFFFFFF symbols are claimed by a member of 4 bytes. The OMF image is 0x400
// bytes long, so cutting it at 0x300 halves its only dictionary block.
TEST(ArchiveIndex, RefusesWhatHoldsNoIndex) {
  const struct {
    const char* what;
    std::string image;
  } rows[] = {
      {"empty", ""},
      {"not an archive", "\x7f" "ELF\2\1\1"},
      {"no index member", "!<arch>\n" + kObject},
      {"bad header end", "!<arch>\n" + Member("/", SysVIndex(kSymbols, 4)).replace(58, 2, "xx")},
      {"size not a number", "!<arch>\n" + Member("/", SysVIndex(kSymbols, 4), "12x")},
      {"size past the end", "!<arch>\n" + Member("/", SysVIndex(kSymbols, 4), "999999")},
      {"size beyond the limit", "!<arch>\n" + Member("/", SysVIndex(kSymbols, 4), "9999999999")},
      {"count larger than the member", "!<arch>\n" + Member("/", BigEndian(0xFFFFFFFF, 4))},
      {"names without their NUL", "!<arch>\n" + Member("/", BigEndian(1, 4) + BigEndian(0, 4) + "X")},
      {"BSD entry outside the strings",
       "!<arch>\n" + Member("__.SYMDEF", LittleEndian(8, 4) + LittleEndian(50, 4) +
                                             LittleEndian(0, 4) + LittleEndian(2, 4) + "A\0")},
      {"BSD long name longer than the member", "!<arch>\n" + Member("#1/40", "__.SYMDEF")},
      {"OMF dictionary past the end", Omf(kSymbols).substr(0, 0x300)},
      {"OMF without blocks", Omf(kSymbols).replace(7, 2, LittleEndian(0, 2))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(ParseArchiveIndex(row.image).has_value());
  }
}

TEST(ArchiveIndex, OmfEntriesOutsideTheirBlockAreSkipped) {
  // The symbol is in bucket 0 and the module name in bucket 1. Overwriting buckets 1 and 2
  // therefore leaves the symbol reachable.
  std::string image = Omf({"_HB_FUN_A"});
  image[0x200 + 1] = static_cast<char>(0xFF);  // entry at 510: its name would cross the end
  image[0x200 + 2] = static_cast<char>(5);     // entry inside the bucket table
  std::optional<ArchiveIndex> index = ParseArchiveIndex(image);
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->symbols, Names({"_HB_FUN_A"}));
}

TEST(ArchiveIndex, ReadsOnlyTheIndexOfAFile) {
  const std::string image =
      "!<arch>\n" + Member("/", SysVIndex(kSymbols, 4)) + Member("big.o/", std::string(100000, 'x'));
  std::size_t bytes_read = 0;
  std::optional<ArchiveIndex> index =
      ReadArchiveIndex([&](std::uint64_t offset, std::size_t length) {
        // substr throws when the offset is past the end, so such a read gives an empty string; a
        // read across the end gives what is left.
        std::string part = offset < image.size() ? image.substr(offset, length) : "";
        bytes_read += part.size();
        return part;
      });
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->symbols, kSymbols);
  // The object alone is 100000 bytes, so a reader that loaded the file whole would fail here.
  EXPECT_LT(bytes_read, 1000u);
}

// A file is read through the system's own reads: an image written to the
// disk gives the same index; no file gives none.
TEST(ArchiveIndex, ReadsAFile) {
  testing::TempDir temp;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    temp.Write("lib.a", c.image);
    std::optional<ArchiveIndex> index = ReadArchiveIndexFile(temp.Path("lib.a"));
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->symbols, kSymbols);
  }
  EXPECT_FALSE(ReadArchiveIndexFile(temp.Path("none.a")).has_value());
  temp.Write("empty.a", "");
  EXPECT_FALSE(ReadArchiveIndexFile(temp.Path("empty.a")).has_value());
}

#ifndef _WIN32
// The system's own ar and C compiler make the archive, when both are there.
TEST(ArchiveIndex, ReadsAnArchiveThatArMade) {
  if (std::system("ar --version >/dev/null 2>&1") != 0 ||
      std::system("cc --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no ar or cc";
  }
  testing::TempDir temp;
  temp.Write("one.c", "void HB_FUN_ONE(void) {}\nint hb_one_data = 1;\n");
  temp.Write("two.c", "void HB_FUN_TWO(void) {}\n");
  const std::string d = temp.dir();
  ASSERT_EQ(std::system(("cd '" + d + "' && cc -c one.c two.c && ar rc libpair.a one.o two.o")
                            .c_str()),
            0);
  std::optional<ArchiveIndex> index = ReadArchiveIndexFile(d + "libpair.a");
  ASSERT_TRUE(index.has_value());
  // The order of the names depends on ar and the compiler, so a sorted copy is compared.
  Names symbols = index->symbols;
  std::sort(symbols.begin(), symbols.end());
  EXPECT_EQ(symbols, Names({"HB_FUN_ONE", "HB_FUN_TWO", "hb_one_data"}));
  // The S tells ar to write no symbol table. The archive is valid but has no index, and the reader
  // must not make one up from the object.
  ASSERT_EQ(std::system(("cd '" + d + "' && ar rcS libbare.a one.o").c_str()), 0);
  EXPECT_FALSE(ReadArchiveIndexFile(d + "libbare.a").has_value());
}
#endif

}  // namespace
}  // namespace tolvex
