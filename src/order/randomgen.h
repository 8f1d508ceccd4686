// Reproducible pseudo-random 32-bit numbers: the Mersenne Twister MT19937,
// seeded by its array initialization from a four-word key, so that a run with
// the same input always draws the same sequence.
//
// Failure meaning: creation gives none when the record cannot be allocated.
#ifndef ZOLMA_ORDER_RANDOMGEN_H
#define ZOLMA_ORDER_RANDOMGEN_H

#include <cstdint>

struct sysenvt;

constexpr int32_t RANDOMGEN_STATEWORDS = 624;

struct randomgen {
  sysenvt *sys;                          // the environment that allocated the record
  uint32_t key[4];                       // the seed key
  uint32_t words[RANDOMGEN_STATEWORDS];  // the generator state
  int32_t position;                      // next state word to temper; 624: regenerate first
};

// A generator seeded with the key {0x123, 0x234, 0x345, 0x456}.
randomgen *randomgen_create(sysenvt *sys);
randomgen *randomgen_createseeded(sysenvt *sys, uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3);
// Seeds the state from the record's key; the next draw regenerates the state.
void randomgen_seedbyarray(randomgen *gen);
uint32_t randomgen_next(randomgen *gen);
// Frees the generator (none does nothing) and sets the handle to none.
void randomgen_destroy(randomgen **gen);

#endif
