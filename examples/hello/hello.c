/* A small C program that tolvexc builds with the machine's gcc. */
#include <stdio.h>

#include "greet.h"

int main(void) {
  printf("%s\n", greeting("Tolvex"));
  return 0;
}
