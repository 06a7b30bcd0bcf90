/* End-to-end tests: run the built decayfit and read what it prints. */
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"

namespace {

const std::string PROGRAM = DECAYFIT_PATH;
constexpr int N = 40;
constexpr int P = 3;

const std::regex DATA_LINE(R"(data: (\d+) (\S+) (\S+))");
const std::regex ITER_LINE(
  R"(iter: ( {0,2}\d+) x = ( *[ -]\d+\.\d{8}) ( *[ -]\d+\.\d{8}) ( *[ -]\d+\.\d{8}) \|f\(x\)\| = (\S+))");
const std::regex STATUS_LINE(
  "status = (success|the iteration has not converged yet|"
  "iteration is not making progress towards solution|"
  "cannot reach the specified tolerance in (F|X|gradient))");
const std::regex CHISQ_LINE(R"(chisq/dof = (\S+))");
const std::regex RESULT_LINE(R"((A     |lambda|b     ) = (-?\d+\.\d{5}) \+/- (\d+\.\d{5}))");

/* decayfit's report, taken apart line by line; every line must match its
   format, in the order the program prints them. */
struct report
{
  double y[N];
  double sigma[N];
  struct iteration
  {
    unsigned count;
    double x[P];
    double norm;
  };
  std::vector<iteration> iterations;
  std::vector<std::string> statuses;  /* one per iteration */
  double chisq_dof;
  double value[P];
  double error[P];
  std::string final_status;
};

report
parse(const std::string &out)
{
  const std::vector<std::string> lines = program_lines(out);
  report r{};
  std::smatch m;
  size_t k = 0;
  auto next = [&](const std::regex &pattern) {
    if (k >= lines.size())
      throw std::runtime_error("output ends early at line " + std::to_string(k + 1));
    if (!std::regex_match(lines[k], m, pattern))
      throw std::runtime_error("unexpected line " + std::to_string(k + 1) + ": " + lines[k]);
    k++;
  };
  auto read_iteration = [&] {
    next(ITER_LINE);
    report::iteration it{};
    it.count = static_cast<unsigned>(std::stoul(m[1]));
    for (int j = 0; j < P; j++)
      {
        /* fixed point, 8 decimals, sign or blank, 15 wide up to 5 digits */
        if (m[1].length() != 3 || m[j + 2].length() != 15)
          throw std::runtime_error("misaligned iteration line: " + lines[k - 1]);
        it.x[j] = std::stod(m[j + 2]);
      }
    it.norm = std::stod(m[5]);
    r.iterations.push_back(it);
  };

  for (int i = 0; i < N; i++)
    {
      next(DATA_LINE);
      if (std::stoi(m[1]) != i)
        throw std::runtime_error("data line out of order: " + lines[k - 1]);
      r.y[i] = std::stod(m[2]);
      r.sigma[i] = std::stod(m[3]);
      if (m[3] != "0.1")
        throw std::runtime_error("error not printed as 0.1: " + lines[k - 1]);
    }
  read_iteration();
  while (k < lines.size() && std::regex_match(lines[k], STATUS_LINE))
    {
      next(STATUS_LINE);
      r.statuses.push_back(m[0].str().substr(9));
      read_iteration();
    }
  next(CHISQ_LINE);
  r.chisq_dof = std::stod(m[1]);
  const char *labels[P] = {"A     ", "lambda", "b     "};
  for (int j = 0; j < P; j++)
    {
      next(RESULT_LINE);
      if (m[1] != labels[j])
        throw std::runtime_error("result lines out of order");
      r.value[j] = std::stod(m[2]);
      r.error[j] = std::stod(m[3]);
    }
  next(STATUS_LINE);
  r.final_status = m[0].str().substr(9);
  if (k != lines.size() || out.back() != '\n')
    throw std::runtime_error("output does not end after the final status line");
  return r;
}

program_result
run(const program_run_options &options = {})
{
  return program_run(PROGRAM, options);
}

TEST(Decayfit, PrintsTheReportInOrder)
{
  const program_result result = run();
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  const report r = parse(result.out);

  /* Iteration 0 is the start vector; the counts then go 1, 2, ... with one
     status line before each. */
  ASSERT_GE(r.iterations.size(), 2u);
  EXPECT_EQ(r.iterations[0].x[0], 1.0);
  EXPECT_EQ(r.iterations[0].x[1], 0.0);
  EXPECT_EQ(r.iterations[0].x[2], 0.0);
  double start_chisq = 0;
  for (int i = 0; i < N; i++)
    start_chisq += std::pow((1.0 - r.y[i]) / r.sigma[i], 2);
  EXPECT_NEAR(r.iterations[0].norm, std::sqrt(start_chisq), 1e-5 * r.iterations[0].norm);
  for (size_t k = 0; k < r.iterations.size(); k++)
    EXPECT_EQ(r.iterations[k].count, k);
  EXPECT_EQ(r.statuses.size(), r.iterations.size() - 1);
  EXPECT_LE(r.iterations.back().count, 500u);

  /* Every iteration but a last one that failed reports success; this fit
     converges, so the last one and the final status do too. */
  for (const std::string &status : r.statuses)
    EXPECT_EQ(status, "success");
  EXPECT_EQ(r.final_status, "success");

  /* The data are the curve 1 + 5 exp(-0.1 t) with noise of deviation 0.1. */
  for (int i = 0; i < N; i++)
    EXPECT_NEAR(r.y[i], 1.0 + 5.0 * std::exp(-0.1 * i), 0.5) << i;
}

/* The report after the data lines, byte for byte: the path to the minimum
   shows the solver, its length the stop tolerance, its digits the formats. */
TEST(Decayfit, PrintsTheKnownFit)
{
  struct
  {
    const char *name;
    std::vector<std::pair<std::string, std::string>> env;
    const char *fit;
  } const cases[] = {
    {"default_seed", {}, R"(
iter:   0 x =      1.00000000      0.00000000      0.00000000 |f(x)| = 117.349
status = success
iter:   1 x =      1.64656260      0.01814555      0.64656260 |f(x)| = 76.4594
status = success
iter:   2 x =      2.85864925      0.08091443      1.44791355 |f(x)| = 37.6859
status = success
iter:   3 x =      4.94892814      0.11943460      1.09463075 |f(x)| = 9.58212
status = success
iter:   4 x =      5.02174105      0.10287695      1.03389255 |f(x)| = 5.63076
status = success
iter:   5 x =      5.04520407      0.10405524      1.01941629 |f(x)| = 5.44398
status = success
iter:   6 x =      5.04535782      0.10404906      1.01924871 |f(x)| = 5.44397
chisq/dof = 0.800996
A      = 5.04536 +/- 0.06028
lambda = 0.10405 +/- 0.00316
b      = 1.01925 +/- 0.03782
status = success
)"},
    {"seed_3", {{"GSL_RNG_SEED", "3"}}, R"(
iter:   0 x =      1.00000000      0.00000000      0.00000000 |f(x)| = 117.922
status = success
iter:   1 x =      1.65303732      0.01728141      0.65303732 |f(x)| = 75.8645
status = success
iter:   2 x =      2.85317408      0.07947871      1.47845283 |f(x)| = 36.8794
status = success
iter:   3 x =      4.84838572      0.12144525      1.17774926 |f(x)| = 10.4291
status = success
iter:   4 x =      4.93787853      0.10305756      1.09472320 |f(x)| = 7.20628
status = success
iter:   5 x =      4.96568027      0.10483895      1.08120992 |f(x)| = 6.99302
status = success
iter:   6 x =      4.96593237      0.10480198      1.08059656 |f(x)| = 6.993
status = success
iter:   7 x =      4.96593515      0.10480275      1.08060373 |f(x)| = 6.993
chisq/dof = 1.32168
A      = 4.96594 +/- 0.06942
lambda = 0.10480 +/- 0.00370
b      = 1.08060 +/- 0.04311
status = success
)"},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE(c.name);
      program_run_options options;
      options.env = c.env;
      const std::string out = run(options).out;
      EXPECT_EQ(out.substr(out.find("\niter:")), c.fit);
    }
}

TEST(Decayfit, FailedIterationEndsTheFit)
{
  struct
  {
    const char *seed;
    const char *status;
  } const cases[] = {
    {"36286", "cannot reach the specified tolerance in X"},
    {"139050", "cannot reach the specified tolerance in F"},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE(c.seed);
      program_run_options options;
      options.env = {{"GSL_RNG_SEED", c.seed}};
      const program_result result = run(options);
      EXPECT_EQ(result.exit_code, 0);
      const report r = parse(result.out);
      std::vector<std::string> statuses(6, "success");
      statuses.push_back(c.status);
      EXPECT_EQ(r.statuses, statuses);
      EXPECT_EQ(r.final_status, c.status);
    }
}

TEST(Decayfit, SameOutputOnEveryRunWhateverTheArguments)
{
  const program_result first = run();
  ASSERT_EQ(first.exit_code, 0);
  const std::vector<std::vector<std::string>> argument_lists = {
    {}, {"--help"}, {"-n", "7", "input.txt"}, {""}};
  for (const auto &args : argument_lists)
    {
      program_run_options options;
      options.args = args;
      const program_result again = run(options);
      EXPECT_EQ(again.exit_code, 0);
      EXPECT_EQ(again.err, "");
      EXPECT_EQ(again.out, first.out);
    }
}

/* The fit checked against an independent computation from what is printed:
   the residuals, the normal equations and their inverse at the final
   parameters, in long double.  The default data have chi^2/37 below 1; with
   seed 2 it is above 1, so that the errors are scaled up. */
void
check_fit_against_normal_equations(const report &r, bool errors_scaled)
{
  const report::iteration &last = r.iterations.back();
  const long double A = last.x[0], lambda = last.x[1], b = last.x[2];

  long double chisq = 0, g[P] = {0, 0, 0}, M[P][P] = {};
  for (int i = 0; i < N; i++)
    {
      const long double t = i, e = std::exp(-lambda * t);
      const long double f = (A * e + b - r.y[i]) / r.sigma[i];
      const long double row[P] = {e / r.sigma[i], -t * A * e / r.sigma[i], 1 / r.sigma[i]};
      chisq += f * f;
      for (int j = 0; j < P; j++)
        {
          g[j] += row[j] * f;
          for (int l = 0; l < P; l++)
            M[j][l] += row[j] * row[l];
        }
    }

  /* The inverse of the symmetric 3x3 matrix M by cofactors. */
  const long double c00 = M[1][1] * M[2][2] - M[1][2] * M[2][1];
  const long double c01 = M[0][2] * M[2][1] - M[0][1] * M[2][2];
  const long double c02 = M[0][1] * M[1][2] - M[0][2] * M[1][1];
  const long double det = M[0][0] * c00 + M[1][0] * c01 + M[2][0] * c02;
  const long double C[P][P] = {
    {c00, c01, c02},
    {c01, M[0][0] * M[2][2] - M[0][2] * M[2][0], M[0][2] * M[1][0] - M[0][0] * M[1][2]},
    {c02, M[0][2] * M[1][0] - M[0][0] * M[1][2], M[0][0] * M[1][1] - M[0][1] * M[1][0]}};

  /* The Gauss-Newton step from the printed parameters, -M^-1 g, is what is
     left to reach the minimum.  The solver stopped once its step was below
     1e-4 (1 + |x|); near a minimum Levenberg-Marquardt converges much faster
     than linearly, so what is left must be well below that bound. */
  constexpr double REMAINING_STEP_FRACTION = 0.1;
  for (int j = 0; j < P; j++)
    {
      const long double step = -(C[j][0] * g[0] + C[j][1] * g[1] + C[j][2] * g[2]) / det;
      EXPECT_LT(std::fabs(static_cast<double>(step)),
                REMAINING_STEP_FRACTION * (1e-4 + 1e-4 * std::fabs(last.x[j])))
        << j;
    }

  /* %g prints 6 significant digits; the 8 printed decimals of the
     parameters change chi far less than that. */
  constexpr double PRINTED_G_RELATIVE = 1e-5;
  const double chi = std::sqrt(static_cast<double>(chisq));
  EXPECT_NEAR(last.norm, chi, PRINTED_G_RELATIVE * chi);
  EXPECT_NEAR(r.chisq_dof, chi * chi / (N - P), PRINTED_G_RELATIVE * r.chisq_dof);

  /* Results: the values are the last iteration's, and the errors are
     max(1, chi / sqrt(37)) sqrt(C_jj), each printed to 5 decimals. */
  constexpr double PRINTED_5_DECIMALS = 5e-6 + 1e-9;
  const double scale = std::fmax(1.0, chi / std::sqrt(N - P));
  ASSERT_EQ(scale > 1.0, errors_scaled) << "the case no longer shows the scaling";
  for (int j = 0; j < P; j++)
    {
      EXPECT_NEAR(r.value[j], last.x[j], PRINTED_5_DECIMALS) << j;
      const double error = scale * std::sqrt(static_cast<double>(C[j][j] / det));
      EXPECT_NEAR(r.error[j], error, PRINTED_5_DECIMALS) << j;
    }

  /* And the fit is near the curve that the data were drawn from. */
  EXPECT_NEAR(last.x[0], 5.0, 4 * r.error[0]);
  EXPECT_NEAR(last.x[1], 0.1, 4 * r.error[1]);
  EXPECT_NEAR(last.x[2], 1.0, 4 * r.error[2]);
}

TEST(Decayfit, PrintedFitSolvesTheNormalEquations)
{
  struct
  {
    const char *name;
    std::vector<std::pair<std::string, std::string>> env;
    bool errors_scaled;
  } const cases[] = {
    {"default_data", {}, false},
    {"seed_2_scaled_errors", {{"GSL_RNG_SEED", "2"}}, true},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE(c.name);
      program_run_options options;
      options.env = c.env;
      const program_result result = run(options);
      ASSERT_EQ(result.exit_code, 0);
      check_fit_against_normal_equations(parse(result.out), c.errors_scaled);
    }
}

/* GSL reads GSL_RNG_TYPE and GSL_RNG_SEED and echoes them on standard
   error.  Without them it takes mt19937 with seed 0, which that generator
   replaces by 4357: naming both explicitly must change nothing else. */
TEST(Decayfit, GeneratorIsChosenThroughTheEnvironment)
{
  const program_result plain = run();
  ASSERT_EQ(plain.exit_code, 0);

  struct
  {
    const char *name;
    std::vector<std::pair<std::string, std::string>> env;
    const char *err;
    bool same_output;
  } const cases[] = {
    {"default_named", {{"GSL_RNG_TYPE", "mt19937"}, {"GSL_RNG_SEED", "4357"}},
     "GSL_RNG_TYPE=mt19937\nGSL_RNG_SEED=4357\n", true},
    {"hex_seed", {{"GSL_RNG_SEED", "0x1105"}}, "GSL_RNG_SEED=4357\n", true},
    {"other_seed", {{"GSL_RNG_SEED", "12"}}, "GSL_RNG_SEED=12\n", false},
    {"other_type", {{"GSL_RNG_TYPE", "taus2"}}, "GSL_RNG_TYPE=taus2\n", false},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE(c.name);
      program_run_options options;
      options.env = c.env;
      const program_result result = run(options);
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.out == plain.out, c.same_output);
      EXPECT_NO_THROW(parse(result.out));
    }
}

