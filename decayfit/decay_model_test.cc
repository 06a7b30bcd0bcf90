/*
 * Checks the three decay callbacks by calling them directly on GSL vectors and matrices, without a
 * solver. Each test builds a measurement record, a parameter vector and prefilled outputs, runs
 * the callbacks and compares elements exactly rather than within a tolerance. The cases cover
 * hand-computable start values, an empty record, the rounding order, agreement between combined
 * and single callbacks, and infinities and NaNs.
 */
#include "decay_model.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>
#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t N = 40;
// A value the tests do not expect from the model, so an element still holding it was not written.
constexpr double SENTINEL = -12345.0;
constexpr double INF = std::numeric_limits<double>::infinity();

/* Measurements near the curve that decayfit samples, with errors 0.1. */
struct fixture_data
{
  std::vector<double> y;
  std::vector<double> sigma;
  // Declared after the vectors because members are initialised in declaration order and d takes
  // their data pointers. Neither vector may be resized afterwards, or d could point at freed
  // storage.
  decay_data d;

  explicit fixture_data(std::uint32_t n)
    : y(n), sigma(n, 0.1), d{n, y.data(), sigma.data()}
  {
    // The 0.03 i drift keeps the measurements off the exact curve, so residuals at the true
    // parameters are not all close to zero.
    for (std::uint32_t i = 0; i < n; i++)
      y[i] = 1.0 + 5.0 * std::exp(-0.1 * i) + 0.03 * i;
  }
};

/* Solver-owned outputs, prefilled so that every write shows. */
struct outputs
{
  gsl_vector *f;
  gsl_matrix *J;

  explicit outputs(std::size_t rows)
    : f(gsl_vector_alloc(rows)), J(gsl_matrix_alloc(rows, 3))
  {
    gsl_vector_set_all(f, SENTINEL);
    gsl_matrix_set_all(J, SENTINEL);
  }
  ~outputs()
  {
    gsl_matrix_free(J);
    gsl_vector_free(f);
  }
  // The destructor frees f and J, so a copy would free them a second time.
  outputs(const outputs &) = delete;
  outputs &operator=(const outputs &) = delete;
};

struct parameters
{
  double v[3];
  // Points into v of this same object, so v must be declared first and must live as long as the
  // view is used.
  gsl_vector_view view;

  parameters(double A, double lambda, double b)
    : v{A, lambda, b}, view(gsl_vector_view_array(v, 3))
  {
  }
  const gsl_vector *get() const { return &view.vector; }
};

