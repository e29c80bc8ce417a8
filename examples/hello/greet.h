#ifndef GREET_H
#define GREET_H

/* The greeting for `name`, in a buffer that the next call reuses. */
const char* greeting(const char* name);

#endif
