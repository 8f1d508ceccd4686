// Minimal tar writer of the task-file output. Numeric header fields hold
// octal digits, most significant first; the checksum is the sum of the
// header's bytes taken as signed 8-bit values, the checksum field counted
// as eight blanks.
#include "resmorph/tarwriter.h"

#include <algorithm>
#include <cstring>

namespace resmorph {

namespace {

// value as `width` octal digits with leading zeros, no terminator.
void put_octal(char *field, int width, uint64_t value)
{
  for (int i = width - 1; i >= 0; --i) {
    field[i] = static_cast<char>('0' + (value & 7));
    value >>= 3;
  }
}

void write_padding(TarWriter &w)
{
  w.out->write(w.block, static_cast<std::streamsize>(w.pending));
  w.pending = 0;
}

}  // namespace

TarWriter tar_writer(std::ostream &out)
{
  TarWriter w{};
  w.out = &out;
  return w;
}

void begin_entry(TarWriter &w, std::string_view name, uint32_t mode, uint32_t uid, uint32_t gid,
                 std::string_view uname, std::string_view gname, uint64_t size)
{
  write_padding(w);
  char *h = w.block;
  std::memcpy(h, name.data(), std::min<size_t>(name.size(), 100));
  put_octal(h + 100, 8, mode);
  put_octal(h + 108, 8, uid);
  put_octal(h + 116, 8, gid);
  if (size == 0) {
    put_octal(h + 124, 11, 0);
  } else if (size < (uint64_t{1} << 29)) {
    put_octal(h + 124, 12, size);
  } else {
    h[124] = static_cast<char>(0x80);
    for (int i = 0; i < 8; ++i) h[128 + i] = static_cast<char>(size >> (56 - 8 * i));
  }
  put_octal(h + 136, 11, 0);
  h[156] = '0';
  std::memcpy(h + 257, "ustar 00", 8);
  std::memcpy(h + 265, uname.data(), std::min<size_t>(uname.size(), 32));
  std::memcpy(h + 297, gname.data(), std::min<size_t>(gname.size(), 32));
  put_octal(h + 329, 7, 0);
  put_octal(h + 337, 7, 0);
  std::memset(h + 148, ' ', 8);
  int64_t sum = 0;
  for (char c : w.block) sum += static_cast<signed char>(c);
  put_octal(h + 148, 8, static_cast<uint64_t>(sum));
  w.out->write(w.block, sizeof w.block);
  std::memset(w.block, 0, sizeof w.block);
  w.remaining = size;
  w.pending = (512 - size % 512) % 512;
}

void write_entry_data(TarWriter &w, const void *bytes, uint64_t count)
{
  const uint64_t n = std::min(count, w.remaining);
  w.out->write(static_cast<const char *>(bytes), static_cast<std::streamsize>(n));
  w.remaining -= n;
}

void end_archive(TarWriter &w)
{
  write_padding(w);
  w.out->write(w.block, sizeof w.block);
  w.out->write(w.block, sizeof w.block);
}

}  // namespace resmorph
