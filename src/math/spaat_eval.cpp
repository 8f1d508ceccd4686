// Evaluation of the compiled product A·D·Aᵀ: the block programs run chunk by
// chunk on the parallel-loop context through the caller's per-block
// function, then the global operations through the caller's global function
// in the calling thread. No arithmetic happens here.
//
// Failure: the first non-zero code of a per-block call is kept (compare-and-
// swap from 0); it ends its own chunk, the other chunks run to their end, and
// the global phase is skipped. A missing context is a fatal assertion.
#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "math/spaat.h"

namespace {

struct evalargs {
  const spaatt *rec;
  cottont *cotton;
  int32_t nthreads;
  const int32_t *signbits, *colcount;
  const int64_t *colstart;
  const int32_t *rowidx;
  const double *values;
  const int32_t *count1;
  const int64_t *start1;
  const int32_t *rows1;
  const double *values1;
  const int32_t *count2;
  const int64_t *start2;
  const int32_t *rows2;
  const double *values2;
  void *user;
  spaat_blockfunc blockfn;
  int32_t status;
};

}  // namespace

void spaat_chunkbody(int32_t c, void *args)
{
  evalargs *a = static_cast<evalargs *>(args);
  const spaatt *rec = a->rec;
  for (int32_t k = rec->chunkstart[c]; k < rec->chunkstart[c + 1]; ++k) {
    int32_t count = 0;
    const int32_t *triples = nullptr;
    if (rec->nterms > 0) {
      count = rec->termcount[k];
      triples = rec->termtriples + rec->termpos[k];
    }
    int32_t r = a->blockfn(a->user, a->cotton, a->nthreads, k, rec->n,
                           rec->program + rec->blockpos[k], a->signbits, a->colcount, a->colstart,
                           a->rowidx, a->values, rec->nterms, count, triples, a->count1, a->start1,
                           a->rows1, a->values1, a->count2, a->start2, a->rows2, a->values2);
    if (r != 0) {
      mathenv_statusset(&a->status, r);
      return;
    }
  }
}

int32_t spaat_evaluate(const spaatt *rec, cottont *cotton, int32_t nthreads, int64_t,
                       const int32_t *signbits, const int32_t *colcount, const int64_t *colstart,
                       const int32_t *rowidx, const double *values, const int32_t *count1,
                       const int64_t *start1, const int32_t *rows1, const double *values1,
                       const int32_t *count2, const int64_t *start2, const int32_t *rows2,
                       const double *values2, void *user, spaat_blockfunc blockfn,
                       spaat_globalfunc globalfn, const void *)
{
  SYSENV_ASSERT(rec->sys, cotton != nullptr);
  evalargs a = {rec,    cotton,  nthreads, signbits, colcount, colstart, rowidx,
                values, count1,  start1,   rows1,    values1,  count2,   start2,
                rows2,  values2, user,     blockfn,  0};
  int32_t loop =
      cotton_for32(cotton, nthreads >= 2 ? 1 : 0, 0, rec->nchunks, 1, spaat_chunkbody, &a);
  // A loop that could not run all its chunks is a failure of the evaluation:
  // 1 (out of memory) or the loop's own code.
  if (loop != COTTON_OK) mathenv_statusset(&a.status, loop == COTTON_ERR_SPACE ? 1 : loop);
  int32_t r = __atomic_load_n(&a.status, __ATOMIC_SEQ_CST);
  if (r == 0 && rec->nglobal > 0)
    r = globalfn(user, cotton, nthreads, rec->n, rec->nglobal, rec->globalpos, rec->program,
                 signbits, colcount, colstart, rowidx, values);
  return r;
}
