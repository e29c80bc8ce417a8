/*
 * Prints one library greeting, with the build kind chosen by DEBUG.
 */
#include <stdio.h>

#include "greet.h"

int main(void) {
#ifdef DEBUG
  const char *build = "debug build";
#else
  const char *build = "release build";
#endif
  printf("%s (%s)\n", greet("world"), build);
  return 0;
}
