#include "stdout_close.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int
stdout_close(const char *program)
{
  /* An earlier flush may have failed already; its errno is long gone, and
     the C library has discarded the data it could not write.  So the reason
     is known only when fclose fails too. */
  const bool earlier_failure = std::ferror(stdout) != 0;
  errno = 0;
  const bool close_failure = std::fclose(stdout) != 0;
  const int reason = close_failure ? errno : 0;

  if (!earlier_failure && !close_failure)
    return 0;
  if (reason == EPIPE)
    return 1;
  if (reason != 0)
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(reason));
  else
    std::fprintf(stderr, "%s: write error\n", program);
  return 1;
}
