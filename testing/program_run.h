/* program_run.h: run a built program as a child process and collect what it
 * did, for end-to-end tests.
 *
 * The child gets the test's environment less GSL_RNG_TYPE and GSL_RNG_SEED,
 * plus whatever `env` adds, no standard input (/dev/null), and standard
 * output connected as `sink` says:
 *
 *   capture      a file, read back into `out`;
 *   full_device  /dev/full, where every write fails with ENOSPC;
 *   closed       no descriptor 1 at all;
 *   early_close  a pipe whose reader takes the first line into `out` and
 *                then closes its end, as `| head -1` does;
 *   reader_gone  a pipe whose read end is closed before the child starts,
 *                so that its very first write meets a vanished reader.
 *
 * Standard error is always captured into `err`.  `exit_code` is the exit
 * status when the child exited, else -1; `term_signal` the signal that ended
 * it, else 0.  With `ignore_sigpipe` the child starts with SIGPIPE ignored,
 * so that writes into a closed pipe fail with EPIPE instead of killing it.
 * With `line_buffered` it runs under `stdbuf -oL`, and writes line by line.
 *
 * A child that is still running after 5 seconds is ended by SIGALRM.
 */
#ifndef PROGRAM_RUN_H
#define PROGRAM_RUN_H

#include <string>
#include <utility>
#include <vector>

enum class program_sink { capture, full_device, closed, early_close, reader_gone };

struct program_run_options
{
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  program_sink sink = program_sink::capture;
  bool ignore_sigpipe = false;
  bool line_buffered = false;
};

struct program_result
{
  std::string out;
  std::string err;
  int exit_code = -1;
  int term_signal = 0;
};

program_result program_run(const std::string &path,
                           const program_run_options &options = {});

/* What a program that ends through stdout_close must do when its standard
   output cannot be written, one case per kind of sink: exit 1 with one line
   "PROGRAM: write error: REASON" on standard error, or end quietly when the
   reader has gone (by SIGPIPE, or exit 1 when SIGPIPE is ignored).  With
   line-buffered output the reason is lost by then, and the line has none. */
struct write_failure_case
{
  const char *name;
  program_run_options options;
  int exit_code;
  int term_signal;
  std::string err;
};

std::vector<write_failure_case> write_failure_cases(const std::string &program_name);

/* The lines of `text`, each without its '\n'; a last line without '\n'
   counts too. */
std::vector<std::string> program_lines(const std::string &text);

#endif
