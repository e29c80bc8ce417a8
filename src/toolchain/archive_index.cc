#include "toolchain/archive_index.h"

#include <set>
#include <utility>

#include "os/os.h"

namespace tolvex {

namespace {

constexpr std::string_view kArMagic = "!<arch>\n";
constexpr std::string_view kThinMagic = "!<thin>\n";
constexpr std::size_t kHeaderSize = 60;
constexpr std::size_t kOmfBlock = 512;
constexpr std::size_t kOmfBuckets = 37;

std::uint64_t BigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// Collects names once each, in the order first met.
class SymbolList {
 public:
  void Add(std::string_view name) {
    if (name.empty() || !seen_.insert(std::string(name)).second) return;
    symbols_.emplace_back(name);
  }
  ArchiveIndex Take(ArchiveFormat format) { return {format, std::move(symbols_)}; }

 private:
  std::set<std::string> seen_;
  std::vector<std::string> symbols_;
};

// `count` NUL-terminated names from `table`; false when it holds fewer.
bool TakeNames(std::string_view table, std::uint64_t count, SymbolList& list) {
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t end = table.find('\0', at);
    if (end == std::string_view::npos) return false;
    list.Add(table.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

// System V / GNU: count, count offsets, the names; all big-endian with
// `width`-byte numbers. Microsoft's first linker member has this layout.
std::optional<ArchiveIndex> ParseSysV(std::string_view data, std::size_t width,
                                      ArchiveFormat format) {
  if (data.size() < width) return std::nullopt;
  const std::uint64_t count = BigEndian(data, 0, width);
  if (count > (data.size() - width) / width) return std::nullopt;
  SymbolList list;
  const std::size_t names = width + static_cast<std::size_t>(count) * width;
  if (!TakeNames(data.substr(names), count, list)) return std::nullopt;
  return list.Take(format);
}

// Microsoft's second linker member: member count and offsets, symbol count
// and 16-bit member indices, the names; little-endian.
std::optional<ArchiveIndex> ParseMicrosoftSecond(std::string_view data) {
  if (data.size() < 4) return std::nullopt;
  const std::uint64_t members = LittleEndian(data, 0, 4);
  if (members > (data.size() - 4) / 4) return std::nullopt;
  std::size_t at = 4 + static_cast<std::size_t>(members) * 4;
  if (data.size() - at < 4) return std::nullopt;
  const std::uint64_t count = LittleEndian(data, at, 4);
  at += 4;
  if (count > (data.size() - at) / 2) return std::nullopt;
  at += static_cast<std::size_t>(count) * 2;
  SymbolList list;
  if (!TakeNames(data.substr(at), count, list)) return std::nullopt;
  return list.Take(ArchiveFormat::kMicrosoft);
}

// BSD: the byte size of the ranlib entries, the entries (string offset,
// member offset), the byte size of the strings, the strings. Numbers are
// in the byte order of the machine that made it: both orders are tried.
std::optional<ArchiveIndex> ParseBsdWith(std::string_view data, std::size_t width,
                                         bool big_endian) {
  auto number = [&](std::size_t at) {
    return big_endian ? BigEndian(data, at, width) : LittleEndian(data, at, width);
  };
  if (data.size() < width) return std::nullopt;
  const std::uint64_t entries_size = number(0);
  const std::size_t entry = 2 * width;
  if (entries_size % entry != 0 || entries_size > data.size() - width) return std::nullopt;
  const std::size_t strings_at = width + static_cast<std::size_t>(entries_size);
  if (data.size() - strings_at < width) return std::nullopt;
  const std::uint64_t strings_size = number(strings_at);
  if (strings_size > data.size() - strings_at - width) return std::nullopt;
  const std::string_view strings =
      data.substr(strings_at + width, static_cast<std::size_t>(strings_size));
  SymbolList list;
  for (std::size_t at = width; at < strings_at; at += entry) {
    const std::uint64_t offset = number(at);
    if (offset >= strings.size()) return std::nullopt;
    const std::size_t end = strings.find('\0', static_cast<std::size_t>(offset));
    if (end == std::string_view::npos) return std::nullopt;
    list.Add(strings.substr(static_cast<std::size_t>(offset),
                            end - static_cast<std::size_t>(offset)));
  }
  return list.Take(ArchiveFormat::kBsd);
}

std::optional<ArchiveIndex> ParseBsd(std::string_view data, std::size_t width) {
  if (auto index = ParseBsdWith(data, width, false)) return index;
  return ParseBsdWith(data, width, true);
}

struct Member {
  std::string name;     // the header's name, trailing blanks removed
  std::uint64_t data;   // where the contents begin
  std::uint64_t size;   // of the contents (a BSD long name excluded)
  std::uint64_t next;   // where the next header begins
};

// The member whose header starts at `at`; nothing when it is cut or its
// header is not one.
std::optional<Member> ReadMember(const ReadBytesAt& read, std::uint64_t at) {
  const std::string header = read(at, kHeaderSize);
  if (header.size() != kHeaderSize || header.compare(58, 2, "`\n") != 0) return std::nullopt;
  std::uint64_t size = 0;
  std::size_t digits = 0;
  for (std::size_t i = 48; i < 58 && header[i] != ' '; ++i, ++digits) {
    if (header[i] < '0' || header[i] > '9') return std::nullopt;
    size = size * 10 + static_cast<std::uint64_t>(header[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  Member member;
  member.name = header.substr(0, 16);
  member.name.erase(member.name.find_last_not_of(' ') + 1);
  member.data = at + kHeaderSize;
  member.size = size;
  member.next = member.data + size + (size & 1);
  // BSD "#1/<n>": the name is the contents' first n bytes.
  if (member.name.rfind("#1/", 0) == 0) {
    std::uint64_t length = 0;
    for (char c : member.name.substr(3)) {
      if (c < '0' || c > '9' || length > kHeaderSize) return std::nullopt;
      length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (length > size) return std::nullopt;
    std::string name = read(member.data, static_cast<std::size_t>(length));
    if (name.size() != length) return std::nullopt;
    member.name = name.substr(0, name.find('\0'));
    member.data += length;
    member.size -= length;
  }
  return member;
}

std::optional<std::string> ReadContents(const ReadBytesAt& read, const Member& member) {
  if (member.size > kMaxArchiveIndexBytes) return std::nullopt;
  std::string data = read(member.data, static_cast<std::size_t>(member.size));
  if (data.size() != member.size) return std::nullopt;
  return data;
}

std::optional<ArchiveIndex> ReadAr(const ReadBytesAt& read) {
  const std::optional<Member> first = ReadMember(read, kArMagic.size());
  if (!first) return std::nullopt;
  const std::string& name = first->name;
  const bool bsd = name == "__.SYMDEF" || name == "__.SYMDEF SORTED";
  const bool bsd64 = name == "__.SYMDEF_64" || name == "__.SYMDEF_64 SORTED";
  if (name != "/" && name != "/SYM64/" && !bsd && !bsd64) return std::nullopt;
  std::optional<std::string> data = ReadContents(read, *first);
  if (!data) return std::nullopt;
  if (bsd || bsd64) return ParseBsd(*data, bsd ? 4 : 8);
  if (name == "/SYM64/") return ParseSysV(*data, 8, ArchiveFormat::kGnu64);
  // A second "/" member is Microsoft's second linker member: read only when
  // the first one cannot be.
  const std::optional<Member> second = ReadMember(read, first->next);
  const bool microsoft = second && second->name == "/";
  if (auto index = ParseSysV(*data, 4, microsoft ? ArchiveFormat::kMicrosoft
                                                 : ArchiveFormat::kGnu)) {
    return index;
  }
  if (!microsoft) return std::nullopt;
  std::optional<std::string> second_data = ReadContents(read, *second);
  if (!second_data) return std::nullopt;
  return ParseMicrosoftSecond(*second_data);
}

// OMF library: the header record (0xF0) gives the dictionary's offset and
// its number of 512-byte blocks; each block has 37 buckets, each the offset
// / 2 of an entry: a length byte, the name, a 16-bit page number. Module
// names end with "!" and are not symbols.
std::optional<ArchiveIndex> ReadOmf(const ReadBytesAt& read) {
  const std::string header = read(0, 10);
  if (header.size() < 10 || static_cast<unsigned char>(header[0]) != 0xF0) return std::nullopt;
  const std::uint64_t offset = LittleEndian(header, 3, 4);
  const std::uint64_t blocks = LittleEndian(header, 7, 2);
  if (blocks == 0 || blocks * kOmfBlock > kMaxArchiveIndexBytes) return std::nullopt;
  const std::string dictionary = read(offset, static_cast<std::size_t>(blocks) * kOmfBlock);
  if (dictionary.size() != blocks * kOmfBlock) return std::nullopt;
  SymbolList list;
  for (std::size_t block = 0; block < dictionary.size(); block += kOmfBlock) {
    const std::string_view bytes = std::string_view(dictionary).substr(block, kOmfBlock);
    for (std::size_t bucket = 0; bucket < kOmfBuckets; ++bucket) {
      const std::size_t at = 2 * static_cast<unsigned char>(bytes[bucket]);
      if (at == 0 || at < kOmfBuckets + 1 || at >= kOmfBlock) continue;
      const std::size_t length = static_cast<unsigned char>(bytes[at]);
      if (at + 1 + length + 2 > kOmfBlock) continue;
      const std::string_view name = bytes.substr(at + 1, length);
      if (!name.empty() && name.back() != '!') list.Add(name);
    }
  }
  return list.Take(ArchiveFormat::kOmf);
}

}  // namespace

std::optional<ArchiveIndex> ReadArchiveIndex(const ReadBytesAt& read) {
  const std::string magic = read(0, kArMagic.size());
  if (magic == kArMagic || magic == kThinMagic) return ReadAr(read);
  return ReadOmf(read);
}

std::optional<ArchiveIndex> ParseArchiveIndex(std::string_view image) {
  return ReadArchiveIndex([image](std::uint64_t offset, std::size_t length) {
    if (offset >= image.size()) return std::string();
    return std::string(image.substr(static_cast<std::size_t>(offset), length));
  });
}

std::optional<ArchiveIndex> ReadArchiveIndexFile(const std::string& path) {
  os::FileReader file(path);
  if (!file.is_open()) return std::nullopt;
  return ReadArchiveIndex([&file](std::uint64_t offset, std::size_t length) {
    return file.ReadAt(offset, length);
  });
}

}  // namespace tolvex
