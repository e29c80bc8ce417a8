/*
 * Checks the choice of the configuration file to read and the one to write, and where a user's own
 * configuration directory lies. Whether the program's directory can be written is passed in as a
 * flag, so no permissions are changed. The platform is passed in too, which lets the Unix and
 * Windows rules both run on one host.
 */
#include "config/ini_location.h"

#include <gtest/gtest.h>

#include "config/scoped_env.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

struct LocateCase {
  const char* name;
  bool program_writable;
  bool user_dir_known;
  // Created before the call; where the file to read depends on what exists, this list decides it.
  std::vector<const char*> files;  // "prog/tolvex.ini", "user/tolvex.ini"
  const char* want_read;           // relative to the temporary directory; "" for none
  const char* want_write;
};

TEST(LocateIni, TheUsersFileServesOnlyWhereTheProgramsDirectoryCannotBeWritten) {
  // Reading and writing can part: with a read-only program directory holding the only file, that
  // file is read but the user's is written. With no user directory known, both fall back to the
  // program's.
  const LocateCase cases[] = {
      {"writable, nothing", true, true, {}, "", "prog/tolvex.ini"},
      {"writable, the user's ignored", true, true, {"user/tolvex.ini"}, "", "prog/tolvex.ini"},
      {"writable, the program's", true, true, {"prog/tolvex.ini", "user/tolvex.ini"},
       "prog/tolvex.ini", "prog/tolvex.ini"},
      {"read-only, nothing", false, true, {}, "", "user/tolvex.ini"},
      {"read-only, the user's", false, true, {"prog/tolvex.ini", "user/tolvex.ini"},
       "user/tolvex.ini", "user/tolvex.ini"},
      {"read-only, only the program's", false, true, {"prog/tolvex.ini"}, "prog/tolvex.ini",
       "user/tolvex.ini"},
      {"read-only, no user directory", false, false, {"prog/tolvex.ini"}, "prog/tolvex.ini",
       "prog/tolvex.ini"},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    // Only prog is made up front, so "read-only, nothing" must name a file to write in a user
    // directory that doesn't exist yet.
    temp.MakeDir("prog");
    for (const char* file : c.files) temp.Write(file, "[VIEW]\nfont=x\n");
    // Both directories are passed with a trailing separator, taken from the end of temp.dir(); an
    // empty string means that no user directory is known.
    IniPlaces places{temp.Path("prog") + temp.dir().back(), c.program_writable,
                     c.user_dir_known ? temp.Path("user") + temp.dir().back() : ""};
    IniLocation at = LocateIni("tolvex.ini", places);
    EXPECT_EQ(at.read, *c.want_read ? temp.Path(c.want_read) : "");
    EXPECT_EQ(at.write, temp.Path(c.want_write));
  }
}

struct UserDirCase {
  ScopedEnv::Values env;
  bool unix_rules;
  const char* want;
};

TEST(UserConfigDirectory, FollowsXdgThenHomeOnUnixAndAppDataOnWindows) {
  // An empty optional removes the variable for the case, whatever the machine running the test has
  // set.
  const std::optional<std::string> unset;
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME, and a trailing slash in either
  // variable isn't doubled.
  const UserDirCase cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/conf/"}, {"HOME", "/home/me"}}, true, "/x/conf/tolvex/"},
      {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/me/"}}, true, "/home/me/.config/tolvex/"},
      {{{"XDG_CONFIG_HOME", unset}, {"HOME", "/home/me"}}, true, "/home/me/.config/tolvex/"},
      {{{"XDG_CONFIG_HOME", unset}, {"HOME", unset}}, true, ""},
      {{{"APPDATA", "C:\\Users\\me\\AppData\\Roaming"}}, false,
       "C:\\Users\\me\\AppData\\Roaming\\Tolvex\\"},
      {{{"APPDATA", unset}}, false, ""},
  };
  for (const UserDirCase& c : cases) {
    ScopedEnv env(c.env);
    EXPECT_EQ(UserConfigDirectory(c.unix_rules ? Platform::Unix() : Platform::Windows()), c.want);
  }
}

}  // namespace
}  // namespace tolvex
