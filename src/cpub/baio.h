// Binary archive: a sequence of named entries, each holding the typed values
// of a short type signature. The binary task and solution formats are built
// on it.
//
// Format: the magic "ZLMB" (reversed: written on a machine of the other byte
// order, every multi-byte value is then byte-reversed on reading); entries of
// [name length byte, name, signature length byte, signature, values]; an end
// mark of two zero bytes. A signature item is a type letter (a scalar) or
// '[' and a letter (an array). Letters and element sizes: b B 1, h H 2, i I 4,
// l L 8, f 4, d 8. A counted array starts with a length prefix whose first
// byte holds in its high 3 bits the number e of length bytes that follow and
// in its low 5 bits the top bits of the byte length; a stream array starts
// with 0xE0 and continues in chunks of a big-endian 2-byte length (1 to
// 65,534) and data, ended by a chunk of length 0.
#ifndef ZOLMA_CPUB_BAIO_H
#define ZOLMA_CPUB_BAIO_H

#include "cpub/gio.h"

#include <cstdint>
#include <string_view>

namespace ZLM::baio {

class IOError : public IO::Error {
public:
  using Error::Error;
};
class StateError : public IO::Error {
public:
  using Error::Error;
};
class EntryFormatError : public IO::Error {
public:
  using Error::Error;
};
class IncompleteWriteError : public IO::Error {
public:
  using Error::Error;
};
class DataLengthError : public IO::Error {
public:
  using Error::Error;
};
// Malformed archive data at a byte position of the archive.
class FormatError : public IO::Error {
public:
  FormatError(const char *file, int line, uint64_t position) noexcept
      : Error(file, line), position_(position)
  {
  }
  uint64_t position() const noexcept { return position_; }

private:
  uint64_t position_;
};

// Type codes of the signature letters b B h H i I l L f d.
enum : uint8_t {
  type_b = 1, type_B, type_h, type_H, type_i, type_I, type_l, type_L, type_f, type_d
};

// The type of a value: its code (0: no further value) and whether it is an
// array.
struct ValueType {
  uint8_t code = 0;
  uint8_t array = 0;
  bool operator==(const ValueType &) const = default;
};

// Element size of a type code, 0 for an unknown code.
uint32_t element_size(uint8_t code) noexcept;

// ---------------------------------------------------------------------------
// Value streams. They live in the archive object's storage.

class FixedSizeReader : public IO::AbstractReader {
public:
  FixedSizeReader(IO::BufferedReader &source, uint64_t bytes, uint32_t element, bool reversed);
  void release() override {}
  // StateError (938) when bytes are left unread.
  virtual void check_complete();

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;

private:
  IO::BufferedReader *source_;
  uint64_t remaining_;
  uint32_t element_;
  bool reversed_;
};

class StreamReader : public IO::AbstractReader {
public:
  StreamReader(IO::BufferedReader &source, uint32_t element, bool reversed);
  void release() override {}
  // StateError (981) when the end chunk has not been read.
  virtual void check_complete();

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;

private:
  IO::BufferedReader *source_;
  uint32_t element_;
  uint64_t chunk_left_ = 0;
  bool reversed_;
  bool ended_ = false;
  uint8_t kept_[7];
  uint32_t nkept_ = 0;
};

// The writers of a value, completed when the archive moves on.
class ValueWriter : public IO::AbstractWriter {
public:
  using AbstractWriter::AbstractWriter;
  void release() override {}
  virtual void check_complete() = 0;
};

class FixedSizeWriter : public ValueWriter {
public:
  FixedSizeWriter(IO::AbstractWriter &target, uint64_t bytes) noexcept;
  // IncompleteWriteError (860) when bytes are missing.
  void check_complete() override;

protected:
  uint64_t write_some(const void *data, uint64_t n) override;

private:
  uint64_t remaining_;
  IO::AbstractWriter *target_;
};

class StreamWriter : public ValueWriter {
public:
  static constexpr uint32_t chunk_data = 65534;

  StreamWriter(IO::AbstractWriter &target, uint32_t element) noexcept;
  // Sends the last chunk and the end chunk; DataLengthError (924) when the
  // data are not a whole number of elements.
  void check_complete() override;

protected:
  uint64_t write_some(const void *data, uint64_t n) override;

private:
  void send_chunk();

