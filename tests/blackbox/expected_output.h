// What a user of tolvexc sees on this platform: line ends, the usage text,
// message bytes and the tolvex.ini that loading writes.
#pragma once

#include <string>

namespace tolvex::testing {

#ifdef _WIN32
inline const std::string kLineEnd = "\r\n";
inline const std::string kSep = "\\";
#else
inline const std::string kLineEnd = "\n";
inline const std::string kSep = "/";
#endif

// LF turned into the platform line end.
inline std::string Lines(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += kLineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

// A message: the title and the text, each on a new line.
inline std::string Message(const std::string& title, const std::string& text) {
  return kLineEnd + title + kLineEnd + text;
}

inline std::string WrongOption(const std::string& text) {
  return Message("Wrong command line option", text);
}

inline std::string ReadOptions(const std::string& path) {
  return kLineEnd + "Read options from " + path + kLineEnd;
}

inline std::string UpdateOptions(const std::string& path) {
  return kLineEnd + "Update options in " + path + kLineEnd;
}

inline std::string UsageText() {
  return Lines(
      "Tolvex - Wendix Builder 1.21\n"
      "tolvexc <files>  [options...]\n"
      " -bcc              use the Borland C compiler\n"
      " -mingw            use the Mingw C compiler\n"
      " -msvc             use the MS Visual Studio\n"
      " -comp=<compiler>  use C compiler with specified id\n"
      " -gui=<guilib>     use GUI library with specified id\n"
      " -lib              build a library\n"
      " -clean            erase project obj files\n"
      " -q                shortened output\n"
      " -gt<lib>          use specified GT library\n"
      " -L<path>          an additional path to libraries\n"
      " -mt               build in multithread mode\n"
      " -{<keyword>}      a keyword-condition for a project file\n"
      " -pf<options>, -prgflags=<options>  options for Harbour compiler\n"
      " -cf<options>, -cflags=<options>    options for C compiler\n"
      " -l<libraries>, -libs=<libraries>   a list of additional libraries\n"
      " -sp<path>, -srcpath=<path>         a path to source files\n"
      " -o<name>, -out=<name>              a path and name of output file\n"
      " -creatscr         create build script (bat or sh) only\n"
      " @<file>           include file\n"
      " -i<name>, -ini=<name>              a name of ini file");
}

// What loading knows about the machine.
struct Found {
  std::string harbour;      // Harbour root, "" when not found
  std::string harbour_bin;  // its bin directory
  std::string harbour_inc;  // its include directory
  std::string compilers;    // directory of the default compilers, "" when not found
};

// A directory below the Harbour root; none without a root.
inline std::string UnderRoot(const std::string& root, const std::string& sub) {
  return root.empty() ? std::string() : root + sub;
}

// The tolvex.ini written by a run that found `found` and nothing else.
inline std::string WrittenIni(const Found& found) {
  std::string text =
      "[HARBOUR]\n"
      "harbour_path=" + found.harbour + "\n"
      "harbour_bin_path=" + found.harbour_bin + "\n"
      "harbour_include_path=" + found.harbour_inc + "\n"
      "def_flags=-n -q -w\n";
#ifdef _WIN32
  text +=
      "libs=hbrtl gtgui gtwin hbcpage hblang hbrdd hbmacro hbpp rddntx rddcdx rddfpt hbsix "
      "hbcommon hbct hbcplr hbpcre hbzlib\n";
#else
  text +=
      "libs=hbrtl gttrm hbcpage hblang hbrdd hbmacro hbpp rddntx rddcdx rddfpt hbsix "
      "hbcommon hbct hbcplr\n";
#endif
  text +=
      "\n"
      "[GUILIB]\n"
      "id=wendix\n"
      "path=\n"
      "inc_path=\n"
      "lib_path=\n"
      "libs=wendix wdmarkup wdutil\n"
      "\n";
#ifdef _WIN32
  text +=
      "[C_COMPILER]\n"
      "id=bcc\n"
      "family=bcc\n"
      "bin_path=" + found.compilers + "\n"
      "harbour_lib_path=" + UnderRoot(found.harbour, "\\lib\\win\\bcc") + "\n"
      "def_cflags=-c -d -w -O2\n"
      "def_linkflags=-Gn -aa -Tpe c0w32.obj\n"
      "def_linkflagscons=-Gn -ap c0x32.obj\n"
      "def_libflags=\n"
      "def_syslibs=ws2_32.lib import32.lib iphlpapi.lib\n"
      "def_syslibsmt=cw32mt.lib\n"
      "def_syslibsnomt=cw32.lib\n"
      "\n"
      "[C_COMPILER_2]\n"
      "id=mingw\n"
      "family=mingw\n"
      "bin_path=" + found.compilers + "\n"
      "harbour_lib_path=" + UnderRoot(found.harbour, "\\lib\\win\\mingw") + "\n"
      "def_cflags=-c -Wall\n"
      "def_linkflags=-Wall -mwindows\n"
      "def_linkflagscons=-Wall\n"
      "def_libflags=\n"
      "def_syslibs=-luser32 -lwinspool -lcomctl32 -lcomdlg32 -lgdiplus -lgdi32 -lole32 "
      "-loleaut32 -luuid -lwinmm -lws2_32 -lwsock32 -liphlpapi -lmpr\n"
      "\n";
#else
  text +=
      "[C_COMPILER]\n"
      "id=gcc\n"
      "family=gcc\n"
      "bin_path=" + found.compilers + "\n"
      "harbour_lib_path=" + UnderRoot(found.harbour, "/lib/linux/gcc") + "\n"
      "def_cflags=-c -Wall -Wunused `pkg-config --cflags gtk+-2.0`\n"
      "def_linkflags=`pkg-config --libs gtk+-2.0`\n"
      "def_linkflagscons=\n"
      "def_libflags=\n"
      "def_syslibs=-lm -lz -lpcre -ldl\n"
      "\n";
#endif
  text +=
      "[VIEW]\n"
      "font=\n"
      "progressbar=On\n"
      "extview=\n"
      "\n";
  return Lines(text);
}

// The executables discovery looks for on PATH: the Harbour compiler and
// those of the default compilers.
inline const char* const kFoundTools[] = {
#ifdef _WIN32
    "harbour.exe", "bcc32.exe", "gcc.exe",
#else
    "harbour", "gcc",
#endif
};

}  // namespace tolvex::testing
