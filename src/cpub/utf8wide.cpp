// UTF-8 to 16-bit wide characters and back.
//
// A UTF-8 sequence is told by its first byte: 0x00-0x7F stands alone;
// 0xC0-0xDF, 0xE0-0xEF, 0xF0-0xF7, 0xF8-0xFB and 0xFC-0xFD take 1 to 5
// continuation bytes; any other first byte (0x80-0xBF, 0xFE, 0xFF) takes 6
// and contributes no bits. Each continuation shifts the value left by six
// bits and adds its low six bits; the low 16 bits of the value are stored.
#include "cpub/utf8wide.h"

namespace {

// Decodes the sequence at input[at]; false when it is malformed.
bool decode(const unsigned char *input, size_t length, size_t *at, uint32_t *value)
{
  unsigned char first = input[*at];
  int more;
  uint32_t v;
  if (first < 0x80) {
    more = 0;
    v = first;
  } else if (first >= 0xC0 && first <= 0xDF) {
    more = 1;
    v = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    more = 2;
    v = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF7) {
    more = 3;
    v = first & 0x07;
  } else if (first >= 0xF8 && first <= 0xFB) {
    more = 4;
    v = first & 0x03;
  } else if (first == 0xFC || first == 0xFD) {
    more = 5;
    v = first & 0x01;
  } else {
    more = 6;
    v = 0;
  }
  size_t pos = *at + 1;
  for (int i = 0; i < more; ++i, ++pos) {
    if (pos >= length || input[pos] < 0x80 || input[pos] > 0xBF) return false;
    v = (v << 6) + (input[pos] & 0x3F);
  }
  *at = pos;
  *value = v;
  return true;
}

size_t encodedlength(uint16_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : 3; }

}  // namespace

int utf8_to_wchar(const char *input, size_t length, uint16_t *output, size_t capacity,
                  size_t *consumed, size_t *written)
{
  const auto *bytes = reinterpret_cast<const unsigned char *>(input);
  bool counting = !output || capacity == 0;
  size_t at = 0, units = 0;
  while (at < length && (counting || units < capacity - 1)) {
    uint32_t value;
    if (!decode(bytes, length, &at, &value)) {
      if (!counting) output[units] = 0;
      if (consumed) *consumed = at;
      return 0;
    }
    if (!counting) output[units] = static_cast<uint16_t>(value);
    ++units;
  }
  if (!counting) output[units] = 0;
  if (consumed) *consumed = at;
  if (written) *written = units;
  return 1;
}

void wchar_to_utf8(const uint16_t *input, size_t length, char *output, size_t capacity,
                   size_t *consumed, size_t *written)
{
  size_t units = 0, bytes = 0;
  if (!output || capacity == 0) {
    for (; units < length; ++units) bytes += encodedlength(input[units]);
  } else {
    for (; units < length; ++units) {
      uint16_t u = input[units];
      size_t need = encodedlength(u);
      if (bytes + need >= capacity) break;
      auto *out = reinterpret_cast<unsigned char *>(output) + bytes;
      if (need == 1) {
        out[0] = static_cast<unsigned char>(u);
      } else if (need == 2) {
        out[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      } else {
        out[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      }
      bytes += need;
    }
    output[bytes] = '\0';
  }
  if (consumed) *consumed = units;
  if (written) *written = bytes;
}
