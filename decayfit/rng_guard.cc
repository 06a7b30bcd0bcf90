#include "rng_guard.h"

#include <cstdint>
#include <cstdio>

#include <gsl/gsl_errno.h>

namespace {

/* 40 Gaussian deviates take about 100 draws.  A generator that starts badly
   but recovers takes some thousands (gfsr4 with seed 2^31: 7264), and must
   not be refused. */
constexpr unsigned long MAX_DRAWS = 1000000;

struct
{
  const gsl_rng_type *inner;  /* the generator that does the work */
  gsl_rng_type outer;         /* its copy, with the two checks put in */
  unsigned long seed;
  unsigned long draws;        /* uniform numbers drawn since seeding */
} guard;

void
refuse_seed()
{
  char reason[128];
  std::snprintf(reason, sizeof reason, "generator %s cannot use seed %lu",
                guard.inner->name, guard.seed);
  gsl_error(reason, __FILE__, __LINE__, GSL_EINVAL);
}

void
guarded_set(void *state, unsigned long seed)
{
  guard.seed = seed;
  guard.draws = 0;
  if ((guard.inner == gsl_rng_ran1 || guard.inner == gsl_rng_ran2) && seed > UINT32_MAX)
    refuse_seed();
  guard.inner->set(state, seed);
}

double
guarded_get_double(void *state)
{
  if (++guard.draws > MAX_DRAWS)
    refuse_seed();
  return guard.inner->get_double(state);
}

} // namespace

const gsl_rng_type *
rng_guard(const gsl_rng_type *type)
{
  guard.inner = type;
  guard.outer = *type;
  guard.outer.set = guarded_set;
  guard.outer.get_double = guarded_get_double;
  return &guard.outer;
}
