// A stand-in compiler launcher, as ccache or distcc are used: it appends
// "launcher" and its arguments as one line to the file named by FAKE_LOG,
// then runs its first argument with the rest and exits with its status.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "log_line.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
  std::string line = "launcher";
  for (int i = 1; i < argc; ++i) line += ' ' + std::string(argv[i]);
  AppendLogLine(std::getenv("FAKE_LOG"), line + '\n');
  if (argc < 2) return 2;
#ifdef _WIN32
  const intptr_t status = _spawnvp(_P_WAIT, argv[1], argv + 1);
#else
  execvp(argv[1], argv + 1);
  const int status = -1;
#endif
  if (status == -1) {
    std::fprintf(stderr, "launcher: cannot run %s\n", argv[1]);
    return 127;
  }
  return static_cast<int>(status);
}
