// Library images written byte by byte, for the tests of the index reader
// and of what a failed link is explained with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex::testing::archive_images {

using Names = std::vector<std::string>;

inline std::string BigEndian(std::uint64_t value, int width) {
  std::string bytes;
  for (int i = width - 1; i >= 0; --i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

inline std::string LittleEndian(std::uint64_t value, int width) {
  std::string bytes;
  for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

// One ar member: the 60-byte header, the contents, the padding to an even
// offset. `size` overrides the header's size field when given.
inline std::string Member(std::string name, const std::string& contents, std::string size = "") {
  if (size.empty()) size = std::to_string(contents.size());
  name.resize(16, ' ');
  size.resize(10, ' ');
  std::string header = name + std::string(12, ' ') + "0     0     644     " + size + "`\n";
  std::string member = header + contents;
  if (contents.size() % 2 != 0) member += '\n';
  return member;
}

inline std::string NulNames(const Names& names) {
  std::string table;
  for (const std::string& name : names) table += name + '\0';
  return table;
}

// A System V index of `names` with numbers `width` bytes wide, all symbols
// in the member at offset 0x100.
inline std::string SysVIndex(const Names& names, int width) {
  std::string data = BigEndian(names.size(), width);
  for (std::size_t i = 0; i < names.size(); ++i) data += BigEndian(0x100, width);
  return data + NulNames(names);
}

// A GNU archive whose index lists `names`, with one object after it.
inline std::string GnuArchive(const Names& names) {
  return "!<arch>\n" + Member("/", SysVIndex(names, 4)) + Member("x.o/", "\x7f" "ELF");
}

}  // namespace tolvex::testing::archive_images
