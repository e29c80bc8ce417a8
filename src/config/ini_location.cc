/*
 * Works out which tolvex.ini a run reads and which path it writes, which may differ. HostIniPlaces
 * gathers the facts from the system and the environment; LocateIni then needs only those places
 * and file-existence tests.
 */
#include "config/ini_location.h"

#include "os/os.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

std::string UserConfigDirectory(const Platform& platform) {
  if (!platform.lUnix) {
    const std::string appdata = os::GetEnv("APPDATA");
    return IsEmpty(appdata) ? std::string() : DROPSLASH(appdata) + "\\Tolvex\\";
  }
  // The XDG rule: a relative XDG_CONFIG_HOME is to be ignored.
  const std::string xdg = os::GetEnv("XDG_CONFIG_HOME");
  // Dropping the separator first makes /cfg and /cfg/ both give /cfg/tolvex/.
  if (!IsEmpty(xdg) && IsAbsolutePath(xdg, true)) return DROPSLASH(xdg) + "/tolvex/";
  const std::string home = os::GetEnv("HOME");
  return IsEmpty(home) ? std::string() : DROPSLASH(home) + "/.config/tolvex/";
}

IniPlaces HostIniPlaces(const Platform& platform) {
  IniPlaces places;
  places.program_dir = os::ProgramDirectory();
  // An installed program's directory is never its user's, whoever runs it.
  const bool installed = os::FileExists(places.program_dir + kInstalledMark);
  places.program_dir_writable = !installed && os::IsWritableDirectory(places.program_dir);
  if (!places.program_dir_writable) places.user_dir = UserConfigDirectory(platform);
  return places;
}

IniLocation LocateIni(const std::string& name, const IniPlaces& places) {
  const std::string in_program = places.program_dir + name;
  const bool program_has_one = os::FileExists(in_program);
  // Without a user directory the program's path stays the write target even when not writable;
  // WRITEINI then reports the failed write.
  if (places.program_dir_writable || places.user_dir.empty()) {
    return {program_has_one ? in_program : std::string(), in_program};
  }
  const std::string in_user = places.user_dir + name;
  if (os::FileExists(in_user)) return {in_user, in_user};
  // Once a write-back has created the user's file, the next run returns at the test above and no
  // longer reads the program's copy.
  return {program_has_one ? in_program : std::string(), in_user};
}

}  // namespace tolvex
