// The rules that differ between Windows and Unix-like systems, as data.
// The running program uses Host(); tests build the other one to check its
// rules without that system.
#pragma once

#include <string>

namespace tolvex {

struct Platform {
  bool lUnix = false;
  char cSep = '\\';            // path separator
  std::string cLineEnd = "\r\n";
  char cPathListSep = ';';     // separator of the PATH list
  std::string cExeExt = ".exe";

  static Platform Windows();
  static Platform Unix();
  static Platform Host();  // the system this program was built for
};

}  // namespace tolvex
