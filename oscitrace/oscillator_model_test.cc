#include "oscillator_model.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gsl/gsl_errno.h>
#include <gtest/gtest.h>

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

/* Written into every output element before a call, so that an element the
   call leaves alone shows up as a mismatch. */
constexpr double sentinel = 7.25e300;

/* The model fixes every rounding, so results are compared exactly: the same
   value, the same sign of zero, and NaN where NaN is due. */
void
expect_same_double(double got, double want, const std::string &what)
{
  if (std::isnan(want))
    {
      EXPECT_TRUE(std::isnan(got)) << what << " = " << got << ", want NaN";
      return;
    }
  EXPECT_EQ(got, want) << what;
  EXPECT_EQ(std::signbit(got), std::signbit(want)) << what << " sign";
}

struct model_call
{
  double f[2];
  double dfdy[4];
  double dfdt[2];
  int rhs_status;
  int jacobian_status;
};

/* Both model functions at one state, with every output element prefilled;
   the state and mu must come back bit for bit. */
model_call
call_model(double t, double y0, double y1, double mu)
{
  const double given[3] = {y0, y1, mu};
  double y[2] = {y0, y1};
  double mu_arg = mu;
  model_call c = {{sentinel, sentinel},
                  {sentinel, sentinel, sentinel, sentinel},
                  {sentinel, sentinel},
                  -1, -1};
  c.rhs_status = oscillator_rhs(t, y, c.f, &mu_arg);
  c.jacobian_status = oscillator_jacobian(t, y, c.dfdy, c.dfdt, &mu_arg);
  EXPECT_EQ(std::memcmp(y, given, sizeof y), 0) << "state changed";
  EXPECT_EQ(std::memcmp(&mu_arg, &given[2], sizeof mu_arg), 0) << "mu changed";
  return c;
}

void
expect_same_call(const model_call &got, const model_call &want,
                 const std::string &name)
{
  for (int i = 0; i < 2; i++)
    expect_same_double(got.f[i], want.f[i], name + ": f" + std::to_string(i));
  for (int i = 0; i < 4; i++)
    expect_same_double(got.dfdy[i], want.dfdy[i],
                       name + ": dfdy(" + std::to_string(i / 2) + ","
                         + std::to_string(i % 2) + ")");
  for (int i = 0; i < 2; i++)
    expect_same_double(got.dfdt[i], want.dfdt[i],
                       name + ": dfdt" + std::to_string(i));
  EXPECT_EQ(got.rhs_status, want.rhs_status) << name << ": rhs status";
  EXPECT_EQ(got.jacobian_status, want.jacobian_status)
    << name << ": jacobian status";
}

struct state_case
{
  const char *name;
  double y0, y1, mu;
  double f[2];
  double dfdy[4];
};

const state_case state_cases[] = {
  /* The start of the trace; dfdy(1,1) is -10 times +0, a negative zero. */
  {"start_state", 1.0, 0.0, 10.0, {0.0, -1.0}, {0.0, 1.0, -1.0, -0.0}},
  {"displaced_and_moving", 2.0, 3.0, 10.0, {3.0, -92.0}, {0.0, 1.0, -121.0, -30.0}},
  {"at_rest_at_origin", 0.0, 0.0, 10.0, {0.0, 0.0}, {0.0, 1.0, -1.0, 10.0}},
  /* Exactly 14.75 only when mu*y1 is formed first and the factor is y0*y0 - 1:
     mu*(y1*(y0*y0 - 1)) gives the double below, mu*(1 - y0*y0)*y1 - y0 and
     (y0 - 1)*(y0 + 1) the double above. */
  {"grouping_shows", 0.1, 1.5, 10.0, {1.5, 14.75}, {0.0, 1.0, -4.0, 9.9}},
  /* dfdy(1,0) is the double above -5.2 when -2*mu*y0*y1 is formed left to
     right; with y0*y1 first, or y1 before y0, it is -5.2. */
  {"jacobian_grouping_shows", 0.3, 0.7, 10.0, {0.7, 6.07},
   {0.0, 1.0, -5.199999999999999, 9.1}},
  /* At y0 = -1 the damping term vanishes: f1 = -y0. */
  {"damping_vanishes", -1.0, 7.5, 10.0, {7.5, 1.0}, {0.0, 1.0, 149.0, -0.0}},
  /* mu = 0: the harmonic oscillator. */
  {"harmonic_oscillator", 0.5, -0.75, 0.0, {-0.75, -0.5}, {0.0, 1.0, -1.0, 0.0}},
  /* Values that are not finite pass through; the constant entries stay. */
  {"nan_velocity", 0.5, nan_value, 10.0, {nan_value, nan_value},
   {0.0, 1.0, nan_value, 7.5}},
  {"nan_displacement", nan_value, 0.5, 10.0, {0.5, nan_value},
   {0.0, 1.0, nan_value, nan_value}},
  {"nan_mu", 0.5, 0.5, nan_value, {0.5, nan_value},
   {0.0, 1.0, nan_value, nan_value}},
};

TEST(OscillatorModel, StatesGiveExactDerivativesAndJacobian)
{
  for (const state_case &c : state_cases)
    {
      const model_call got = call_model(0.0, c.y0, c.y1, c.mu);
      const model_call want = {{c.f[0], c.f[1]},
                               {c.dfdy[0], c.dfdy[1], c.dfdy[2], c.dfdy[3]},
                               {0.0, 0.0},
                               GSL_SUCCESS,
                               GSL_SUCCESS};
      expect_same_call(got, want, c.name);
    }
}

TEST(OscillatorModel, TimeHasNoEffect)
{
  const double times[] = {1.0, -3.5, 1e300, inf_value, -inf_value, nan_value};
  for (const state_case &c : state_cases)
    {
      const model_call at_zero = call_model(0.0, c.y0, c.y1, c.mu);
      for (const double t : times)
        expect_same_call(call_model(t, c.y0, c.y1, c.mu), at_zero,
                         std::string(c.name) + " at t = " + std::to_string(t));
    }
}

TEST(OscillatorModel, MuIsReadAfreshOnEveryCall)
{
  const double y[2] = {2.0, 3.0};
  double mu = 10.0;
  double f[2], dfdy[4], dfdt[2];
  oscillator_rhs(0.0, y, f, &mu);
  oscillator_jacobian(0.0, y, dfdy, dfdt, &mu);
  ASSERT_EQ(f[1], -92.0);

  mu = 2.0;
  oscillator_rhs(0.0, y, f, &mu);
  oscillator_jacobian(0.0, y, dfdy, dfdt, &mu);
  EXPECT_EQ(f[0], 3.0);
  EXPECT_EQ(f[1], -20.0);
  EXPECT_EQ(dfdy[2], -25.0);
  EXPECT_EQ(dfdy[3], -6.0);
  EXPECT_EQ(mu, 2.0);
}

} // namespace
