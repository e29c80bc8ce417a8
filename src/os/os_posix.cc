// Placeholder until the POSIX side is built.
#include "os/os.h"
namespace tolvex::os {
bool FileExists(const std::string&) { return false; }
std::vector<std::string> ListDirectory(const std::string&) { return {}; }
bool IsDirectory(const std::string&) { return false; }
bool MakeDirectories(const std::string&) { return false; }
bool RemoveFile(const std::string&) { return false; }
std::optional<TimeMs> LastWriteTime(const std::string&) { return std::nullopt; }
std::optional<std::string> ReadFile(const std::string&) { return std::nullopt; }
bool WriteFile(const std::string&, std::string_view) { return false; }
bool AddOwnerExecute(const std::string&) { return false; }
std::string CurrentPath() { return "/"; }
std::string ProgramDirectory() { return "/"; }
std::string GetEnv(const std::string&) { return ""; }
bool IsEnvSet(const std::string&) { return false; }
void SetEnv(const std::string&, const std::string&) {}
void UnsetEnv(const std::string&) {}
TimeMs Now() { return 0; }
TimeMs LocalMidnight(TimeMs t) { return t; }
void WriteStdout(std::string_view) {}
void SetStdoutBinary() {}
void PauseOrKey(int) {}
}  // namespace tolvex::os
