/* exact_arithmetic.h: stop a compilation whose doubles would not be IEEE
 * doubles, each operation rounded once.  The build includes this file ahead
 * of every source file.
 *
 *   __GCC_IEC_559         0 under GCC's value-changing options;
 *   __FINITE_MATH_ONLY__  1 under -ffast-math, in Clang too, which lacks the
 *                         macro above;
 *   __FLT_EVAL_METHOD__   not 0 when intermediate results may be wider than
 *                         their type, as on the x87.
 */
#if (defined __GCC_IEC_559 && __GCC_IEC_559 == 0) || __FINITE_MATH_ONLY__ \
  || __FLT_EVAL_METHOD__ != 0
#error "the compiler flags ask for inexact floating point"
#endif
