// Symmetric sparse pattern of the interior-point factorization. Its arrays
// are set by that factorization; this module gives its release only.
#ifndef ZOLMA_CPUB_SPSYMP_H
#define ZOLMA_CPUB_SPSYMP_H

struct sysenvt;
struct mathenvt;

enum { SPSYMP_NUMARRAYS = 8 };

struct spsympt {
  sysenvt *env;
  mathenvt *menv;
  void *arrays[SPSYMP_NUMARRAYS];  // owned, allocated through env
  double *values;                  // owned, allocated through the math environment
};

// Frees the arrays, the values and the record; a null handle is accepted.
void spsymp_destroy(spsympt **pattern);

#endif
