/* A stand-in C compiler, librarian and linker for the benchmarks: it only
 * creates the file named by "-o<file>", "-o <file>" or, after "rc", the
 * archive name. With TRIVIAL_CC_SPEW=<bytes> a compile ("-c") first
 * writes that many bytes to standard output: lines of "x", or the lines of
 * TRIVIAL_CC_SPEW_LINE when that is set. With "-MF <file>" it writes a gcc
 * depfile there: the output, the source and the files its
 * `#include "name"` lines name in the "-I<dir>" directories; the same,
 * added to the file, where SUNPRO_DEPENDENCIES or DEPENDENCIES_OUTPUT names
 * one (as gcc does). With
 * TRIVIAL_CC_SLOW_ON=<name> a command whose last argument is that name
 * first sleeps TRIVIAL_CC_SLOW_MS milliseconds. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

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

static const char *output_of(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) return argv[i + 1];
    if (strncmp(argv[i], "-o", 2) == 0 && argv[i][2]) return argv[i] + 2;
  }
  return "";
}

static int exists(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f) fclose(f);
  return f != NULL;
}

static void depfile(const char *path, const char *mode, int argc, char **argv) {
  const char *source = argv[argc - 1];
  FILE *out = fopen(path, mode);
  FILE *in = fopen(source, "rb");
  char line[1024], name[1024], candidate[2048];
  if (!out) return;
  fprintf(out, "%s: %s", output_of(argc, argv), source);
  while (in && fgets(line, sizeof line, in)) {
    if (sscanf(line, "#include \"%1000[^\"]\"", name) != 1) continue;
    for (int i = 1; i < argc; ++i) {
      if (strncmp(argv[i], "-I", 2) != 0 || !argv[i][2]) continue;
      snprintf(candidate, sizeof candidate, "%s/%s", argv[i] + 2, name);
      if (exists(candidate)) {
        fprintf(out, " %s", candidate);
        break;
      }
    }
  }
  fprintf(out, "\n");
  if (in) fclose(in);
  fclose(out);
}

static void slow(int argc, char **argv) {
  const char *name = getenv("TRIVIAL_CC_SLOW_ON");
  const char *ms = getenv("TRIVIAL_CC_SLOW_MS");
  if (!name || !ms || argc < 2 || strcmp(argv[argc - 1], name) != 0) return;
  struct timespec wait = {atol(ms) / 1000, (atol(ms) % 1000) * 1000000L};
  nanosleep(&wait, NULL);
}

int main(int argc, char **argv) {
  slow(argc, argv);
  for (int i = 1; i + 1 < argc; ++i) {
    if (strcmp(argv[i], "-MF") == 0) depfile(argv[i + 1], "wb", argc, argv);
  }
  const char *env_list = getenv("SUNPRO_DEPENDENCIES");
  if (!env_list || !*env_list) env_list = getenv("DEPENDENCIES_OUTPUT");
  int compiles = 0;
  for (int i = 1; i < argc; ++i) compiles |= strcmp(argv[i], "-c") == 0;
  if (env_list && *env_list && compiles) {
    char path[4096];
    snprintf(path, sizeof path, "%s", env_list);
    path[strcspn(path, " ")] = '\0';
    depfile(path, "ab", argc, argv);
  }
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
    else if (strcmp(argv[i], "-MF") == 0) ++i;
  }
  return 0;
}
