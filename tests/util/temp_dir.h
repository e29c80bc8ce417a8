// A fresh temporary directory for one test, removed with everything in it;
// and a guard that makes it the current directory for a while.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace tolvex::testing {

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    auto base = std::filesystem::temp_directory_path();
    do {
      path_ = base / ("tolvex-unit-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with a trailing separator.
  std::string dir() const { return (path_ / "").string(); }
  std::string Path(const std::string& relative) const {
    return (path_ / std::filesystem::path(relative).make_preferred()).string();
  }
  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path file = path_ / std::filesystem::path(relative).make_preferred();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  void MakeDir(const std::string& relative) const {
    std::filesystem::create_directories(path_ / relative);
  }

 private:
  std::filesystem::path path_;
};

class ChangeDir {
 public:
  explicit ChangeDir(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ChangeDir() { std::filesystem::current_path(saved_); }
  ChangeDir(const ChangeDir&) = delete;
  ChangeDir& operator=(const ChangeDir&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace tolvex::testing
