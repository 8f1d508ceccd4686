// MT19937 (see randomgen.h): the state of 624 words is regenerated all at
// once every 624 draws, and each draw tempers one state word.
#include "order/randomgen.h"

#include "cpub/sysenv.h"

namespace {

constexpr int32_t kN = RANDOMGEN_STATEWORDS;
constexpr int32_t kM = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfU;
constexpr uint32_t kUpperMask = 0x80000000U;
constexpr uint32_t kLowerMask = 0x7fffffffU;

// Each word depends on the one before it. Position kN marks the block as used up, so the next draw
// regenerates before reading.
void seed_single(randomgen *gen, uint32_t seed)
{
  uint32_t *mt = gen->words;
  mt[0] = seed;
  for (int32_t i = 1; i < kN; ++i)
    mt[i] = 1812433253U * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<uint32_t>(i);
  gen->position = kN;
}

// Joins the top bit of one word to the low 31 bits of the next.
uint32_t twist(uint32_t upper, uint32_t lower, uint32_t far)
{
  uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
  return far ^ (y >> 1) ^ ((y & 1U) ? kMatrixA : 0U);
}

void regenerate(randomgen *gen)
{
  // Position 625 selects the default seed for a state that was never seeded.
  if (gen->position == kN + 1) seed_single(gen, 5489U);
  uint32_t *mt = gen->words;
  int32_t i = 0;
  for (; i < kN - kM; ++i) mt[i] = twist(mt[i], mt[i + 1], mt[i + kM]);
  // From i = 227 on, the far word has already been renewed in this round: 227 + 397 - 624 = 0. The
  // ascending in-place order is therefore part of the sequence.
  for (; i < kN - 1; ++i) mt[i] = twist(mt[i], mt[i + 1], mt[i + kM - kN]);
  mt[kN - 1] = twist(mt[kN - 1], mt[0], mt[kM - 1]);
  gen->position = 0;
}

randomgen *make(sysenvt *sys, uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3)
{
  auto *gen = SYSENV_ALLOC(sys, 1, randomgen);
  if (!gen) return nullptr;
  gen->sys = sys;
  gen->key[0] = k0;
  gen->key[1] = k1;
  gen->key[2] = k2;
  gen->key[3] = k3;
  // Seeding reads the key from the record, so the key must be stored first.
  randomgen_seedbyarray(gen);
  return gen;
}

}  // namespace

randomgen *randomgen_create(sysenvt *sys) { return make(sys, 0x123, 0x234, 0x345, 0x456); }

randomgen *randomgen_createseeded(sysenvt *sys, uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3)
{
  return make(sys, k0, k1, k2, k3);
}

void randomgen_seedbyarray(randomgen *gen)
{
  constexpr int32_t kKeyLength = 4;
  uint32_t *mt = gen->words;
  seed_single(gen, 19650218U);
  int32_t i = 1;
  int32_t j = 0;
  for (int32_t k = kN; k > 0; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525U)) + gen->key[j] +
            static_cast<uint32_t>(j);
    if (++i >= kN) {
      // Copying the last word to the front lets index 1 find its predecessor at index 0 after the
      // wrap.
      mt[0] = mt[kN - 1];
      i = 1;
    }
    if (++j >= kKeyLength) j = 0;
  }
  for (int32_t k = kN - 1; k > 0; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941U)) - static_cast<uint32_t>(i);
    if (++i >= kN) {
      mt[0] = mt[kN - 1];
      i = 1;
    }
  }
  // A set top bit guarantees a state that is not all zero.
  mt[0] = 0x80000000U;
  gen->position = kN;
}

uint32_t randomgen_next(randomgen *gen)
{
  if (gen->position >= kN) regenerate(gen);
  uint32_t y = gen->words[gen->position++];
  // Tempering changes only the returned copy, not the stored word.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680U;
  y ^= (y << 15) & 0xefc60000U;
  y ^= y >> 18;
  return y;
}

void randomgen_destroy(randomgen **gen)
{
  if (!gen || !*gen) return;
  SYSENV_FREE((*gen)->sys, *gen);
  *gen = nullptr;
}
