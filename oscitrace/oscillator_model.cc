#include "oscillator_model.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>

int
oscillator_rhs(double, const double y[], double f[], void *params)
{
  const double mu = *static_cast<const double *>(params);

  f[0] = y[1];
  /* mu * y1 is complete before it meets the factor, and the factor is the
     square of y0 less 1; the rounding depends on both. */
  f[1] = -y[0] - (mu * y[1]) * (y[0] * y[0] - 1.0);

  return GSL_SUCCESS;
}

int
oscillator_jacobian(double, const double y[], double *dfdy, double dfdt[],
                    void *params)
{
  const double mu = *static_cast<const double *>(params);

  gsl_matrix_view dfdy_mat = gsl_matrix_view_array(dfdy, 2, 2);
  gsl_matrix *m = &dfdy_mat.matrix;
  gsl_matrix_set(m, 0, 0, 0.0);
  gsl_matrix_set(m, 0, 1, 1.0);
  gsl_matrix_set(m, 1, 0, -2.0 * mu * y[0] * y[1] - 1.0);
  gsl_matrix_set(m, 1, 1, -mu * (y[0] * y[0] - 1.0));

  dfdt[0] = 0.0;
  dfdt[1] = 0.0;

  return GSL_SUCCESS;
}
