/* decayfit: fit Y(t) = A exp(-lambda t) + b to 40 synthetic measurements.
 *
 * The measurements are y_i = 1 + 5 exp(-0.1 t_i) + noise at t_i = i, the
 * noise Gaussian with standard deviation 0.1, each with the error 0.1.  The
 * fit is weighted nonlinear least squares with GSL's scaled Levenberg-
 * Marquardt solver (lmsder), from (A, lambda, b) = (1, 0, 0), for at most 500
 * iterations.  The standard errors (the square roots of the diagonal of the
 * covariance matrix) are scaled by max(1, chi / sqrt(n - p)).
 *
 * GSL_RNG_TYPE and GSL_RNG_SEED choose the generator and its seed; without
 * them every run prints the same.  A seed that the generator cannot use ends
 * the program through GSL's error handler.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlin.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#include <gsl/gsl_vector.h>

#include "decay_model.h"
#include "rng_guard.h"
#include "stdout_close.h"

namespace {

constexpr std::uint32_t N = 40;  /* observations */
constexpr std::size_t P = 3;     /* parameters A, lambda, b */
constexpr std::uint32_t MAX_ITERATIONS = 500;

/* One line for the solver's current parameters and residual norm. */
void
report_iteration(std::uint32_t iter, const gsl_multifit_fdfsolver *s)
{
  const double norm = gsl_blas_dnrm2(s->f);
  std::printf("iter: %3u x = % 15.8f % 15.8f % 15.8f |f(x)| = %g\n",
              iter,
              gsl_vector_get(s->x, 0),
              gsl_vector_get(s->x, 1),
              gsl_vector_get(s->x, 2),
              norm);
}

} // namespace

int
main()
{
  std::uint32_t iter = 0;
  int status;

  gsl_matrix *covar = gsl_matrix_alloc(P, P);

  double y[N];
  double sigma[N];
  decay_data d = {N, y, sigma};

  double x_init[P] = {1.0, 0.0, 0.0};
  gsl_vector_view x = gsl_vector_view_array(x_init, P);

  gsl_rng_env_setup();
  const gsl_rng_type *type = gsl_rng_default;
  gsl_rng *r = gsl_rng_alloc(rng_guard(type));

  gsl_multifit_function_fdf f = {decay_residuals, decay_jacobian,
                                 decay_residuals_and_jacobian,
                                 N, P, &d, 0, 0};

  /* The synthetic measurements: the curve 1 + 5 exp(-0.1 t) plus noise. */
  for (std::uint32_t i = 0; i < N; i++)
    {
      const double t = static_cast<double>(i);
      const double e = std::exp((-0.1) * t);
      const double Y = 5.0 * e + 1.0;
      y[i] = Y + gsl_ran_gaussian(r, 0.1);
      sigma[i] = 0.1;
      std::printf("data: %u %g %g\n", i, y[i], sigma[i]);
    }

  gsl_multifit_fdfsolver *s =
    gsl_multifit_fdfsolver_alloc(gsl_multifit_fdfsolver_lmsder, N, P);
  gsl_multifit_fdfsolver_set(s, &f, &x.vector);
  report_iteration(iter, s);

  do
    {
      iter++;
      status = gsl_multifit_fdfsolver_iterate(s);
      std::printf("status = %s\n", gsl_strerror(status));
      report_iteration(iter, s);
      if (status != GSL_SUCCESS)
        break;
      status = gsl_multifit_test_delta(s->dx, s->x, 1e-4, 1e-4);
    }
  while (status == GSL_CONTINUE && iter < MAX_ITERATIONS);

  /* The covariance matrix from the Jacobian at the final parameters.  The
     solver hands that Jacobian out as a copy; a view over a local array
     takes it without another allocation. */
  double jac[N * P];
  gsl_matrix_view J = gsl_matrix_view_array(jac, N, P);
  gsl_multifit_fdfsolver_jac(s, &J.matrix);
  gsl_multifit_covar(&J.matrix, 0.0, covar);

  const double chi = gsl_blas_dnrm2(s->f);
  const double dof = static_cast<double>(N - P);
  const double q = chi / std::sqrt(dof);
  const double c = (q < 1.0) ? 1.0 : q;  /* a NaN quotient stays NaN */

  double value[P];
  double error[P];
  for (std::size_t i = 0; i < P; i++)
    {
      value[i] = gsl_vector_get(s->x, i);
      error[i] = c * std::sqrt(gsl_matrix_get(covar, i, i));
    }

  std::printf("chisq/dof = %g\n", std::pow(chi, 2.0) / dof);
  std::printf("A      = %.5f +/- %.5f\n", value[0], error[0]);
  std::printf("lambda = %.5f +/- %.5f\n", value[1], error[1]);
  std::printf("b      = %.5f +/- %.5f\n", value[2], error[2]);
  std::printf("status = %s\n", gsl_strerror(status));

  gsl_multifit_fdfsolver_free(s);
  gsl_matrix_free(covar);
  gsl_rng_free(r);

  return stdout_close("decayfit");
}
