/*
 * Formats the greeting into a static buffer, cut at 127 characters.
 */
#include "greet.h"

#include <stdio.h>

const char* greeting(const char* name) {
  static char text[128];
  snprintf(text, sizeof text, "Hello from %s!", name);
  return text;
}
