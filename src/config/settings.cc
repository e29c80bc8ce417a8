/*
 * Supplies the platform's starting values for Settings, and the help text. The constructor copies
 * the platform, builds aHelp and picks the Harbour library list; the other members start from
 * their declarations in settings.h until the configuration or the command line changes them.
 */
#include "config/settings.h"

namespace tolvex {

const char kUsageTitle[] = "Tolvex - Wendix Builder 1.21";

namespace {

// On Unix the Windows terminal drivers give way to gttrm, and the bundled
// pcre and zlib libraries to the system ones that the "gcc" row links.
const char kWindowsHarbourLibs[] =
    "hbrtl gtgui gtwin hbcpage hblang hbrdd hbmacro hbpp rddntx rddcdx rddfpt "
    "hbsix hbcommon hbct hbcplr hbpcre hbzlib";
// Adjacent literals are joined as they stand, so the space before the closing quote is needed:
// without it hbsix and hbcommon would become hbsixhbcommon.
const char kUnixHarbourLibs[] =
    "hbrtl gttrm hbcpage hblang hbrdd hbmacro hbpp rddntx rddcdx rddfpt hbsix "
    "hbcommon hbct hbcplr";

std::vector<std::string> UsageLines() {
  return {
      "tolvexc <files>  [options...]",
      " -bcc              use the Borland C compiler",
      " -mingw            use the Mingw C compiler",
      " -msvc             use the MS Visual Studio",
      " -comp=<compiler>  use C compiler with specified id",
      " -gui=<guilib>     use GUI library with specified id",
      " -lib              build a library",
      " -clean            erase project obj files",
      " -q                shortened output",
      " -gt<lib>          use specified GT library",
      " -L<path>          an additional path to libraries",
      " -mt               build in multithread mode",
      " -{<keyword>}      a keyword-condition for a project file",
      " -pf<options>, -prgflags=<options>  options for Harbour compiler",
      " -cf<options>, -cflags=<options>    options for C compiler",
      " -l<libraries>, -libs=<libraries>   a list of additional libraries",
      " -sp<path>, -srcpath=<path>         a path to source files",
      " -o<name>, -out=<name>              a path and name of output file",
      " -creatscr         create build script (bat or sh) only",
      " @<file>           include file",
      " -i<name>, -ini=<name>              a name of ini file",
  };
}

}  // namespace

Settings::Settings(const Platform& platform_in)
    : platform(platform_in), aHelp(UsageLines()), cHrbLibs(DefaultHarbourLibs(platform_in)) {}

// The text has static storage, so callers must not free it. cHrbLibs holds its own copy, which a
// non-empty "libs" key replaces whole.
const char* DefaultHarbourLibs(const Platform& platform) {
  return platform.lUnix ? kUnixHarbourLibs : kWindowsHarbourLibs;
}

}  // namespace tolvex
