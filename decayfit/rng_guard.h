/* rng_guard.h: refuse a seed that the chosen generator cannot use.
 *
 * GSL hands any seed to any generator, and not all of them cope: ran1 and
 * ran2 can read out of bounds with a seed beyond 32 bits, and some seeds
 * leave a generator in a state from which gsl_ran_gaussian rejects every
 * draw, for ever.
 *
 * rng_guard returns a type for gsl_rng_alloc that gives the same numbers as
 * `type`, but calls gsl_error, naming the generator and the seed,
 *
 *   - when ran1 or ran2 is seeded beyond 32 bits;
 *   - when more than a million uniform numbers are drawn after seeding.
 *
 * The guard relies on the error handler not returning, as GSL's default one
 * does not.  Its state is static: it serves one generator at a time, and
 * there is nothing to free.
 */
#ifndef RNG_GUARD_H
#define RNG_GUARD_H

#include <gsl/gsl_rng.h>

const gsl_rng_type *rng_guard(const gsl_rng_type *type);

#endif