// Equality for results where == is not enough: any two NaNs match, whatever their payload, while
// +0 and -0 differ.
bool
same_bits(double a, double b)
{
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

TEST(DecayModel, StartParametersGiveExactResidualsAndJacobian)
{
  fixture_data data(N);
  outputs out(N);
  parameters x(1.0, 0.0, 0.0);

  ASSERT_EQ(decay_residuals_and_jacobian(x.get(), &data.d, out.f, out.J), GSL_SUCCESS);
  for (std::uint32_t i = 0; i < N; i++)
    {
      SCOPED_TRACE(i);
      EXPECT_EQ(gsl_vector_get(out.f, i), (1.0 - data.y[i]) / 0.1);
      // With lambda = 0 the exponential is exactly 1, so this column is 1 / 0.1, which rounds to
      // exactly 10, and the next is -i / 0.1.
      EXPECT_EQ(gsl_matrix_get(out.J, i, 0), 10.0);
      EXPECT_EQ(gsl_matrix_get(out.J, i, 1), -10.0 * i);
      EXPECT_EQ(gsl_matrix_get(out.J, i, 2), 10.0);
    }
}

TEST(DecayModel, EmptyRecordWritesNothing)
{
  fixture_data data(0);
  // Four rows against a record of zero observations, so even a write to row 0 would replace a
  // sentinel.
  outputs out(4);
  parameters x(5.0, 0.1, 1.0);

  EXPECT_EQ(decay_residuals(x.get(), &data.d, out.f), GSL_SUCCESS);
  EXPECT_EQ(decay_jacobian(x.get(), &data.d, out.J), GSL_SUCCESS);
  EXPECT_EQ(decay_residuals_and_jacobian(x.get(), &data.d, out.f, out.J), GSL_SUCCESS);
  for (std::size_t i = 0; i < 4; i++)
    {
      EXPECT_EQ(gsl_vector_get(out.f, i), SENTINEL);
      for (std::size_t j = 0; j < 3; j++)
        EXPECT_EQ(gsl_matrix_get(out.J, i, j), SENTINEL);
    }
}

/* The residual is ((e A) + b - y) / sigma and the lambda column
   (((-t) A) e) / sigma, rounded step by step.  At these parameters other
   groupings of the same products round differently for some observations
   (checked below), so an exact match pins the grouping down. */
TEST(DecayModel, RoundsInTheOrderOfTheFormulas)
{
  fixture_data data(N);
  outputs out(N);
  const double A = 5.0, lambda = 0.1, b = 1.0;
  parameters x(A, lambda, b);

  ASSERT_EQ(decay_residuals_and_jacobian(x.get(), &data.d, out.f, out.J), GSL_SUCCESS);

  // Count the rows where another grouping gives a different double. If both stayed at zero, the
  // exact matches below would pass for any of these groupings and prove nothing.
  int residual_groupings_differ = 0;
  int column_groupings_differ = 0;
  for (std::uint32_t i = 0; i < N; i++)
    {
      SCOPED_TRACE(i);
      const double t = i;
      const double s = data.sigma[i];
      const double e = std::exp((-lambda) * t);
      const double residual = ((e * A + b) - data.y[i]) / s;
      const double column1 = (((-t) * A) * e) / s;

      EXPECT_EQ(gsl_vector_get(out.f, i), residual);
      EXPECT_EQ(gsl_matrix_get(out.J, i, 0), e / s);
      EXPECT_EQ(gsl_matrix_get(out.J, i, 1), column1);
      EXPECT_EQ(gsl_matrix_get(out.J, i, 2), 1.0 / s);

      residual_groupings_differ += residual != (e * A + (b - data.y[i])) / s;
      column_groupings_differ += column1 != -(t * (A * e)) / s;
    }
  ASSERT_GT(residual_groupings_differ, 0) << "the case no longer tells groupings apart";
  ASSERT_GT(column_groupings_differ, 0) << "the case no longer tells groupings apart";
}

/* What the combined callback writes must be what the two single ones write,
   bit for bit, including values that are not finite. */
TEST(DecayModel, CombinedCallbackEqualsTheSingleOnes)
{
  // In the overflowing case exp(1000 t) is infinite from t = 1 on, and infinity times A = 0 is
  // NaN. Such rows are why the comparison goes through same_bits, as NaN never equals itself under
  // ==.
  struct
  {
    const char *name;
    double A, lambda, b;
  } const cases[] = {
    {"start", 1.0, 0.0, 0.0},
    {"near_fit", 5.04535782, 0.10404906, 1.01924871},
    {"growing", -2.0, -0.3, 7.5},
    {"overflowing", 0.0, -1000.0, 1.0},
    {"nan_rate", 1.0, std::nan(""), 0.0},
  };
  fixture_data data(N);
  for (const auto &c : cases)
    {
      SCOPED_TRACE(c.name);
      parameters x(c.A, c.lambda, c.b);
      // Both sets start from the same sentinel, so an element written by only one side shows up as
      // a difference.
      outputs together(N), alone(N);
      EXPECT_EQ(decay_residuals_and_jacobian(x.get(), &data.d, together.f, together.J), GSL_SUCCESS);
      EXPECT_EQ(decay_residuals(x.get(), &data.d, alone.f), GSL_SUCCESS);
      EXPECT_EQ(decay_jacobian(x.get(), &data.d, alone.J), GSL_SUCCESS);
      for (std::uint32_t i = 0; i < N; i++)
        {
          EXPECT_TRUE(same_bits(gsl_vector_get(together.f, i), gsl_vector_get(alone.f, i))) << i;
          for (std::size_t j = 0; j < 3; j++)
            EXPECT_TRUE(same_bits(gsl_matrix_get(together.J, i, j), gsl_matrix_get(alone.J, i, j)))
              << i << "," << j;
        }
    }
}

/* Values that are not finite are written like any other, and the status is
   still success. */
TEST(DecayModel, NonFiniteValuesPassThrough)
{
  // Expected values follow IEEE rules at row 5, where t = 5. A rate of -1000 gives exp(5000) =
  // infinity; multiplied by a zero amplitude it becomes NaN in f and J1, while J0 does not involve
  // A and stays infinite. With a zero error, f is (1 - 4.18) / 0 = -infinity. J2 depends on sigma
  // alone, so it stays 10 even when a parameter is NaN.
  struct
  {
    const char *name;
    double A, lambda, b, sigma;
    std::uint32_t row;
    double f, J0, J1, J2;  /* expected; NaN means NaN */
  } const cases[] = {
    {"exponential_overflows", 1.0, -1000.0, 0.0, 0.1, 5, INF, INF, -INF, 10.0},
    {"overflow_times_zero_amplitude", 0.0, -1000.0, 0.0, 0.1, 5, NAN, INF, NAN, 10.0},
    {"zero_error", 1.0, 0.0, 0.0, 0.0, 5, -INF, INF, -INF, INF},
    {"nan_rate", 1.0, NAN, 0.0, 0.1, 5, NAN, NAN, NAN, 10.0},
    {"nan_amplitude", NAN, 0.1, 0.0, 0.1, 5, NAN, std::exp(-0.5) / 0.1, NAN, 10.0},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE(c.name);
      fixture_data data(N);
      // Changes the error of the examined row only. The record points at this vector's storage, so
      // the callbacks see the new value.
      data.sigma[c.row] = c.sigma;
      outputs out(N);
      parameters x(c.A, c.lambda, c.b);
      EXPECT_EQ(decay_residuals_and_jacobian(x.get(), &data.d, out.f, out.J), GSL_SUCCESS);
      EXPECT_TRUE(same_bits(gsl_vector_get(out.f, c.row), c.f)) << gsl_vector_get(out.f, c.row);
      EXPECT_TRUE(same_bits(gsl_matrix_get(out.J, c.row, 0), c.J0)) << gsl_matrix_get(out.J, c.row, 0);
      EXPECT_TRUE(same_bits(gsl_matrix_get(out.J, c.row, 1), c.J1)) << gsl_matrix_get(out.J, c.row, 1);
      EXPECT_TRUE(same_bits(gsl_matrix_get(out.J, c.row, 2), c.J2)) << gsl_matrix_get(out.J, c.row, 2);
    }
}

} // namespace
