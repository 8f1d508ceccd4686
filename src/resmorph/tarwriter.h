// A minimal forward-only tar writer: ustar headers of regular files, the
// data of each entry exactly as announced, zero padding to 512-byte blocks
// written lazily before the next header, and two zero blocks at the end.
// Sizes from 2^29 up are written in the base-256 form (0x80, three zero
// bytes, a big-endian 64-bit number). Stream errors pass to the caller.
#ifndef ZOLMA_RESMORPH_TARWRITER_H
#define ZOLMA_RESMORPH_TARWRITER_H

#include <cstdint>
#include <ostream>
#include <string_view>

namespace resmorph {

struct TarWriter {
  char block[512];     // the header being built; zero between uses
  std::ostream *out;   // borrowed
  uint64_t remaining;  // data bytes of the current entry still allowed
  uint64_t pending;    // zero bytes owed to pad the previous entry
};

TarWriter tar_writer(std::ostream &out);

// Pads the previous entry, then writes the header of a regular file entry
// of `size` data bytes (modification time 0).
void begin_entry(TarWriter &w, std::string_view name, uint32_t mode, uint32_t uid, uint32_t gid,
                 std::string_view uname, std::string_view gname, uint64_t size);

// Writes at most the entry's remaining bytes of the data.
void write_entry_data(TarWriter &w, const void *bytes, uint64_t count);

// Pads the last entry and writes the two zero blocks that end the archive.
void end_archive(TarWriter &w);

}  // namespace resmorph

#endif
