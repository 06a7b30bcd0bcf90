/* End-to-end tests of the built oscitrace program. */
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"

namespace {

const std::string program = OSCITRACE_PATH;

/* The output of one plain run, shared by the tests that only read it. */
const program_result &
plain_run()
{
  static const program_result result = program_run(program);
  return result;
}

/* One output line, as printed and as read back. */
struct trace_line
{
  std::string field[3];  /* t, y0, y1 as printed */
  double value[3];
};

std::vector<trace_line>
trace_lines(const std::string &out)
{
  std::vector<trace_line> lines;
  for (const std::string &text : program_lines(out))
    {
      trace_line line;
      std::size_t start = 0;
      for (int i = 0; i < 3; i++)
        {
          const std::size_t end = i < 2 ? text.find(' ', start) : text.size();
          line.field[i] = text.substr(start, end - start);
          line.value[i] = std::strtod(line.field[i].c_str(), nullptr);
          start = end == std::string::npos ? text.size() : end + 1;
        }
      lines.push_back(line);
    }
  return lines;
}

/* Half a unit in the last digit of a field printed by "%.5e": the most the
   printing can have moved the value. */
double
printing_error(const std::string &field)
{
  const std::size_t e = field.find('e');
  return 0.5e-5 * std::pow(10.0, std::atoi(field.c_str() + e + 1));
}

TEST(Oscitrace, RunsCleanly)
{
  const program_result &run = plain_run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.term_signal, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(run.out.empty());
}

TEST(Oscitrace, FirstLineIsTheInitialStep)
{
  /* One step of the initial size 1e-6 from (1, 0): y1 moves by -1e-6. */
  const std::vector<std::string> lines = program_lines(plain_run().out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "1.00000e-06 1.00000e+00 -1.00000e-06");
}

TEST(Oscitrace, LinesHaveTheFormatAndTimeRunsUpToExactlyTheEnd)
{
  const std::string &out = plain_run().out;
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');

  const std::regex line_format("(-?[0-9]\\.[0-9]{5}e[+-][0-9]{2} ){2}"
                               "-?[0-9]\\.[0-9]{5}e[+-][0-9]{2}");
  const std::vector<std::string> texts = program_lines(out);
  for (std::size_t i = 0; i < texts.size(); i++)
    EXPECT_TRUE(std::regex_match(texts[i], line_format))
      << "line " << i + 1 << ": \"" << texts[i] << "\"";

  const std::vector<trace_line> lines = trace_lines(out);
  for (std::size_t i = 1; i < lines.size(); i++)
    EXPECT_LT(lines[i - 1].value[0], lines[i].value[0])
      << "lines " << i << " and " << i + 1;

  /* Increasing times ending at 100 leave no room for a line beyond it. */
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().field[0], "1.00000e+02");

  /* The number of accepted steps belongs to the Prince-Dormand (8,9)
     stepper under this control; another stepper or tolerance, which the
     accuracy test below may well let pass, changes it. */
  EXPECT_EQ(lines.size(), 722u);
}

TEST(Oscitrace, ArgumentsChangeNothingAndRunsRepeat)
{
  const struct
  {
    const char *name;
    std::vector<std::string> args;
  } cases[] = {
    {"no_arguments_again", {}},
    {"help_option", {"--help"}},
    {"version_option", {"--version"}},
    {"numbers", {"100", "0", "-1e-6"}},
    {"empty_argument", {""}},
  };

  const std::string &want = plain_run().out;
  for (const auto &c : cases)
    {
      program_run_options options;
      options.args = c.args;
      const program_result run = program_run(program, options);
      EXPECT_EQ(run.exit_code, 0) << c.name;
      EXPECT_EQ(run.err, "") << c.name;
      EXPECT_TRUE(run.out == want) << c.name << ": output differs";
    }
}

/* The van der Pol system, written independently of the program's model. */
void
reference_rhs(const double y[2], double f[2], double mu)
{
  f[0] = y[1];
  f[1] = mu * (1.0 - y[0] * y[0]) * y[1] - y[0];
}

/* Classic fourth-order Runge-Kutta from t0 to t1 in equal steps of at most
   max_step. */
