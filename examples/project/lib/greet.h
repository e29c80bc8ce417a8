#ifndef GREET_H
#define GREET_H

/* A greeting for `name`, valid until the next call. */
const char *greet(const char *name);

#endif
