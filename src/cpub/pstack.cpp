// Profiling stack of timed sections (see pstack.h). Allocation happens only
// at creation; a failed creation frees what it obtained and gives null.
#include "cpub/pstack.h"

#include "cpub/osutil.h"
#include "cpub/sysenv.h"

void pstack_destroy(pstackt **stack)
{
  if (!stack || !*stack) return;
  pstackt *s = *stack;
  SYSENV_FREE(s->env, s->openwork);
  SYSENV_FREE(s->env, s->openstart);
  SYSENV_FREE(s->env, s->openid);
  SYSENV_FREE(s->env, s->records);
  SYSENV_FREE(s->env, s);
  *stack = nullptr;
}

pstackt *pstack_create(sysenvt *env, int32_t numids, int32_t maxdepth, int64_t startelapsed,
                       int64_t startwork)
{
  pstackt *s = SYSENV_CALLOC(env, 1, pstackt);
  if (!s) return nullptr;
  s->env = env;
  s->startelapsed = startelapsed;
  s->startwork = startwork;
  s->created = osutil_now();
  s->numids = numids;
  s->maxdepth = maxdepth;
  s->records = SYSENV_CALLOC(env, numids, pstack_record);
  s->openid = SYSENV_CALLOC(env, maxdepth, int32_t);
  s->openstart = SYSENV_CALLOC(env, maxdepth, int64_t);
  s->openwork = SYSENV_CALLOC(env, maxdepth, int64_t);
  const bool ids = s->records || numids <= 0;
  const bool stack = (s->openid && s->openstart && s->openwork) || maxdepth <= 0;
  if (!ids || !stack) pstack_destroy(&s);
  return s;
}

void pstack_push(pstackt *s, int32_t id)
{
  SYSENV_ASSERT(s->env, 0 <= id);
  SYSENV_ASSERT(s->env, id < s->numids);
  SYSENV_ASSERT(s->env, s->depth < s->maxdepth);
  s->openid[s->depth] = id;
  s->openstart[s->depth] = osutil_now();
  s->openwork[s->depth] = 0;
  s->depth += 1;
}

int64_t pstack_pop(pstackt *s, int64_t work)
{
  SYSENV_ASSERT(s->env, s->depth > 0);
  s->totalwork += work;
  s->depth -= 1;
  const int32_t d = s->depth;
  const int64_t elapsed = osutil_now() - s->openstart[d];
  const int64_t sectionwork = s->openwork[d] + work;
  pstack_record *r = &s->records[s->openid[d]];
  r->calls += 1;
  r->ticks += elapsed;
  r->work += sectionwork;
  if (d > 0) s->openwork[d - 1] += sectionwork;
  return elapsed;
}

int64_t pstack_elapsedtop(const pstackt *s)
{
  if (s->depth <= 0) return 0;
  return osutil_now() - s->openstart[s->depth - 1];
}

int64_t pstack_elapsedtotal(const pstackt *s) { return osutil_now() - s->created + s->startelapsed; }

int64_t pstack_gettotal(const pstackt *s) { return s->startwork + s->totalwork; }
