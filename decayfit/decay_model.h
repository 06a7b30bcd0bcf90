/* decay_model.h: the decay model as a nonlinear least-squares problem.
 *
 * Model:  Y(t) = A exp(-lambda t) + b,  parameters x = (A, lambda, b):
 *   A       amplitude, the height above the offset at t = 0;
 *   lambda  decay rate, per unit of t;
 *   b       offset, the level approached for large t when lambda > 0.
 *
 * Observation i (i = 0 .. n-1) is taken at t_i = i, with measured value y_i
 * and error sigma_i.  Its weighted residual, model minus measurement in units
 * of the error, is
 *
 *   f_i = (Y(t_i) - y_i) / sigma_i,
 *
 * and the Jacobian of the residuals with respect to (A, lambda, b) is
 *
 *   J(i,0) = exp(-lambda t_i) / sigma_i,
 *   J(i,1) = -t_i A exp(-lambda t_i) / sigma_i,
 *   J(i,2) = 1 / sigma_i.
 *
 * The three functions have the signatures of the members f, df and fdf of
 * gsl_multifit_function_fdf; `params` is the address of a decay_data record.
 * They rely on x having 3 components, f at least n elements, J at least n
 * rows and 3 columns, and both arrays of the record at least n doubles.
 * They allocate nothing, keep no state and always return GSL_SUCCESS:
 * values that are not finite are written like any other.
 */
#ifndef DECAY_MODEL_H
#define DECAY_MODEL_H

#include <cstdint>

#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

/* The measurements, read-only for the model functions. */
struct decay_data
{
  std::uint32_t n;      /* number of observations */
  const double *y;      /* measured values y_0 .. y_{n-1} */
  const double *sigma;  /* errors (standard deviations) sigma_0 .. sigma_{n-1} */
};

/* f_i for i = 0 .. n-1 at the parameters x. */
int decay_residuals(const gsl_vector *x, void *params, gsl_vector *f);

/* J(i,0), J(i,1), J(i,2) for i = 0 .. n-1 at the parameters x. */
int decay_jacobian(const gsl_vector *x, void *params, gsl_matrix *J);

/* decay_residuals and then decay_jacobian, with the same x and params. */
int decay_residuals_and_jacobian(const gsl_vector *x, void *params,
                                 gsl_vector *f, gsl_matrix *J);

#endif
