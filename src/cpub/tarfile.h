// Tar archives of named entries: 512-byte ustar headers (with the magic
// "ustar " of the older GNU form), entry data padded with zero bytes to a
// multiple of 512, and two zero blocks at the end. Sizes of 2^29 bytes and
// more use the base-256 size field. The reader checks each header's
// checksum.
#ifndef ZOLMA_CPUB_TARFILE_H
#define ZOLMA_CPUB_TARFILE_H

#include "cpub/gio.h"

#include <cstdint>
#include <string_view>

namespace ZLM::tarfile {

class TarFormatError : public IO::Error {
public:
  using Error::Error;
};
class TarIOError : public IO::Error {
public:
  using Error::Error;
};
class TarStateError : public IO::Error {
public:
  using Error::Error;
};
class TarPrematureEOFError : public IO::Error {
public:
  using Error::Error;
};
// An entry left with data unread or unwritten, or its padding missing.
struct TarEntryIncompleteError {};

// One entry. The reader's views point into its header block.
struct TarHeader {
  std::string_view name;
  uint32_t mode = 0;
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint64_t size = 0;
  int64_t mtime = 0;  // seconds since 1970; below 1: the writer's creation time
  char typeflag = '0';
  std::string_view linkname;
  std::string_view uname;
  std::string_view gname;
  uint32_t devmajor = 0;
  uint32_t devminor = 0;
  std::string_view prefix;
};

// Fills a 512-byte header block from a header, checksum included.
void build_header(uint8_t block[512], const TarHeader &header, int64_t creation_time) noexcept;
// The checksum of a header block: the sum of its bytes as signed 8-bit
// values, with the checksum field counted as eight spaces.
int64_t header_checksum(const uint8_t block[512]) noexcept;

// The data of one entry: takes exactly the header's size in bytes; more
// fails the writer. Closing it with bytes missing raises
// TarEntryIncompleteError; a complete entry gets its padding when closed or
// destroyed.
class TarEntryWriter : public IO::AbstractWriter {
public:
  TarEntryWriter(IO::AbstractWriter &target, uint64_t size, std::string_view name) noexcept;
  ~TarEntryWriter() override;
  void release() override {}
  uint64_t remaining() const noexcept { return remaining_; }
  std::string_view name() const noexcept { return name_; }

protected:
  uint64_t write_some(const void *data, uint64_t n) override;
  void do_close() override;

private:
  bool write_padding();

  IO::AbstractWriter *target_;
  uint64_t remaining_;
  uint64_t padding_;
  std::string_view name_;
  bool padded_ = false;
};

// Writes an archive into a target writer (not owned).
class TarWriter {
public:
  explicit TarWriter(IO::AbstractWriter &target);
  // Pads a complete open entry and writes the end blocks unless close ran;
  // never raises.
  ~TarWriter();
  TarWriter(const TarWriter &) = delete;
  TarWriter &operator=(const TarWriter &) = delete;

  // An entry of typeflag '0' written at the creation time.
  TarEntryWriter &begin_entry(std::string_view name, uint32_t mode, uint32_t uid, uint32_t gid,
                              std::string_view uname, std::string_view gname, uint64_t size);
  // Closes the open entry (TarEntryIncompleteError when it misses data) and
  // writes the header of the next (TarIOError when not taken).
  TarEntryWriter &write_header(const TarHeader &header);
  // Writes data of the open entry; OutputError unless all bytes are taken.
  uint64_t write(const void *data, uint64_t n);
  // Closes the open entry and writes the end blocks, reporting an entry that
  // misses data (TarEntryIncompleteError) or end blocks not taken
  // (TarIOError).
  void close();

private:
  void close_entry();

  sysenvt *env_;
  IO::AbstractWriter *target_;
  TarEntryWriter *entry_ = nullptr;
  void *entry_storage_;
  int64_t creation_time_;
  int32_t state_ = 0;  // 0 no entry open, 1 an entry open, -1 failed, 2 closed
  uint8_t block_[512];
};

class TarEntryReader : public IO::AbstractReader {
public:
  TarEntryReader(IO::AbstractReader &source, uint64_t size) noexcept;
  ~TarEntryReader() override;
  void release() override {}
  // Reads the padding after a fully read entry and detaches from the
  // source; TarEntryIncompleteError when data were left or the padding is
  // short.
  virtual void skip_padding();
  uint64_t remaining() const noexcept { return remaining_; }

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;

private:
  IO::AbstractReader *source_;
  uint64_t remaining_;
  uint64_t padding_;
};

// Walks the entries of an archive read from a source (not owned).
class TarReader {
public:
  explicit TarReader(IO::AbstractReader &source);
  ~TarReader();
  TarReader(const TarReader &) = delete;
  TarReader &operator=(const TarReader &) = delete;

  // The next entry's header, or none at the end. With data of the current
  // entry unread: skip drops them, otherwise TarStateError.
  const TarHeader *next_entry(bool skip);
  const TarHeader *current() const noexcept { return has_entry_ ? &header_ : nullptr; }
  // Bytes of the current entry; 0 when there is none.
  uint64_t read(void *buffer, uint64_t n);
  // Exactly n bytes of the current entry, else TarIOError.
  uint64_t read_exact(void *buffer, uint64_t n);

private:
  void parse_header();
  const TarHeader *after_zero_block();
  void finish_entry();

  sysenvt *env_;
  IO::AbstractReader *source_;
  void *entry_storage_;
  TarEntryReader *entry_ = nullptr;
  TarHeader header_;
  int32_t has_entry_ = 0;
  int32_t state_ = 0;  // 0 before, 1 entry open, -1 end, -2 -3 -4 failed
  uint8_t block_[512];
};

}  // namespace ZLM::tarfile

#endif
