// Where a run reads its tolvex.ini and where it writes it back.
#pragma once

#include <string>

#include "os/platform.h"

namespace tolvex {

struct IniLocation {
  std::string read;   // the file read; "" when there is none
  std::string write;  // cIniPath: where a write-back goes
};

// The places a relative name not found in the current directory is looked
// for. `user_dir` is used only when `program_dir` cannot be written: an
// installed program's directory is not its user's.
struct IniPlaces {
  std::string program_dir;  // each with its trailing separator
  bool program_dir_writable = true;
  std::string user_dir;  // "" when the environment names none
};

// The user's own directory for tolvex.ini, with a trailing separator:
// $XDG_CONFIG_HOME/tolvex/ (an absolute one), else $HOME/.config/tolvex/;
// on Windows %APPDATA%\Tolvex\. "" when the variables name none.
std::string UserConfigDirectory(const Platform& platform);

// Below the program's directory: the file that `cmake --install` and the
// packages put beside the manual, which tells an installed program from
// one run from its build directory or a copy. An installed one keeps its
// tolvex.ini per user always, even where it could write its directory (as
// root can /usr/bin), so that it writes nothing beside itself.
inline constexpr char kInstalledMark[] = "../share/tolvex/installed";

// The places of this run, as the system gives them.
IniPlaces HostIniPlaces(const Platform& platform);

// The program's directory, where it can be written. Else the user's file,
// or, while the user has none, the program directory's one, read there and
// written back to the user's.
IniLocation LocateIni(const std::string& name, const IniPlaces& places);

}  // namespace tolvex
