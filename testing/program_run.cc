/*
 * Runs a program in a forked child and gathers what it printed and how it ended. The parent
 * prepares the descriptors before the fork, the child wires them to 0, 1 and 2 and execs, and the
 * parent waits before it reads the captured files back. Files rather than pipes hold the captured
 * output, so a child that writes a lot cannot block on a full pipe while the parent waits. The
 * remaining functions split output into lines and tabulate the expected results of failed writes.
 */
#include "program_run.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned TIME_LIMIT_SECONDS = 5;

int
temp_file()
{
  char name[] = "/tmp/program_run.XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0)
    throw std::runtime_error("mkstemp failed");
  // The open descriptor keeps the nameless file alive; its space is freed with the last close,
  // even if the test dies early.
  unlink(name);
  return fd;
}

std::string
read_all(int fd)
{
  std::string text;
  char buffer[4096];
  // The child's descriptor shares this file offset, which its writes have left at the end; without
  // the rewind nothing would be read.
  lseek(fd, 0, SEEK_SET);
  for (;;)
    {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0)
        break;
      text.append(buffer, static_cast<size_t>(got));
    }
  return text;
}

/* Reads up to and including the first '\n', one byte at a time so that
   nothing past it is taken from the pipe. */
std::string
read_line(int fd)
{
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1)
    {
      if (c == '\n')
        break;
      line.push_back(c);
    }
  return line;
}

[[noreturn]] void
child_exec(const std::string &path, const program_run_options &options,
           int out_fd, int err_fd)
{
  const int in_fd = open("/dev/null", O_RDONLY);
  dup2(in_fd, 0);
  if (options.sink == program_sink::closed)
    close(1);
  else
    dup2(out_fd, 1);
  dup2(err_fd, 2);
  // Ignored and default dispositions both survive exec, so setting either one overrides what the
  // test process itself inherited.
  signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);

  // Cleared before the loop, so that a case can still set either variable through env.
  unsetenv("GSL_RNG_TYPE");
  unsetenv("GSL_RNG_SEED");
  for (const auto &[name, value] : options.env)
    setenv(name.c_str(), value.c_str(), 1);

  std::vector<char *> argv;
  if (options.line_buffered)
    {
      argv = {const_cast<char *>("stdbuf"), const_cast<char *>("-oL")};
      /* stdbuf preloads a library, which AddressSanitizer refuses by default. */
      const char *given = getenv("ASAN_OPTIONS");
      const std::string asan_options = std::string(given ? given : "") + ":verify_asan_link_order=0";
      setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    }
  argv.push_back(const_cast<char *>(path.c_str()));
  for (const auto &arg : options.args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);

  /* A pending alarm survives exec. */
  signal(SIGALRM, SIG_DFL);
  alarm(TIME_LIMIT_SECONDS);
  execvp(argv[0], argv.data());
  // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from the
  // parent, and the caller sees exit_code 127.
  _exit(127);
}

} // namespace

program_result
program_run(const std::string &path, const program_run_options &options)
{
  const int err_fd = temp_file();
  int out_fd = -1;
  int pipe_fds[2] = {-1, -1};
  switch (options.sink)
    {
    case program_sink::capture:
      out_fd = temp_file();
      break;
    case program_sink::full_device:
      out_fd = open("/dev/full", O_WRONLY);
      break;
    case program_sink::closed:
      break;
    case program_sink::early_close:
    case program_sink::reader_gone:
      if (pipe(pipe_fds) != 0)
        throw std::runtime_error("pipe failed");
      out_fd = pipe_fds[1];
      if (options.sink == program_sink::reader_gone)
        {
          close(pipe_fds[0]);
          pipe_fds[0] = -1;
        }
      break;
    }

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0)
    {
      // A read end left open here would make the child a reader of its own pipe, and its writes
      // would never meet a vanished reader.
      if (pipe_fds[0] >= 0)
        close(pipe_fds[0]);
      child_exec(path, options, out_fd, err_fd);
    }

  program_result result;
  if (options.sink == program_sink::early_close)
    {
      // While the parent holds a write end, a child that exits without printing a newline would
      // never give read_line its end of file.
      close(pipe_fds[1]);
      result.out = read_line(pipe_fds[0]);
      close(pipe_fds[0]);
    }

  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    result.term_signal = WTERMSIG(status);

  if (options.sink == program_sink::capture)
    result.out = read_all(out_fd);
  // For early_close out_fd is pipe_fds[1], closed above already.
  if (out_fd >= 0 && options.sink != program_sink::early_close)
    close(out_fd);
  result.err = read_all(err_fd);
  close(err_fd);
  return result;
}

std::vector<std::string>
program_lines(const std::string &text)
{
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size())
    {
      // "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a", since start then equals the size.
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  return lines;
}

std::vector<write_failure_case>
write_failure_cases(const std::string &program_name)
{
  program_run_options full, closed, gone;
  full.sink = program_sink::full_device;
  closed.sink = program_sink::closed;
  gone.sink = program_sink::reader_gone;

  program_run_options full_line_buffered = full;
  full_line_buffered.line_buffered = true;
  program_run_options gone_sigpipe_ignored = gone;
  gone_sigpipe_ignored.ignore_sigpipe = true;

  return {
    {"full_disk", full, 1, 0, program_name + ": write error: No space left on device\n"},
    {"full_disk_line_buffered", full_line_buffered, 1, 0, program_name + ": write error\n"},
    {"closed_descriptor", closed, 1, 0, program_name + ": write error: Bad file descriptor\n"},
    {"reader_gone", gone, -1, SIGPIPE, ""},
    {"reader_gone_sigpipe_ignored", gone_sigpipe_ignored, 1, 0, ""},
  };
}
