// Conversion between UTF-8 text and 16-bit wide characters. Each decoded
// value is stored as one 16-bit unit (no surrogate pairs are formed), and
// overlong forms are accepted; a continuation byte outside 0x80..0xBF (or
// input that ends inside a sequence) is a malformed sequence.
#ifndef ZOLMA_CPUB_UTF8WIDE_H
#define ZOLMA_CPUB_UTF8WIDE_H

#include <cstddef>
#include <cstdint>

// With a buffer of capacity >= 1: decodes at most capacity - 1 units and
// always terminates the buffer. Without one (or capacity 0): counts the units
// the input needs, without the terminator. consumed and written may be none.
// Returns 1, or 0 on a malformed sequence (consumed then tells the bytes
// before it, written is left unset).
int utf8_to_wchar(const char *input, size_t length, uint16_t *output, size_t capacity,
                  size_t *consumed, size_t *written);

// With a buffer of capacity >= 1: encodes whole units while they fit before
// the last byte and always terminates. Without one: counts the bytes needed.
void wchar_to_utf8(const uint16_t *input, size_t length, char *output, size_t capacity,
                   size_t *consumed, size_t *written);

#endif
