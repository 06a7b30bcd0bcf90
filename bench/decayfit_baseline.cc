/* The cost reference for decayfit: the same GSL calls in the same order, the
 * model written inline in one file, nothing around them.  Its callgrind
 * instruction count is what decayfit is measured against. */
#include <cmath>
#include <cstdio>

#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlin.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

// The solver hands the address of this record to the callbacks as params, and they index both
// arrays from 0 to n-1. The record owns neither array, so y and sigma must outlive the last solver
// call.
struct data
{
  unsigned n;
  double *y;
  double *sigma;
};

static int
residuals(const gsl_vector *x, void *params, gsl_vector *f)
{
  data *d = (data *) params;
  double A = gsl_vector_get(x, 0), lambda = gsl_vector_get(x, 1), b = gsl_vector_get(x, 2);
  for (unsigned i = 0; i < d->n; i++)
    {
      double t = i;
      double Y = std::exp((-lambda) * t) * A + b;
      gsl_vector_set(f, i, (Y - d->y[i]) / d->sigma[i]);
    }
  return GSL_SUCCESS;
}

static int
jacobian(const gsl_vector *x, void *params, gsl_matrix *J)
{
  data *d = (data *) params;
  double A = gsl_vector_get(x, 0), lambda = gsl_vector_get(x, 1);
  for (unsigned i = 0; i < d->n; i++)
    {
      double t = i, s = d->sigma[i], e = std::exp((-lambda) * t);
      gsl_matrix_set(J, i, 0, e / s);
      // Derivative with respect to lambda, divided by the error. With A = 1, lambda = 0 and s =
      // 0.1, row 3 gets -3 / 0.1 = -30; row 0 is zero, so the first observation carries no
      // information about lambda.
      gsl_matrix_set(J, i, 1, (((-t) * A) * e) / s);
      gsl_matrix_set(J, i, 2, 1.0 / s);
    }
  return GSL_SUCCESS;
}

static int
both(const gsl_vector *x, void *params, gsl_vector *f, gsl_matrix *J)
{
  residuals(x, params, f);
  jacobian(x, params, J);
  return GSL_SUCCESS;
}

int
main()
{
  unsigned iter = 0;
  int status;
  gsl_matrix *covar = gsl_matrix_alloc(3, 3);
  double y[40], sigma[40];
  data d = {40, y, sigma};
  double x_init[3] = {1.0, 0.0, 0.0};
  gsl_vector_view x = gsl_vector_view_array(x_init, 3);
  // Must run before gsl_rng_default is read below, because it sets that variable and the default
  // seed from the environment.
  gsl_rng_env_setup();
  gsl_rng *r = gsl_rng_alloc(gsl_rng_default);
  gsl_multifit_function_fdf f = {residuals, jacobian, both, 40, 3, &d, 0, 0};

  for (unsigned i = 0; i < 40; i++)
    {
      double t = i;
      y[i] = 5.0 * std::exp((-0.1) * t) + 1.0 + gsl_ran_gaussian(r, 0.1);
      sigma[i] = 0.1;
      printf("data: %u %g %g\n", i, y[i], sigma[i]);
    }

  gsl_multifit_fdfsolver *s = gsl_multifit_fdfsolver_alloc(gsl_multifit_fdfsolver_lmsder, 40, 3);
  // Evaluates residuals and Jacobian at the start vector, so the measurements must be filled in by
  // now, and s->f is already valid for the iteration 0 line.
  gsl_multifit_fdfsolver_set(s, &f, &x.vector);
  printf("iter: %3u x = % 15.8f % 15.8f % 15.8f |f(x)| = %g\n", iter,
         gsl_vector_get(s->x, 0), gsl_vector_get(s->x, 1), gsl_vector_get(s->x, 2),
         gsl_blas_dnrm2(s->f));
  do
    {
      iter++;
      status = gsl_multifit_fdfsolver_iterate(s);
      printf("status = %s\n", gsl_strerror(status));
      printf("iter: %3u x = % 15.8f % 15.8f % 15.8f |f(x)| = %g\n", iter,
             gsl_vector_get(s->x, 0), gsl_vector_get(s->x, 1), gsl_vector_get(s->x, 2),
             gsl_blas_dnrm2(s->f));
      // Leaving here keeps the failure code in status for the last line of the report; the delta
      // test would overwrite it.
      if (status)
        break;
      // Each component must satisfy |dx| < 1e-4 + 1e-4 |x|; for a parameter near 5 the bound is
      // about 6e-4.
      status = gsl_multifit_test_delta(s->dx, s->x, 1e-4, 1e-4);
    }
  while (status == GSL_CONTINUE && iter < 500);

  // Row-major storage for 40 rows of 3 columns.
  double jac[120];
  gsl_matrix_view J = gsl_matrix_view_array(jac, 40, 3);
  gsl_multifit_fdfsolver_jac(s, &J.matrix);
  gsl_multifit_covar(&J.matrix, 0.0, covar);
  double chi = gsl_blas_dnrm2(s->f);
  // 37 is 40 observations minus 3 parameters. Errors are only ever enlarged: chi = 5.444 gives
  // 5.444 / 6.083 = 0.895, so c stays 1.
  double c = GSL_MAX_DBL(1, chi / sqrt(37.0));
  printf("chisq/dof = %g\n", pow(chi, 2.0) / 37.0);
  printf("A      = %.5f +/- %.5f\n", gsl_vector_get(s->x, 0), c * sqrt(gsl_matrix_get(covar, 0, 0)));
  printf("lambda = %.5f +/- %.5f\n", gsl_vector_get(s->x, 1), c * sqrt(gsl_matrix_get(covar, 1, 1)));
  printf("b      = %.5f +/- %.5f\n", gsl_vector_get(s->x, 2), c * sqrt(gsl_matrix_get(covar, 2, 2)));
  printf("status = %s\n", gsl_strerror(status));
  gsl_multifit_fdfsolver_free(s);
  gsl_matrix_free(covar);
  gsl_rng_free(r);
  return 0;
}
