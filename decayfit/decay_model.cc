/*
 * Evaluates an exponential decay with offset, and its derivatives, at t = 0, 1, 2, ... for a GSL
 * least-squares solver. Both single callbacks read the measurement record through params and fill
 * one output row per observation; the combined one runs them in turn on the same x. The record is
 * only read, so calls do not affect one another.
 */
#include "decay_model.h"

#include <cmath>

#include <gsl/gsl_errno.h>

int
decay_residuals(const gsl_vector *x, void *params, gsl_vector *f)
{
  const decay_data *d = static_cast<const decay_data *>(params);
  const std::uint32_t n = d->n;
  const double *y = d->y;
  const double *sigma = d->sigma;

  const double A = gsl_vector_get(x, 0);
  const double lambda = gsl_vector_get(x, 1);
  const double b = gsl_vector_get(x, 2);

  for (std::uint32_t i = 0; i < n; i++)
    {
      const double t = static_cast<double>(i);
      const double e = std::exp((-lambda) * t);
      const double Y = e * A + b;  /* the model value, finished before y_i meets it */
      gsl_vector_set(f, i, (Y - y[i]) / sigma[i]);
    }

  return GSL_SUCCESS;
}

int
decay_jacobian(const gsl_vector *x, void *params, gsl_matrix *J)
{
  const decay_data *d = static_cast<const decay_data *>(params);
  const std::uint32_t n = d->n;
  const double *sigma = d->sigma;

  const double A = gsl_vector_get(x, 0);
  const double lambda = gsl_vector_get(x, 1);

  for (std::uint32_t i = 0; i < n; i++)
    {
      const double t = static_cast<double>(i);
      const double s = sigma[i];
      const double e = std::exp((-lambda) * t);  /* serves columns 0 and 1 */
      gsl_matrix_set(J, i, 0, e / s);
      // The grouping fixes the rounding: regrouping these products can change the last bits, which
      // the exact comparisons in the unit tests detect.
      gsl_matrix_set(J, i, 1, (((-t) * A) * e) / s);
      gsl_matrix_set(J, i, 2, 1.0 / s);
    }

  return GSL_SUCCESS;
}

int
decay_residuals_and_jacobian(const gsl_vector *x, void *params,
                             gsl_vector *f, gsl_matrix *J)
{
  decay_residuals(x, params, f);
  decay_jacobian(x, params, J);
  return GSL_SUCCESS;
}
