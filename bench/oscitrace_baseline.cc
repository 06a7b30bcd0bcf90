/* oscitrace_baseline: the plainest straight-line use of the GSL calls that
 * oscitrace makes, as a yardstick for its instruction count.  Same stepper,
 * control, evolve driver, loop and output; the right-hand side sits in this
 * file, the Jacobian is left out (the stepper never calls it) and standard
 * output is left to the C library's exit.
 */
#include <stdio.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv.h>

static int
rhs(double, const double y[], double f[], void *params)
{
  double mu = *(double *) params;
  f[0] = y[1];
  f[1] = -y[0] - (mu * y[1]) * (y[0] * y[0] - 1.0);
  return GSL_SUCCESS;
}

int
main(void)
{
  gsl_odeiv_step *s = gsl_odeiv_step_alloc(gsl_odeiv_step_rk8pd, 2);
  gsl_odeiv_control *c = gsl_odeiv_control_y_new(1e-6, 0.0);
  gsl_odeiv_evolve *e = gsl_odeiv_evolve_alloc(2);

  double mu = 10.0;
  gsl_odeiv_system sys = {rhs, 0, 2, &mu};

  double t = 0.0, t1 = 100.0;
  double h = 1e-6;
  double y[2] = {1.0, 0.0};

  while (t < t1)
    {
      int status = gsl_odeiv_evolve_apply(e, c, s, &sys, &t, t1, &h, y);
      if (status != GSL_SUCCESS)
        break;
      printf("%.5e %.5e %.5e\n", t, y[0], y[1]);
    }

  gsl_odeiv_evolve_free(e);
  gsl_odeiv_control_free(c);
  gsl_odeiv_step_free(s);
  return 0;
}