void
reference_advance(double y[2], double t0, double t1, double max_step,
                  double mu)
{
  if (!(t1 > t0))
    return;
  const double steps = std::ceil((t1 - t0) / max_step);
  const double h = (t1 - t0) / steps;
  for (double k = 0; k < steps; k++)
    {
      double k1[2], k2[2], k3[2], k4[2], s[2];
      reference_rhs(y, k1, mu);
      for (int i = 0; i < 2; i++)
        s[i] = y[i] + 0.5 * h * k1[i];
      reference_rhs(s, k2, mu);
      for (int i = 0; i < 2; i++)
        s[i] = y[i] + 0.5 * h * k2[i];
      reference_rhs(s, k3, mu);
      for (int i = 0; i < 2; i++)
        s[i] = y[i] + h * k3[i];
      reference_rhs(s, k4, mu);
      for (int i = 0; i < 2; i++)
        y[i] += h / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
    }
}

/* Steps of 1e-4 make the reference's own error negligible: halving them
   again and again changes none of the deviations below in three digits. */
constexpr double reference_max_step = 1e-4;

/* The control bounds each step's local error by 1e-6.  On the attracting
   limit cycle errors across the orbit die out, while a lag along it adds up
   from cycle to cycle.  Measured on the unrounded trajectory against this
   reference: the lag grows steadily to 9.4e-7 at t = 100 and the error
   across the orbit stays below 2.8e-7.  The tolerances allow ten and three
   and a half times that. */
constexpr double lag_tolerance = 1e-5;
constexpr double across_tolerance = 1e-6;

/* Number of lines that stray from the reference solution for the damping
   mu.  The printed time may be off by half a unit in its last digit, which
   moves the state by up to |f| times that; add the lag allowance to it, the
   allowance across the orbit and the printing of the value itself.  On the
   program's output the worst line uses 83% of its allowance. */
int
lines_off_reference(const std::vector<trace_line> &lines, double mu)
{
  int off = 0;
  double y[2] = {1.0, 0.0};
  double t = 0.0;
  for (const trace_line &line : lines)
    {
      reference_advance(y, t, line.value[0], reference_max_step, mu);
      t = line.value[0];
      double f[2];
      reference_rhs(y, f, mu);
      const double time_slack = printing_error(line.field[0]) + lag_tolerance;
      bool within = true;
      for (int i = 0; i < 2; i++)
        {
          const double tolerance = printing_error(line.field[i + 1])
                                   + std::fabs(f[i]) * time_slack
                                   + across_tolerance;
          within = within && std::fabs(line.value[i + 1] - y[i]) <= tolerance;
        }
      off += within ? 0 : 1;
    }
  return off;
}

TEST(Oscitrace, TrajectoryFollowsAnAccurateSolution)
{
  const std::vector<trace_line> lines = trace_lines(plain_run().out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines_off_reference(lines, 10.0), 0);

  /* The comparison is sharp enough to see a damping one part in 10^5 off;
     on most lines already. */
  EXPECT_GT(lines_off_reference(lines, 10.0001), static_cast<int>(lines.size() / 2));
}

TEST(Oscitrace, WriteFailuresAreReported)
{
  for (const auto &c : write_failure_cases("oscitrace"))
    {
      const program_result run = program_run(program, c.options);
      EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
      EXPECT_EQ(run.term_signal, c.term_signal) << c.name;
      EXPECT_EQ(run.err, c.err) << c.name;
    }
}

TEST(Oscitrace, ReaderTakingOnlyTheFirstLineEndsItQuietly)
{
  program_run_options options;
  options.sink = program_sink::early_close;
  const program_result run = program_run(program, options);
  EXPECT_EQ(run.out, "1.00000e-06 1.00000e+00 -1.00000e-06");
  EXPECT_EQ(run.err, "");
  /* The whole trace may fit into the pipe before the reader leaves. */
  EXPECT_TRUE(run.exit_code == 0 || run.term_signal == SIGPIPE)
    << "exit " << run.exit_code << ", signal " << run.term_signal;
}

} // namespace
