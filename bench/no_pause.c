/* Preloaded into tolvexc by the benchmarks to take the progress pauses out
 * of a second measurement: every sleep returns at once. The difference
 * between the two runs is what the pauses cost, wake-up latency included. */
#include <time.h>

int nanosleep(const struct timespec *request, struct timespec *remaining) {
  (void)request;
  (void)remaining;
  return 0;
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec *request,
                    struct timespec *remaining) {
  (void)clock;
  (void)flags;
  (void)request;
  (void)remaining;
  return 0;
}
