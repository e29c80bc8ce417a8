// File-name rules and the file-system rules every room relies on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex {

struct Platform;

// Everything up to and including the last "\", "/" or ":"; "" without one.
std::string FileDirectory(std::string_view name);
// The same part of `name`, without a copy.
std::string_view DirectoryPart(std::string_view name);
// The rest after the directory part.
std::string FileNameExt(std::string_view name);
// From the last "." of the name with extension, unless that dot comes first.
std::string FileExtension(std::string_view name);
// Lower(FileExtension(name)) == ext, without a copy.
bool ExtensionIs(std::string_view name, std::string_view ext);
// The extension of the name, as FileExtension gives it, without a copy.
std::string_view ExtensionPart(std::string_view name);
// The name with extension without its extension.
std::string FileName(std::string_view name);
// Directory, name and the new extension (a "." put before it when missing).
std::string ReplaceExtension(std::string_view name, std::string_view ext);
// True when the name with extension holds a "." anywhere.
bool HasExtension(std::string_view name);
// True when the text from the last "." of the name with extension, in lower
// case, is ".wdprj" (so ".wdprj" itself is a project file name).
bool IsProjectFileName(std::string_view name);

// True when the name does not depend on the current directory: "/..." on
// Unix; "C:\...", "C:/...", "\\server\..." or "\..." on Windows.
bool IsAbsolutePath(std::string_view name, bool unix_rules);

// Larger than any project, response or configuration file that a person
// writes: such a file is refused rather than read into memory.
constexpr std::uint64_t kMaxListFileSize = std::uint64_t{256} << 20;
inline constexpr char kTooLargeTitle[] = "File too large (over 256 MiB)";
bool IsTooLargeToRead(const std::string& path);

// The current directory with a trailing separator.
std::string CURRPATH();
// Reads a response file (join: line ends become spaces) or an include file;
// nullopt when it is not found, or (`too_large` then set) is too large.
std::optional<std::string> ADDFROMFILE(std::string_view name, bool join,
                                       bool* too_large = nullptr);

// Whole-file read: "" when unreadable; a leading UTF-8 byte-order mark
// (editors write one) and one trailing Ctrl-Z dropped.
std::string ReadWholeFile(const std::string& path);
// Puts the bytes in place of the file as one step (os::ReplaceFileContent); false
// when they could not be written, the old file then being as it was.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace tolvex
