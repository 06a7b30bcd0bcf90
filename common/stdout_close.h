/* stdout_close.h: the last act of a program that reports on standard output.
 *
 * Standard output is buffered, so a write that fails (a full disk, a closed
 * descriptor) may only show when the buffer is flushed, possibly at exit.
 * stdout_close flushes and closes standard output and turns the outcome into
 * the program's exit status:
 *
 *   0  every byte was written;
 *   1  a write failed.  One line "PROGRAM: write error: REASON" goes to
 *      standard error, REASON being the system's text for the failure.  A
 *      reader that went away early (EPIPE, when SIGPIPE is ignored) is no
 *      news to anyone, so that case fails without a message.  Both hold only
 *      while the reason is still known: when an earlier write failed and
 *      closing succeeds, as with line-buffered output, the line is the bare
 *      "PROGRAM: write error", for a vanished reader too.
 *
 * Nothing may be written to standard output after the call.
 */
#ifndef STDOUT_CLOSE_H
#define STDOUT_CLOSE_H

int stdout_close(const char *program);

#endif
