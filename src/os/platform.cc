/*
 * Builds the Windows and Unix rule sets; Host() picks one at compile time.
 */
#include "os/platform.h"

namespace tolvex {

// The struct's member defaults already hold the Windows values.
Platform Platform::Windows() { return Platform{}; }

Platform Platform::Unix() {
  Platform unix;
  unix.lUnix = true;
  unix.cSep = '/';
  unix.cLineEnd = "\n";
  unix.cPathListSep = ':';
  unix.cExeExt = "";
  return unix;
}

Platform Platform::Host() {
#ifdef _WIN32
  return Windows();
#else
  return Unix();
#endif
}

}  // namespace tolvex
