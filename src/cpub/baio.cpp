// Binary archive reader and writer. Every failure raises one of the
// ZLM::baio errors naming this module and its line; a malformed archive also
// names the byte position.
#include "cpub/baio.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ZLM::baio {

using IO::baio_file;

namespace {
// A counted array's length prefix has five bits in its first byte and at most six further bytes, 5
// + 48 = 53 bits. An array of 2^53 bytes or more cannot be expressed that way and is written as a
// stream.
constexpr uint64_t kLongestCounted = uint64_t(1) << 53;

// Zero means unknown letter; next_item turns it into a FormatError, so a type it returns carries a
// known code.
uint8_t letter_code(char c) noexcept
{
  switch (c) {
  case 'b': return type_b;
  case 'B': return type_B;
  case 'h': return type_h;
  case 'H': return type_H;
  case 'i': return type_i;
  case 'I': return type_I;
  case 'l': return type_l;
  case 'L': return type_L;
  case 'f': return type_f;
  case 'd': return type_d;
  default: return 0;
  }
}

// Reads the item of a signature at `pos` and moves past it. False at the end
// of the signature; FormatError (796) for an unknown letter.
bool next_item(const char *sig, uint32_t length, int32_t &pos, ValueType &type)
{
  // The position counts characters, not items: in "i[d" it goes 0, 1, 3. Reader and writer both
  // step through signatures here and so agree on where an item ends.
  if (static_cast<uint32_t>(pos) >= length) return false;
  bool array = sig[pos] == '[';
  // A '[' at the very end has no letter after it. The zero used instead is an unknown letter, so
  // this ends in the error below and not in a read past the signature.
  char letter = array ? (static_cast<uint32_t>(pos) + 1 < length ? sig[pos + 1] : 0) : sig[pos];
  uint8_t code = letter_code(letter);
  if (code == 0) throw FormatError(baio_file, 796, 0);
  pos += array ? 2 : 1;
  type = {code, static_cast<uint8_t>(array)};
  return true;
}

// Reverses each element in place. One-byte elements need nothing, and bytes after the last whole
// element are left as they are.
void reverse_elements(uint8_t *data, uint64_t bytes, uint32_t element) noexcept
{
  if (element < 2) return;
  for (uint64_t at = 0; at + element <= bytes; at += element)
    std::reverse(data + at, data + at + element);
}

// Gives raw memory. Value readers and writers are built in it by placement new and ended by an
// explicit destructor call, so opening a value allocates nothing; the memory must go back through
// sysenv_free.
void *storage(sysenvt *env, size_t bytes)
{
  void *p = sysenv_alloc(env, baio_file, 480, 1, bytes);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

uint32_t element_size(uint8_t code) noexcept
{
  // Indexed by type code, with size 0 for code 0 and for codes past the table. Callers divide by
  // the result, which is fine as long as the code came from next_item.
  static const uint8_t sizes[] = {0, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
  return code < sizeof sizes ? sizes[code] : 0;
}

// ---------------------------------------------------------------------------
// Value readers. Two-byte elements are not read (h and H values are refused).

FixedSizeReader::FixedSizeReader(IO::BufferedReader &source, uint64_t bytes, uint32_t element,
                                 bool reversed)
    : AbstractReader(source.environment()), source_(&source), remaining_(bytes),
      element_(element), reversed_(reversed)
{
}

uint64_t FixedSizeReader::read_some(void *buffer, uint64_t n)
{
  if (element_ == 2) throw IOError(baio_file, 121);
  // Whole elements are handed out: with 4-byte elements, 40 bytes remaining and n = 10, count is 2
  // and 8 bytes are read. A buffer smaller than one element gives 0 even though data remains.
  uint64_t count = std::min(remaining_, n) / element_;
  if (count == 0) return 0;
  // If the source ends early, fewer items arrive and remaining_ stays above zero, which
  // check_complete later reports.
  uint64_t bytes = source_->read_items(buffer, element_, count) * element_;
  remaining_ -= bytes;
  if (reversed_) reverse_elements(static_cast<uint8_t *>(buffer), bytes, element_);
  return bytes;
}

void FixedSizeReader::check_complete()
{
  // Runs when the archive reader leaves the value. A value must be read to its end; leftover bytes
  // are an error and are not skipped.
  if (remaining_ != 0) throw StateError(baio_file, 938);
}

StreamReader::StreamReader(IO::BufferedReader &source, uint32_t element, bool reversed)
    : AbstractReader(source.environment()), source_(&source), element_(element),
      reversed_(reversed)
{
}

uint64_t StreamReader::read_some(void *buffer, uint64_t n)
{
  if (element_ == 2) throw IOError(baio_file, 146);
  if (ended_ || n < element_) return 0;
  // Rounded down to whole elements, so n = 10 with 4-byte elements asks for 8 bytes.
  n -= n % element_;
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t got = nkept_;
  std::memcpy(out, kept_, nkept_);
  nkept_ = 0;
  // A stream is a run of chunks, each with a two-byte length in front; a request may span several
  // chunks. The loop ends when n bytes are there or when a chunk of length zero, the end of the
  // stream, is met.
  while (got < n) {
    if (chunk_left_ == 0) {
      uint8_t length[2];
      if (source_->read_full(length, 2) != 2) throw IOError(baio_file, 1022);
      // The high byte comes first whatever the archive's byte order: 0x01 0x2C is 300.
      chunk_left_ = uint64_t(length[0]) << 8 | length[1];
      if (chunk_left_ == 0) {
        ended_ = true;
        break;
      }
    }
    uint64_t take = source_->read(out + got, std::min(chunk_left_, n - got));
    if (take == 0) throw IOError(baio_file, 1022);
    chunk_left_ -= take;
    got += take;
  }
  uint32_t partial = got % element_;
  std::memcpy(kept_, out + got - partial, partial);
  nkept_ = partial;
  got -= partial;
  // Reversal waits until the bytes are gathered, because a chunk may end inside an element: 65534
  // is not a multiple of 4 or 8.
  if (reversed_) reverse_elements(out, got, element_);
  return got;
}

void StreamReader::check_complete()
{
  // Taking the last data byte is not enough; the zero-length chunk must have been read too. If
  // read_some is asked for exactly the 8 bytes left, it returns 8 without seeing the end, and a
  // further call returns 0 and sets ended_. So read until 0 comes back before moving on.
  if (!ended_) throw StateError(baio_file, 981);
}

// ---------------------------------------------------------------------------
// Value writers

FixedSizeWriter::FixedSizeWriter(IO::AbstractWriter &target, uint64_t bytes) noexcept
    : ValueWriter(target.environment()), remaining_(bytes), target_(&target)
{
}

uint64_t FixedSizeWriter::write_some(const void *data, uint64_t n)
{
  // Data beyond the announced length is not taken: the write is cut to what remains, and after
  // that 0 comes back.
  if (remaining_ == 0) return 0;
  uint64_t got = target_->write(data, std::min(remaining_, n));
  remaining_ -= got;
  return got;
}

void FixedSizeWriter::check_complete()
{
  // The length is already in the archive ahead of the data, so writing fewer bytes would make the
  // following items unreadable.
  if (remaining_ != 0) throw IncompleteWriteError(baio_file, 860);
}

StreamWriter::StreamWriter(IO::AbstractWriter &target, uint32_t element) noexcept
    : ValueWriter(target.environment()), target_(&target), element_(element)
{
}

void StreamWriter::send_chunk()
{
  // The first two bytes of chunk_ are kept free for the length, so a fill_ of 2 means an empty
  // buffer and length and data go out in one write. A fill_ of 302 gives length 300, sent as 0x01
  // 0x2C.
  uint32_t length = fill_ - 2;
  chunk_[0] = static_cast<uint8_t>(length >> 8);
  chunk_[1] = static_cast<uint8_t>(length);
  if (target_->write_all(chunk_, fill_) != fill_) throw IOError(baio_file, 915);
  fill_ = 2;
}

uint64_t StreamWriter::write_some(const void *data, uint64_t n)
{
  auto *in = static_cast<const uint8_t *>(data);
  uint64_t taken = 0;
  while (taken < n) {
    // With nothing buffered, a full chunk goes straight from the caller's data without a copy; its
    // fixed header 0xFF 0xFE is the length 65534. If bytes are waiting, the buffer has to be
    // filled and sent first to keep the order.
    if (fill_ == 2 && n - taken >= chunk_data) {
      static const uint8_t full[2] = {0xFF, 0xFE};
      if (target_->write_all(full, 2) != 2 ||
          target_->write_all(in + taken, chunk_data) != chunk_data)
        throw IOError(baio_file, 894);
      taken += chunk_data;
      continue;
    }
    uint64_t k = std::min<uint64_t>(sizeof chunk_ - fill_, n - taken);
    std::memcpy(chunk_ + fill_, in + taken, k);
    fill_ += static_cast<uint32_t>(k);
    taken += k;
    if (fill_ == sizeof chunk_) send_chunk();
  }
  // Writes may split elements, so just the total length modulo the element size is tracked: with
  // 8-byte elements, writes of 5 and then 3 bytes bring it back to where it was.
  length_mod_ = static_cast<uint32_t>((length_mod_ + n % element_) % element_);
  return n;
}

void StreamWriter::check_complete()
{
  // A second call does nothing, so the end chunk is written once.
  if (ended_) return;
  // Buffered bytes must go before the end chunk. An empty buffer is not sent, since its length of
  // zero would itself read as the end.
  if (fill_ > 2) send_chunk();
  if (length_mod_ != 0) throw DataLengthError(baio_file, 924);
  static const uint8_t end[2] = {0, 0};
  if (target_->write_all(end, 2) != 2) throw IOError(baio_file, 929);
  ended_ = true;
}

// ---------------------------------------------------------------------------
// ArchiveReader
//
// States: 0 before the first entry, 1 an entry header read and no value
// opened, 2 a value open, 3 all items of the entry passed, 4 the end mark read.

ArchiveReader::ArchiveReader(IO::BufferedReader &reader)
    : reader_(&reader), env_(reader.environment())
{
  uint8_t magic[4];
  if (reader_->read_items(magic, 1, 4) != 4) throw IOError(baio_file, 196);
  if (std::memcmp(magic, "ZLMB", 4) == 0) {
    // The magic tells the byte order of the elements. Read backwards, it means every multi-byte
    // element must be reversed; length prefixes and chunk lengths are put together byte by byte
    // and do not depend on it.
    reversed_ = false;
  } else if (std::memcmp(magic, "BMLZ", 4) == 0) {
    reversed_ = true;
  } else {
    throw FormatError(baio_file, 206, reader_->consumed() - 4);
  }
  fixed_storage_ = storage(env_, sizeof(FixedSizeReader));
  // The destructor does not run when a constructor throws, so the first block is freed by hand
  // before the exception goes on.
  try {
    stream_storage_ = storage(env_, sizeof(StreamReader));
  } catch (...) {
    sysenv_free(env_, baio_file, 490, fixed_storage_);
    throw;
  }
}

ArchiveReader::~ArchiveReader()
{
  // An open value is destroyed without its completeness check, so a reader can be dropped in
  // mid-value. This comes before the frees, as the object lives in one of the blocks.
  if (value_) value_->~AbstractReader();
  sysenv_free(env_, baio_file, 490, stream_storage_);
  sysenv_free(env_, baio_file, 490, fixed_storage_);
}

// Leaves the open value: its completeness check runs, and the value reader
// is released in every case.
void ArchiveReader::close_value()
{
  if (!value_) return;
  IO::AbstractReader *value = value_;
  // Cleared before the check, which may throw; otherwise the destructor of the archive reader
  // would destroy the same object again.
  value_ = nullptr;
  struct Release {
    IO::AbstractReader *v;
    ~Release() { v->~AbstractReader(); }
  } release{value};
  // The block's address tells the type: next_value builds fixed-size readers in fixed_storage_ and
  // stream readers in stream_storage_.
  if (value == fixed_storage_)
    static_cast<FixedSizeReader *>(value)->check_complete();
  else
    static_cast<StreamReader *>(value)->check_complete();
}

void ArchiveReader::read_header_text(char *to, uint8_t &length, int line)
{
  if (length > 0 && reader_->read_items(to, 1, length) != length) throw IOError(baio_file, line);
  // The terminator needs one byte more than the text, so the buffer must hold 256 bytes for the
  // longest length, 255.
  to[length] = 0;
}

std::string_view ArchiveReader::next_entry()
{
  if (end_seen_) return {};
  // Until a value is opened, repeated calls give the same entry again and read nothing.
  if (state_ == 1) return signature();
  // Entries cannot be skipped: each item of the signature must have been opened, and close_value
  // then demands that the last one was read completely.
  if (static_cast<uint32_t>(item_) < signature_length_) throw StateError(baio_file, 271);
  close_value();

  int c = reader_->get_byte();
  // Input that ends here counts as a name of length zero; the missing signature length then raises
  // the error below.
  name_length_ = static_cast<uint8_t>(c < 0 ? 0 : c);
  read_header_text(name_, name_length_, 284);
  c = reader_->get_byte();
  if (c < 0) throw IOError(baio_file, 288);
  signature_length_ = static_cast<uint8_t>(c);
  read_header_text(signature_, signature_length_, 288);

  item_ = 0;
  // Both lengths zero form the end mark. An empty name with a signature is an ordinary entry.
  if (name_length_ == 0 && signature_length_ == 0) {
    end_seen_ = true;
    state_ = 4;
  } else {
    state_ = 1;
  }
  return signature();
}

ValueType ArchiveReader::next_value()
{
  close_value();
  if (state_ != 1 && state_ != 2) throw StateError(baio_file, 317);
  ValueType type;
  if (!next_item(signature_, signature_length_, item_, type)) {
    // Reaching the end of the signature is reported once, by an empty type; a further call meets
    // state 3 and raises StateError.
    state_ = 3;
    type_ = {};
    return type_;
  }
  uint32_t element = element_size(type.code);
  if (!type.array) {
    value_ = ::new (fixed_storage_) FixedSizeReader(*reader_, element, element, reversed_);
  } else {
    int first = reader_->get_byte();
    // End of input is handled like a stream marker, so the failure surfaces when the first chunk
    // length is read.
    if (first < 0) first = 0xFF;
    if ((first & 0xE0) == 0xE0) {
      value_ = ::new (stream_storage_) StreamReader(*reader_, element, reversed_);
    } else {
      // The top three bits give the number of further length bytes. Seven was taken above as the
      // stream marker, so at most six remain and fit the array. 0x21 0x2C means one more byte: 1
      // << 8 | 0x2C = 300 bytes.
      uint32_t more = static_cast<uint32_t>(first) >> 5;
      uint8_t bytes[6];
      if (more > 0 && reader_->read_items(bytes, 1, more) != more) throw IOError(baio_file, 351);
      uint64_t length = static_cast<uint32_t>(first) & 0x1F;
      for (uint32_t k = 0; k < more; ++k) length = length << 8 | bytes[k];
      // The fixed-size reader hands out whole elements, so an uneven length could never be read to
      // its end.
      if (length % element != 0) throw FormatError(baio_file, 363, reader_->consumed());
      value_ = ::new (fixed_storage_) FixedSizeReader(*reader_, length, element, reversed_);
    }
  }
  type_ = type;
  state_ = 2;
  return type_;
}

uint64_t ArchiveReader::read(void *buffer, uint64_t n)
{
  if (!value_) throw StateError(baio_file, 241);
  return value_->read(buffer, n);
}

// ---------------------------------------------------------------------------
// ArchiveWriter
//
// States: 0 no entry open, 1 an entry header written before its first value,
// 2 all items of the entry used, 3 a value current, 5 the end mark written.

ArchiveWriter::ArchiveWriter(IO::AbstractWriter &writer)
    : writer_(&writer), env_(writer.environment())
{
  if (writer_->write_all("ZLMB", 4) != 4) throw IOError(baio_file, 472);
  // Allocated once for the writer's lifetime, with the same clean-up by hand as in the reader.
  fixed_storage_ = storage(env_, sizeof(FixedSizeWriter));
  try {
    stream_storage_ = storage(env_, sizeof(StreamWriter));
  } catch (...) {
    sysenv_free(env_, baio_file, 490, fixed_storage_);
    throw;
  }
}

ArchiveWriter::~ArchiveWriter()
{
  try {
    // Beginning an empty entry closes the open one and writes the end mark, or does nothing if the
    // mark is already there. After a failed write it is skipped. Errors are swallowed because a
    // destructor must not throw, so an unfinished entry leaves the archive without its end mark
    // and without a report.
    if (!writer_->has_failed()) begin_entry_sv({}, {});
  } catch (...) {
  }
  if (value_) value_->~ValueWriter();
  value_ = nullptr;
  sysenv_free(env_, baio_file, 490, stream_storage_);
  sysenv_free(env_, baio_file, 490, fixed_storage_);
  try {
    writer_->flush();
  } catch (...) {
  }
}

void ArchiveWriter::put(const void *data, uint64_t n, int line)
{
  if (writer_->write_all(data, n) != n) throw IOError(baio_file, line);
}

void ArchiveWriter::begin_entry(const char *name, const char *signature)
{
  // Null counts as empty, so two null pointers write the end mark.
  begin_entry_sv(name ? name : "", signature ? signature : "");
}

void ArchiveWriter::begin_entry_sv(std::string_view name, std::string_view signature)
{
  finish_entry();
  // After finish_entry the state is 0 unless the end mark has been written; entries begun after it
  // are ignored without an error.
  if (state_ != 0) return;
  if (name.empty() && signature.empty()) {
    static const uint8_t end_mark[2] = {0, 0};
    put(end_mark, 2, 591);
    state_ = 5;
    return;
  }
  // Each length is stored in a single byte. The letters of the signature are not checked here; an
  // unknown one raises an error when next_value reaches it.
  if (name.size() > 255 || signature.size() > 255) throw EntryFormatError(baio_file, 597);
  name_[0] = static_cast<uint8_t>(name.size());
  std::memcpy(name_ + 1, name.data(), name.size());
  signature_[0] = static_cast<uint8_t>(signature.size());
  std::memcpy(signature_ + 1, signature.data(), signature.size());
  put(name_, 1 + name.size(), 608);
  put(signature_, 1 + signature.size(), 610);
  item_ = 0;
  state_ = 1;
}

// Leaves the current value: its completeness check runs, and the value
// writer is released in every case.
void ArchiveWriter::close_value()
{
  if (!value_) throw StateError(baio_file, 634);
  ValueWriter *value = value_;
  // Cleared first, so that a check that throws does not leave a destroyed object for the
  // destructor.
  value_ = nullptr;
  struct Release {
    ValueWriter *v;
    ~Release() { v->~ValueWriter(); }
  } release{value};
  value->check_complete();
}

void ArchiveWriter::next_value()
{
  if (state_ == 0) throw StateError(baio_file, 628);
  if (state_ == 2) throw StateError(baio_file, 640);
  // Returns quietly after the end mark; write and begin_stream then raise their own StateError
  // because the state is not 3.
  if (state_ == 5) return;
  if (state_ == 3) close_value();
  ValueType type;
  const char *sig = reinterpret_cast<const char *>(signature_ + 1);
  if (!next_item(sig, signature_[0], item_, type)) {
    state_ = 2;
    return;
  }
  type_ = type;
  // State 3 is set while value_ is still null; the caller, write or begin_stream, has to open the
  // value next.
  state_ = 3;
}

uint64_t ArchiveWriter::write(const void *data, uint32_t size, uint64_t count)
{
  // Each call moves to the next item of the signature, so an array must be passed whole; data that
  // comes in pieces needs begin_stream.
  next_value();
  if (state_ != 3) throw StateError(baio_file, 679);
  uint32_t element = element_size(type_.code);
  if (type_.array) {
    // Dividing avoids overflow in the product: with 8-byte elements, counts from 2^50 on are
    // streamed, and below that count * element fits the prefix.
    bool stream = count >= kLongestCounted / element;
    if (stream) {
      static const uint8_t marker = 0xE0;
      put(&marker, 1, 712);
      value_ = ::new (stream_storage_) StreamWriter(*writer_, element);
    } else {
      uint64_t length = count * element;
      uint8_t prefix[7];
      // Counts the bytes needed after the first, until the part left for the first byte is below
      // 32 and fits five bits. Length 31 gives the single byte 0x1F; length 300 gives more = 1 and
      // the bytes 0x21 0x2C. With at most 6 in the top bits the prefix cannot look like the marker
      // 0xE0.
      uint32_t more = 0;
      while (more < 6 && (length >> (8 * more)) >= 32) ++more;
      prefix[0] = static_cast<uint8_t>(more << 5 | (length >> (8 * more)));
      for (uint32_t k = 0; k < more; ++k)
        prefix[1 + k] = static_cast<uint8_t>(length >> (8 * (more - 1 - k)));
      put(prefix, 1 + more, 705);
      value_ = ::new (fixed_storage_) FixedSizeWriter(*writer_, length);
    }
  } else {
    if (count != 1) throw StateError(baio_file, 684);
    value_ = ::new (fixed_storage_) FixedSizeWriter(*writer_, element);
  }
  if (size != element) throw StateError(baio_file, 727);
  if (!value_) throw StateError(baio_file, 767);
  uint64_t bytes = uint64_t(size) * count;
  // The value stays open after this. Its completeness check, and for a stream the end chunk,
  // follow when the next value or entry begins or the archive writer is destroyed.
  if (value_->write_all(data, bytes) != bytes) throw IOError(baio_file, 770);
  return bytes;
}

uint64_t ArchiveWriter::write_cstring(const char *text)
{
  // A string_view must not be built from a null pointer, so null is written as empty text.
  return write_sv(text ? std::string_view(text) : std::string_view());
}

IO::AbstractWriter &ArchiveWriter::begin_stream(uint32_t size)
{
  next_value();
  if (state_ != 3) throw StateError(baio_file, 679);
  uint32_t element = element_size(type_.code);
  if (!type_.array) throw StateError(baio_file, 684);
  if (size != element) throw StateError(baio_file, 727);
  static const uint8_t marker = 0xE0;
  put(&marker, 1, 712);
  value_ = ::new (stream_storage_) StreamWriter(*writer_, element);
  // The writer lives in stream_storage_ and is destroyed when the next value or entry begins, so
  // the reference must not be used after that.
  return *value_;
}

void ArchiveWriter::finish_entry()
{
  uint32_t length = signature_[0];
  switch (state_) {
  case 2: state_ = 0; return;
  case 1:
    // An entry without any value is complete just when its signature is empty.
    if (static_cast<uint32_t>(item_) < length) throw StateError(baio_file, 556);
    state_ = 0;
    return;
  case 3:
    // The value is closed first, so its own error takes precedence over the one for items that
    // were not written.
    close_value();
    if (static_cast<uint32_t>(item_) < length) throw StateError(baio_file, 565);
    state_ = 0;
    return;
  default: return;
  }
}

}  // namespace ZLM::baio