  uint8_t chunk_[2 + chunk_data];
  uint32_t fill_ = 2;  // counts the two length bytes
  IO::AbstractWriter *target_;
  bool ended_ = false;
  uint32_t element_;
  uint32_t length_mod_ = 0;
};

// ---------------------------------------------------------------------------
// Archive reader over a buffered reader (not owned).

class ArchiveReader {
public:
  // Reads and checks the magic: IOError (196) when short, FormatError (206)
  // when it is neither "ZLMB" nor its reverse.
  explicit ArchiveReader(IO::BufferedReader &reader);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader &) = delete;
  ArchiveReader &operator=(const ArchiveReader &) = delete;

  // The signature of the next entry (empty for the end mark); a view without
  // data once the end mark has been read.
  std::string_view next_entry();
  std::string_view name() const noexcept { return {name_, name_length_}; }
  std::string_view signature() const noexcept { return {signature_, signature_length_}; }
  // Opens the next value of the current entry; {0, 0} when there is none.
  ValueType next_value();
  // Bytes of the open value (whole elements).
  uint64_t read(void *buffer, uint64_t n);
  // Appends the rest of an open b or B value to a text with an
  // append(const char *, size_t) operation.
  template <class Text>
  void read_all(Text &text);
  bool reversed() const noexcept { return reversed_; }

private:
  void close_value();
  void read_header_text(char *to, uint8_t &length, int line);

  IO::BufferedReader *reader_;
  sysenvt *env_;
  bool reversed_ = false;
  char signature_[256] = {};
  char name_[256] = {};
  uint8_t signature_length_ = 0;
  uint8_t name_length_ = 0;
  int32_t item_ = 0;
  ValueType type_;
  int32_t state_ = 0;
  bool end_seen_ = false;
  IO::AbstractReader *value_ = nullptr;
  void *fixed_storage_ = nullptr;
  void *stream_storage_ = nullptr;
};

template <class Text>
void ArchiveReader::read_all(Text &text)
{
  if (!value_) throw StateError(IO::baio_file, 249);
  if (type_.code != type_b && type_.code != type_B) throw StateError(IO::baio_file, 251);
  char block[1024];
  for (;;) {
    uint64_t got = value_->read(block, sizeof block);
    if (got == 0) return;
    text.append(block, got);
  }
}

// ---------------------------------------------------------------------------
// Archive writer over any writer (not owned). Each write writes one item of
// the current signature, all of its data at once.

class ArchiveWriter {
public:
  // Writes the magic: IOError (472) when it is not taken.
  explicit ArchiveWriter(IO::AbstractWriter &writer);
  // Ends the open entry, writes the end mark (when the entry is complete and
  // the writer below has not failed) and flushes the writer below; never
  // raises.
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter &) = delete;
  ArchiveWriter &operator=(const ArchiveWriter &) = delete;

  // Ends the open entry and starts a new one; two empty texts write the end
  // mark, after which nothing more is written.
  void begin_entry(const char *name, const char *signature);
  void begin_entry_sv(std::string_view name, std::string_view signature);
  // Writes the next item: count elements of `size` bytes (count 1 for a
  // scalar). Returns the bytes written.
  uint64_t write(const void *data, uint32_t size, uint64_t count);
  uint64_t write_sv(std::string_view text) { return write(text.data(), 1, text.size()); }
  uint64_t write_cstring(const char *text);
  // Starts the next item, an array, as a stream array of elements of `size`
  // bytes whose length need not be known: the returned writer takes its
  // data, and the array ends when the entry moves on.
  IO::AbstractWriter &begin_stream(uint32_t size);
  // Completes the open entry: StateError when items are left unwritten.
  void finish_entry();

private:
  void next_value();
  void close_value();
  void put(const void *data, uint64_t n, int line);

  IO::AbstractWriter *writer_;
  uint8_t name_[257] = {};
  uint8_t signature_[257] = {};
  int32_t item_ = 0;
  ValueType type_;
  int32_t state_ = 0;
  sysenvt *env_;
  ValueWriter *value_ = nullptr;
  void *fixed_storage_ = nullptr;
  void *stream_storage_ = nullptr;
};

}  // namespace ZLM::baio

#endif
