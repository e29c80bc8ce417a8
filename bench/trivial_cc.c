/* A stand-in C compiler, librarian and linker for the benchmarks: it only
 * creates the file named by "-o<file>", "-o <file>" or, after "rc", the
 * archive name. With TRIVIAL_CC_SPEW=<bytes> a compile ("-c") first
 * writes that many bytes to standard output: lines of "x", or the lines of
 * TRIVIAL_CC_SPEW_LINE when that is set. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void touch(const char *path) {
  FILE *f = fopen(path, "wb");
  if (f) fclose(f);
}

static void spew(long long bytes) {
  static char line[4096];
  static char buffer[1 << 20];
  const char *text = getenv("TRIVIAL_CC_SPEW_LINE");
  size_t size = sizeof line;
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  memset(line, 'x', sizeof line);
  line[sizeof line - 1] = '\n';
  if (text && strlen(text) + 1 < sizeof line) {
    size = strlen(text) + 1;
    memcpy(line, text, size - 1);
    line[size - 1] = '\n';
  }
  while (bytes > 0) {
    size_t n = bytes < (long long)size ? (size_t)bytes : size;
    fwrite(line, 1, n, stdout);
    bytes -= (long long)n;
  }
}

int main(int argc, char **argv) {
  const char *bytes = getenv("TRIVIAL_CC_SPEW");
  for (int i = 1; bytes && i < argc; ++i) {
    if (strcmp(argv[i], "-c") == 0) {
      spew(atoll(bytes));
      break;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) touch(argv[++i]);
    else if (strncmp(argv[i], "-o", 2) == 0 && argv[i][2]) touch(argv[i] + 2);
    else if (strcmp(argv[i], "rc") == 0 && i + 1 < argc) touch(argv[++i]);
  }
  return 0;
}
