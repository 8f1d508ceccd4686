// Tar archive writer and reader. Failures raise the ZLM::tarfile errors
// naming this module and line; an entry left incomplete raises
// TarEntryIncompleteError.
#include "cpub/tarfile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

namespace ZLM::tarfile {

using IO::tarfile_file;

namespace {
// Headers, entry data and the end mark are all laid out in units of this size, so padding and
// block reads depend on it.
constexpr uint64_t kBlock = 512;
// Sizes from 2^29 (512 MiB) on are written in binary rather than octal. parse_header accepts both
// forms, so an octal size above this limit is still read.
constexpr uint64_t kBase256From = uint64_t(1) << 29;
// Two blocks long because the end mark is written from it in one call; padding and the zero-block
// test use only the front part.
const uint8_t kZeros[1024] = {};

// Bytes needed to reach the next block boundary, 0 to 511. The outer remainder turns 512 into 0
// for sizes that already fit: 1000 gives 512 - 488 = 24, while 1024 gives 0.
uint64_t padding_of(uint64_t size) noexcept { return (kBlock - size % kBlock) % kBlock; }

// Text longer than the field is cut, and text that fills it gets no zero byte. Shorter text relies
// on the block having been cleared beforehand.
void put_text(uint8_t *field, size_t width, std::string_view text) noexcept
{
  const size_t n = std::min(width, text.size());
  if (n > 0) std::memcpy(field, text.data(), n);
}

// `digits` octal digits of the value (its low 3·digits bits), then a zero
// byte.
void put_octal(uint8_t *field, int digits, uint64_t value) noexcept
{
  // Filled from the last digit backwards, so leading places become '0': seven digits of 420 give
  // "0000644". The field must have room for digits + 1 bytes.
  for (int k = digits - 1; k >= 0; --k) {
    field[k] = static_cast<uint8_t>('0' + (value & 7));
    value >>= 3;
  }
  field[digits] = 0;
}

// The view ends at the first zero byte or at the field's width, so a completely filled field is
// read properly. It points into the block and holds only until the block is overwritten.
std::string_view field_text(const uint8_t *field, size_t width) noexcept
{
  const auto *text = reinterpret_cast<const char *>(field);
  return {text, static_cast<size_t>(std::find(field, field + width, 0) - field)};
}

// Octal digits from the start of a field, ended by a zero byte or the end
// of the field.
bool parse_octal(const uint8_t *field, size_t width, uint64_t &value) noexcept
{
  value = 0;
  size_t k = 0;
  for (; k < width && field[k] >= '0' && field[k] <= '7'; ++k) value = value * 8 + (field[k] - '0');
  // An empty field counts as 0, while a leading space or any other stray character before the zero
  // byte makes the field invalid.
  return k == width || field[k] == 0;
}

// The line argument is the position the error reports, so that each header field can be told apart
// in a failure.
template <class T>
T octal_field(const uint8_t *block, size_t offset, size_t width, int line)
{
  uint64_t value;
  if (!parse_octal(block + offset, width, value)) throw TarFormatError(tarfile_file, line);
  return static_cast<T>(value);
}

bool all_zero(const uint8_t *block) noexcept
{
  return std::memcmp(block, kZeros, kBlock) == 0;
}

// The stored checksum matches when it equals the sum of the bytes taken as
// signed (as written here) or as unsigned values (as other tools write it).
bool checksum_matches(const uint8_t *block) noexcept
{
  // Unlike parse_octal, this skips leading spaces and accepts whatever follows the digits, but it
  // insists on at least one digit.
  const uint8_t *field = block + 148;
  size_t k = 0;
  while (k < 8 && field[k] == ' ') ++k;
  uint64_t stored = 0;
  size_t digits = 0;
  for (; k < 8 && field[k] >= '0' && field[k] <= '7'; ++k, ++digits) stored = stored * 8 + (field[k] - '0');
  if (digits == 0) return false;
  // The two sums differ by 256 for each byte of 128 or more outside the checksum field: 0xE9
  // counts as 233 here and as -23 in header_checksum. For plain ASCII headers they are equal.
  int64_t as_unsigned = 0;
  for (size_t i = 0; i < kBlock; ++i) as_unsigned += (i >= 148 && i < 156) ? ' ' : block[i];
  int64_t as_signed = header_checksum(block);
  return static_cast<int64_t>(stored) == as_unsigned || static_cast<int64_t>(stored) == as_signed;
}
}  // namespace

// The eight bytes of the checksum field count as spaces whatever they hold, so the result is the
// same before and after the checksum is stored.
int64_t header_checksum(const uint8_t block[512]) noexcept
{
  int64_t sum = 0;
  for (size_t i = 0; i < kBlock; ++i)
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<int8_t>(block[i]);
  return sum;
}

void build_header(uint8_t block[512], const TarHeader &h, int64_t creation_time) noexcept
{
  // Clearing first supplies the zero bytes after short texts and in the parts of the block that
  // are not set below.
  std::memset(block, 0, kBlock);
  put_text(block + 0, 100, h.name);
  // The mask keeps 21 bits, exactly what seven octal digits can hold; the eighth byte is the
  // terminator.
  put_octal(block + 100, 7, h.mode & 0x1FFFFF);
  put_octal(block + 108, 7, h.uid & 0x1FFFFF);
  put_octal(block + 116, 7, h.gid & 0x1FFFFF);
  if (h.size < kBase256From) {
    put_octal(block + 124, 11, h.size);
  } else {
    // The size goes big-endian into bytes 128 to 135, and the top bit of byte 124 marks the binary
    // form. For 2^29 only byte 132 is non-zero, with 0x20.
    for (int k = 0; k < 8; ++k) block[135 - k] = static_cast<uint8_t>(h.size >> (8 * k));
    block[124] = 0x80;
  }
  // A time below 1 means "not given" and takes the time at which the writer was made; begin_entry
  // relies on this by passing 0.
  int64_t mtime = h.mtime < 1 ? creation_time : h.mtime;
  put_octal(block + 136, 11, static_cast<uint64_t>(mtime) & 0x1FFFFFFFFull);
  block[156] = static_cast<uint8_t>(h.typeflag);
  put_text(block + 157, 100, h.linkname);
  std::memcpy(block + 257, "ustar ", 6);
  std::memcpy(block + 263, "00", 2);
  put_text(block + 265, 32, h.uname);
  put_text(block + 297, 32, h.gname);
  put_octal(block + 329, 7, h.devmajor & 0x1FFFFF);
  put_octal(block + 337, 7, h.devminor & 0x1FFFFF);
  put_text(block + 345, 155, h.prefix);
  // Must stay the last step, since the sum covers every other field.
  put_octal(block + 148, 7, static_cast<uint64_t>(header_checksum(block)) & 0x1FFFFF);
}

// ---------------------------------------------------------------------------
// TarEntryWriter

TarEntryWriter::TarEntryWriter(IO::AbstractWriter &target, uint64_t size,
                               std::string_view name) noexcept
    : AbstractWriter(target.environment()), target_(&target), remaining_(size),
      padding_(padding_of(size)), name_(name)
{
}

// Pads a complete entry that was never closed, so that the next header starts on a block boundary.
// An incomplete entry gets no padding, and errors are swallowed because a destructor must not
// throw.
TarEntryWriter::~TarEntryWriter()
{
  if (!padded_ && remaining_ == 0) {
    try {
      write_padding();
    } catch (...) {
    }
  }
}

// Accepts no more than the size announced in the header, so surplus data cannot run into the next
// block. Only bytes the target really took are counted.
uint64_t TarEntryWriter::write_some(const void *data, uint64_t n)
{
  if (remaining_ == 0) return 0;
  uint64_t got = target_->write(data, std::min(remaining_, n));
  remaining_ -= got;
  return got;
}

bool TarEntryWriter::write_padding()
{
  // Set before the write so that the destructor does not try the padding a second time after a
  // failure.
  padded_ = true;
  return target_->write_all(kZeros, padding_) == padding_;
}

void TarEntryWriter::do_close()
{
  if (remaining_ > 0) throw TarEntryIncompleteError();
  if (!padded_ && !write_padding()) throw TarIOError(tarfile_file, 350);
}

// ---------------------------------------------------------------------------
// TarWriter

TarWriter::TarWriter(IO::AbstractWriter &target)
    : env_(target.environment()), target_(&target), creation_time_(std::time(nullptr))
{
  // One piece of raw storage serves all entries in turn: each is built in it by placement new and
  // destroyed by an explicit destructor call.
  entry_storage_ = sysenv_alloc(env_, tarfile_file, 240, 1, sizeof(TarEntryWriter));
  if (!entry_storage_) throw std::bad_alloc();
}

TarWriter::~TarWriter()
{
  // The entry goes before the end mark is written, because its destructor may still write padding
  // to the target.
  if (entry_) entry_->~TarEntryWriter();
  entry_ = nullptr;
  sysenv_free(env_, tarfile_file, 250, entry_storage_);
  if (state_ != 2 && !target_->has_failed() && !target_->is_closed()) {
    try {
      target_->write_all(kZeros, 2 * kBlock);
    } catch (...) {
    }
  }
}

// Closes the open entry; an entry that misses data leaves the archive failed.
void TarWriter::close_entry()
{
  if (!entry_) return;
  TarEntryWriter *entry = entry_;
  // Cleared before closing so that the destructor of TarWriter cannot destroy the entry again if
  // the close throws. Release destroys it on both paths.
  entry_ = nullptr;
  struct Release {
    TarEntryWriter *e;
    ~Release() { e->~TarEntryWriter(); }
  } release{entry};
  try {
    entry->close();
  } catch (...) {
    // A negative state makes write_header refuse further entries.
    state_ = -1;
    throw;
  }
  state_ = 0;
}

TarEntryWriter &TarWriter::begin_entry(std::string_view name, uint32_t mode, uint32_t uid,
                                       uint32_t gid, std::string_view uname,
                                       std::string_view gname, uint64_t size)
{
  TarHeader h;
  h.name = name;
  h.mode = mode;
  h.uid = uid;
  h.gid = gid;
  h.size = size;
  h.mtime = 0;
  h.typeflag = '0';
  h.uname = uname;
  h.gname = gname;
  return write_header(h);
}

// Finishes the previous entry, writes the header and opens the new entry. The returned reference
// points into the shared storage, so it ends with the next write_header, close or the writer's
// destruction. States are 0 between entries, 1 with an entry open, 2 closed and -1 failed.
TarEntryWriter &TarWriter::write_header(const TarHeader &header)
{
  if (state_ < 0 || state_ == 2) throw TarFormatError(tarfile_file, 276);
  close_entry();
  build_header(block_, header, creation_time_);
  if (target_->write_all(block_, kBlock) != kBlock) {
    state_ = -1;
    throw TarIOError(tarfile_file, 322);
  }
  entry_ = ::new (entry_storage_) TarEntryWriter(*target_, header.size, header.name);
  state_ = 1;
  return *entry_;
}

uint64_t TarWriter::write(const void *data, uint64_t n)
{
  // Without an open entry, or when the data exceed what is left of the announced size, the call
  // raises an error instead of returning a short count.
  if (!entry_ || entry_->write_all(data, n) != n) throw IO::OutputError(tarfile_file, 338);
  return n;
}

void TarWriter::close()
{
  if (state_ == 2) return;
  close_entry();
  // Set before the end mark is written, so neither a second close nor the destructor writes it
  // again.
  state_ = 2;
  if (target_->write_all(kZeros, 2 * kBlock) != 2 * kBlock) throw TarIOError(tarfile_file, 362);
}

// ---------------------------------------------------------------------------
// TarEntryReader

TarEntryReader::TarEntryReader(IO::AbstractReader &source, uint64_t size) noexcept
    : AbstractReader(source.environment()), source_(&source), remaining_(size),
      padding_(padding_of(size))
{
}

TarEntryReader::~TarEntryReader()
{
  try {
    skip_padding();
  } catch (...) {
  }
}

uint64_t TarEntryReader::read_some(void *buffer, uint64_t n)
{
  if (!source_ || remaining_ == 0) return 0;
  uint64_t got = source_->read(buffer, std::min(remaining_, n));
  remaining_ -= got;
  return got;
}

// Detaches the entry from the source after consuming its padding. It works once: source_ is then
// null, later calls do nothing and read_some returns 0. Unread data or short padding raises the
// error, but only after detaching, so the destructor does not repeat the attempt.
void TarEntryReader::skip_padding()
{
  if (!source_ || (remaining_ == 0 && padding_ == 0)) {
    source_ = nullptr;
    return;
  }
  bool complete = remaining_ == 0;
  if (complete) {
    uint8_t pad[kBlock];
    complete = source_->read_full(pad, padding_) == padding_;
  }
  source_ = nullptr;
  if (!complete) throw TarEntryIncompleteError();
}

// ---------------------------------------------------------------------------
// TarReader

TarReader::TarReader(IO::AbstractReader &source)
    : env_(source.environment()), source_(&source)
{
  entry_storage_ = sysenv_alloc(env_, tarfile_file, 420, 1, sizeof(TarEntryReader));
  if (!entry_storage_) throw std::bad_alloc();
}

TarReader::~TarReader()
{
  // Moves the source past the padding of a fully read entry, leaving it at the next header. The
  // entry is destroyed even if that fails.
  if (entry_) {
    try {
      entry_->skip_padding();
    } catch (...) {
      state_ = -2;
    }
    entry_->~TarEntryReader();
  }
  sysenv_free(env_, tarfile_file, 425, entry_storage_);
}

// Leaves the current entry, dropping unread data when asked to.
void TarReader::finish_entry()
{
  TarEntryReader *entry = entry_;
  entry_ = nullptr;
  struct Release {
    TarEntryReader *e;
    ~Release() { e->~TarEntryReader(); }
  } release{entry};
  try {
    entry->skip_padding();
  } catch (...) {
    state_ = -3;
    throw;
  }
  state_ = 0;
}

void TarReader::parse_header()
{
  const uint8_t *b = block_;
  if (!checksum_matches(b)) {
    state_ = -4;
    throw TarFormatError(tarfile_file, 550);
  }
  // Collected in a local header, so header_ keeps its former contents when a field turns out to be
  // malformed.
  TarHeader h;
  h.name = field_text(b + 0, 100);
  h.mode = octal_field<uint32_t>(b, 100, 8, 562);
  h.uid = octal_field<uint32_t>(b, 108, 8, 564);
  h.gid = octal_field<uint32_t>(b, 116, 8, 566);
  // The counterpart of the binary size in build_header: bytes 128 to 135 are joined with the most
  // significant first.
  if (b[124] & 0x80) {
    h.size = 0;
    for (int k = 128; k < 136; ++k) h.size = h.size << 8 | b[k];
  } else {
    h.size = octal_field<uint64_t>(b, 124, 12, 569);
  }
  h.mtime = 0;
  h.typeflag = static_cast<char>(b[156]);
  h.linkname = field_text(b + 157, 100);
  h.uname = field_text(b + 265, 32);
  h.gname = field_text(b + 297, 32);
  h.devmajor = octal_field<uint32_t>(b, 329, 8, 572);
  h.devminor = octal_field<uint32_t>(b, 337, 8, 574);
  h.prefix = field_text(b + 345, 155);
  header_ = h;
}

// A zero block must be followed by another zero block or by nothing.
const TarHeader *TarReader::after_zero_block()
{
  uint64_t got = source_->read_full(block_, kBlock);
  // Set before the checks, so the archive counts as ended even when the second block is bad, and
  // later next_entry calls return null.
  state_ = -1;
  if (got == 0) return nullptr;
  if (got < kBlock) throw TarPrematureEOFError(tarfile_file, 524);
  if (!all_zero(block_)) throw TarPrematureEOFError(tarfile_file, 529);
  return nullptr;
}

const TarHeader *TarReader::next_entry(bool skip)
{
  // Reads deliver nothing until a new header has been accepted. After a refusal for unread data
  // the entry itself stays open, and a further call with skip set can still pass over it.
  has_entry_ = 0;
  if (state_ < -4 || state_ > 1) throw TarStateError(tarfile_file, 591);
  // States -2 to -4 record earlier failures, after which the position in the source is no longer
  // known to be a header.
  if (state_ <= -2) throw TarFormatError(tarfile_file, 467);
  if (state_ == -1) return nullptr;
  if (state_ == 1) {
    if (entry_->remaining() > 0) {
      if (!skip) throw TarStateError(tarfile_file, 484);
      uint8_t drop[4096];
      // A read of 0 with data still due means the source ended inside the entry.
      while (entry_->remaining() > 0)
        if (entry_->read(drop, sizeof drop) == 0) throw TarFormatError(tarfile_file, 478);
    }
    finish_entry();
  }

  uint64_t got = source_->read_full(block_, kBlock);
  // A source that ends exactly on a block boundary is a normal end, even without zero blocks.
  if (got == 0) {
    state_ = -1;
    return nullptr;
  }
  if (got < kBlock) {
    state_ = -1;
    throw TarPrematureEOFError(tarfile_file, 505);
  }
  // Only these six bytes are compared; the two version characters after them are not checked.
  if (std::memcmp(block_ + 257, "ustar ", 6) == 0) {
    parse_header();
    entry_ = ::new (entry_storage_) TarEntryReader(*source_, header_.size);
    state_ = 1;
    has_entry_ = 1;
    return &header_;
  }
  if (!all_zero(block_)) {
    state_ = -4;
    throw TarFormatError(tarfile_file, 543);
  }
  return after_zero_block();
}

uint64_t TarReader::read(void *buffer, uint64_t n)
{
  return entry_ && has_entry_ ? entry_->read(buffer, n) : 0;
}

uint64_t TarReader::read_exact(void *buffer, uint64_t n)
{
  uint64_t got = entry_ && has_entry_ ? entry_->read_full(buffer, n) : 0;
  // Also raised when no entry is current, unless n is 0.
  if (got < n) throw TarIOError(tarfile_file, 431);
  return got;
}

}  // namespace ZLM::tarfile
