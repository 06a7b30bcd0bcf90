/* oscitrace: integrates the van der Pol oscillator with mu = 10 from t = 0 to
 * t = 100, starting at (y0, y1) = (1, 0), with GSL's Prince-Dormand (8,9)
 * stepper under adaptive step-size control (absolute tolerance 1e-6 on y),
 * and prints "t y0 y1" after every accepted step.  Arguments are ignored.
 */
#include <cstdio>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv.h>

#include "oscillator_model.h"
#include "stdout_close.h"

int
main()
{
  gsl_odeiv_step *step = gsl_odeiv_step_alloc(gsl_odeiv_step_rk8pd, 2);
  gsl_odeiv_control *control = gsl_odeiv_control_y_new(1e-6, 0.0);
  gsl_odeiv_evolve *evolve = gsl_odeiv_evolve_alloc(2);

  double mu = 10.0;
  gsl_odeiv_system sys = {oscillator_rhs, oscillator_jacobian, 2, &mu};

  double t = 0.0;
  const double t1 = 100.0;
  double h = 1e-6;
  double y[2] = {1.0, 0.0};

  /* One pass per accepted step; the driver ends the last step exactly at t1,
     so the strict test stops the loop there.  A failing right-hand side
     would end it early, without a line for that call. */
  while (t < t1)
    {
      const int status =
        gsl_odeiv_evolve_apply(evolve, control, step, &sys, &t, t1, &h, y);
      if (status != GSL_SUCCESS)
        break;
      std::printf("%.5e %.5e %.5e\n", t, y[0], y[1]);
    }

  gsl_odeiv_evolve_free(evolve);
  gsl_odeiv_control_free(control);
  gsl_odeiv_step_free(step);

  /* A failed write of the trace is reported here, after the teardown. */
  return stdout_close("oscitrace");
}