TEST(Decayfit, UnknownGeneratorAbortsThroughGsl)
{
  program_run_options options;
  options.env = {{"GSL_RNG_TYPE", "MT19937"}};  /* names match case-sensitively */
  const program_result result = run(options);
  EXPECT_EQ(result.term_signal, SIGABRT);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("GSL_RNG_TYPE=MT19937 not recognized\nValid generator types are:\n", 0), 0u)
    << result.err;
  EXPECT_NE(result.err.find(" mt19937 "), std::string::npos);
  EXPECT_TRUE(std::regex_search(
    result.err, std::regex("gsl: \\S+:\\d+: ERROR: .*\nDefault GSL error handler invoked.\n$")))
    << result.err;
}

/* A seed that would crash or hang its generator is refused before any fit is
   printed; unusual seeds that work are let through unchanged. */
TEST(Decayfit, RefusesOnlySeedsThatTheGeneratorCannotUse)
{
  constexpr const char *REFUSED = nullptr;
  struct
  {
    const char *name;
    std::string type;
    std::string seed;
    const char *chisq_line;
  } const cases[] = {
    {"ran1_out_of_bounds", "ran1", "18446744073709551615", REFUSED},
    {"ran2_out_of_bounds", "ran2", "1798293060123456789", REFUSED},
    {"draws_out_of_range", "minstd", "1798293060123456789", REFUSED},
    {"stuck_at_zero", "minstd", "2147483647", REFUSED},
    {"stuck_in_short_cycle", "randu", "1073741824", REFUSED},
    {"stuck_by_truncation", "taus", "4294967296", REFUSED},
    {"default_generator_64_bits", "mt19937", "1798293060123456789", "chisq/dof = 0.56917\n"},
    {"ran2_32_bits", "ran2", "4294967295", "chisq/dof = 0.678099\n"},
    {"slow_start", "gfsr4", "2147483648", "chisq/dof = 0.4876\n"},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE(c.name);
      program_run_options options;
      options.env = {{"GSL_RNG_TYPE", c.type}, {"GSL_RNG_SEED", c.seed}};
      const program_result result = run(options);
      if (c.chisq_line == REFUSED)
        {
          EXPECT_EQ(result.term_signal, SIGABRT);
          const std::string message = "ERROR: generator " + c.type + " cannot use seed " + c.seed
                                      + "\nDefault GSL error handler invoked.\n";
          EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
          EXPECT_EQ(result.out.find("iter:"), std::string::npos) << result.out;
        }
      else
        {
          EXPECT_EQ(result.exit_code, 0);
          EXPECT_NE(result.out.find(c.chisq_line), std::string::npos) << result.out;
        }
    }
}

/* Output that cannot be written is an error; a reader that leaves early is
   not worth a message. */
TEST(Decayfit, ReportsOutputThatCannotBeWritten)
{
  for (const auto &c : write_failure_cases("decayfit"))
    {
      SCOPED_TRACE(c.name);
      const program_result result = run(c.options);
      EXPECT_EQ(result.exit_code, c.exit_code);
      EXPECT_EQ(result.term_signal, c.term_signal);
      EXPECT_EQ(result.err, c.err);
    }

  program_run_options head;
  head.sink = program_sink::early_close;
  const program_result result = run(head);
  EXPECT_EQ(result.out, "data: 0 6.01339 0.1");
  EXPECT_EQ(result.err, "");
}

} // namespace
