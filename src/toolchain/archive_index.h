// The symbol index of a static library, read without reading the members:
// the ar container's index (System V / GNU "/" and "/SYM64/", BSD
// "__.SYMDEF", Microsoft's first and second linker members) and the
// dictionary of an OMF library (Borland). Hostile or cut files give no
// index, never a crash: every length is checked against what was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex {

enum class ArchiveFormat {
  kGnu,        // "/" member, big-endian 32-bit (System V, GNU, thin archives)
  kGnu64,      // "/SYM64/" member, big-endian 64-bit
  kBsd,        // "__.SYMDEF" (or "__.SYMDEF SORTED", "__.SYMDEF_64")
  kMicrosoft,  // "/" twice: the first linker member, then the second
  kOmf,        // an OMF library's dictionary
};

struct ArchiveIndex {
  ArchiveFormat format = ArchiveFormat::kGnu;
  // The defined symbols as the index lists them, in its order, duplicates
  // dropped ("HB_FUN_HS_CREATE"; "_HB_FUN_HS_CREATE" in Borland's and
  // 32-bit Windows objects).
  std::vector<std::string> symbols;
};

// Reads up to `length` bytes at `offset`; fewer at the end of the file, none
// past it or on an error.
using ReadBytesAt = std::function<std::string(std::uint64_t offset, std::size_t length)>;

// No index is read from a member larger than this.
constexpr std::uint64_t kMaxArchiveIndexBytes = 64u << 20;

// The index of the library that `read` reads, or nothing when it is no
// archive, has no index (an ar archive made with "S"), or its index is cut or
// inconsistent. Reads the header, the index member(s) or the dictionary
// only.
std::optional<ArchiveIndex> ReadArchiveIndex(const ReadBytesAt& read);

// The same for a whole library image held in memory.
std::optional<ArchiveIndex> ParseArchiveIndex(std::string_view image);

// The same for the file `path`, opened in binary mode.
std::optional<ArchiveIndex> ReadArchiveIndexFile(const std::string& path);

}  // namespace tolvex
