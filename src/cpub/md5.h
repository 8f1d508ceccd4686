// MD5 message digest (RFC 1321), used to fingerprint blocks of numeric data.
// Feed bytes with md5_update in any number of calls, then md5_final writes
// the 16-byte digest. The bit count is kept modulo 2^64.
#ifndef ZOLMA_CPUB_MD5_H
#define ZOLMA_CPUB_MD5_H

#include <cstdint>

struct md5t {
  uint32_t count[2];  // bits fed so far, low word then high word
  uint32_t state[4];  // chaining words A, B, C, D
  uint8_t buffer[64]; // the block being filled
};

void md5_init(md5t *md5);
// Adds length bytes; a length of zero or below does nothing.
void md5_update(md5t *md5, const void *data, int32_t length);
// The compression function on one 64-byte block.
void md5_transform(md5t *md5, const uint8_t block[64]);
// Pads, appends the bit count and writes A, B, C, D, each least significant byte first.
void md5_final(md5t *md5, uint8_t digest[16]);

#endif
