/*
 * Formats the greeting in static storage; longer text ends after 127 characters.
 */
#include "greet.h"

#include <stdio.h>

const char *greet(const char *name) {
  static char text[128];
  snprintf(text, sizeof text, "Hello, %s, from the greet library", name);
  return text;
}
