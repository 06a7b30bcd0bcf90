/* oscillator_model.h: the van der Pol oscillator as an ODE system for GSL.
 *
 * Equation:  y'' - mu (1 - y^2) y' + y = 0,  with damping parameter mu.
 *
 * With the state y[0] = y (displacement) and y[1] = y' (velocity) it is the
 * first-order system
 *
 *   f0 = y0' = y1,
 *   f1 = y1' = -y0 - (mu y1) (y0 y0 - 1),
 *
 * evaluated in exactly that grouping: mu y1 is formed first, then the square
 * of y0 less 1, then their product, which is subtracted from -y0.  Its
 * Jacobian, row by row, is
 *
 *   dfdy(0,0) = 0,                  dfdy(0,1) = 1,
 *   dfdy(1,0) = -2 mu y0 y1 - 1,    dfdy(1,1) = -mu (y0 y0 - 1),
 *
 * (1,0) formed left to right, (1,1) as the difference times -mu; the system
 * does not depend on t, so dfdt = (0, 0).
 *
 * The two functions have the signatures of the members function and jacobian
 * of gsl_odeiv_system, dimension 2:
 *   t       time; has no effect;
 *   y       state, 2 doubles: y0, y1; only read;
 *   f       derivative, 2 doubles: f0, f1; both written;
 *   dfdy    Jacobian, 4 doubles, row by row: (0,0), (0,1), (1,0), (1,1);
 *           all written;
 *   dfdt    time derivative, 2 doubles; both written (zero);
 *   params  address of one double, mu; only read.
 * They keep no state, allocate nothing, test nothing and always return
 * GSL_SUCCESS: values that are not finite go through the arithmetic.
 */
#ifndef OSCILLATOR_MODEL_H
#define OSCILLATOR_MODEL_H

/* f = (y1, -y0 - (mu y1) (y0 y0 - 1)) at the state y. */
int oscillator_rhs(double t, const double y[], double f[], void *params);

/* dfdy and dfdt of oscillator_rhs at the state y. */
int oscillator_jacobian(double t, const double y[], double *dfdy,
                        double dfdt[], void *params);

#endif
