// Byte-stream bases, callback streams, buffered, fixed-size and in-memory
// streams. Allocation failures raise std::bad_alloc; every other failure is a
// ZLM::IO::Error naming this module and line.
#include "cpub/gio.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace ZLM::IO {

namespace {
// The stream exceptions below carry these fixed values as their line, so the number a caller sees
// stays the same when the code around a throw moves.
constexpr int kLineWriteClosed = 112;
constexpr int kLineWriteNothing = 123;
constexpr int kLineReaderIncomplete = 1023;
constexpr int kLineWriterIncomplete = 1063;

// Releases an object made by create(): destroy, then free through env.
template <class Base>
void destroy_and_free(Base *self, sysenvt *env) noexcept
{
  // dynamic_cast to void * gives the start of the complete object, which is the block that
  // create() obtained even when Base sits at an offset inside it. It has to run before the
  // destructor, because afterwards the dynamic type is gone. Callers pass env by value for the
  // same reason: the env_ member dies with the object.
  void *block = dynamic_cast<void *>(self);
  self->~Base();
  sysenv_free(env, gio_file, 67, block);
}
}  // namespace

IncompleteIOError::IncompleteIOError(const char *file, int line, uint64_t remains) noexcept
    : InputError(file, line), remains_(remains)
{
  // The text is formatted once, here, so that what() can return a pointer without allocating or
  // throwing. The longest case, a remains of 20 digits, takes 54 bytes with its terminator and
  // fits the 64 of message_.
  std::snprintf(message_, sizeof message_, "IO::IncompleteIOError{remains = %" PRIu64 "}", remains);
}

GZipError::GZipError(const char *file, int line, int32_t code) noexcept
    : Error(file, line), code_(code)
{
  std::snprintf(message_, sizeof message_, "IO::GZipError: %" PRId32, code);
}

ZSTDError::ZSTDError(const char *file, int line, uint64_t code) noexcept
    : Error(file, line), code_(code)
{
  std::snprintf(message_, sizeof message_, "IO::ZSTDError: %" PRIu64, code);
}

// ---------------------------------------------------------------------------
// AbstractReader

uint64_t AbstractReader::read(void *buffer, uint64_t n)
{
  // A request for 0 bytes must stop here: read_some would answer 0, and that would be taken for
  // the end of the data.
  if (closed_ || ended_ || n == 0) return 0;
  uint64_t got;
  try {
    got = read_some(buffer, n);
  } catch (...) {
    // A reader that raised counts as ended, so later reads return 0 and do not call the hook
    // again.
    ended_ = true;
    throw;
  }
  bytes_read_ += got;
  if (got == 0) ended_ = true;
  return got;
}

// Repeats read_some until n bytes are there, since a single call may deliver fewer. With n = 10
// and a source that gives 4, 4 and then 0, the result is 8 and the reader is ended. If a later
// step raises, the earlier bytes are in the buffer and in bytes_read_, but the count is not
// returned.
uint64_t AbstractReader::read_full(void *buffer, uint64_t n)
{
  if (closed_ || ended_ || n == 0) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t total = 0;
  while (total < n && !closed_) {
    uint64_t got;
    try {
      got = read_some(out + total, n - total);
    } catch (...) {
      ended_ = true;
      throw;
    }
    bytes_read_ += got;
    if (got == 0) {
      ended_ = true;
      break;
    }
    total += got;
  }
  return total;
}

void AbstractReader::close()
{
  if (closed_) return;
  do_close();
  // Set only once do_close has returned. When the hook raises, as a strict FixedSizeReader does
  // with bytes remaining, the exception leaves close and is_closed() stays false.
  closed_ = true;
}

void AbstractReader::release_to_environment() noexcept { destroy_and_free(this, env_); }

// ---------------------------------------------------------------------------
// AbstractWriter

uint64_t AbstractWriter::write(const void *data, uint64_t n)
{
  // Checked before n, so even an empty write raises on a closed or failed writer.
  if (failed_ || closed_) throw InvalidStreamWriteException(gio_file, kLineWriteClosed);
  if (n == 0) return 0;
  uint64_t got;
  try {
    got = write_some(data, n);
  } catch (...) {
    failed_ = true;
    throw;
  }
  bytes_written_ += got;
  if (got == 0) {
    // n is above 0 here, so taking nothing means no progress is possible. Marking the failure
    // before the throw stops write_all and any retry from calling the hook again.
    failed_ = true;
    throw InvalidStreamWriteException(gio_file, kLineWriteNothing);
  }
  return got;
}

uint64_t AbstractWriter::write_all(const void *data, uint64_t n)
{
  // Unlike write, this returns 0 instead of raising when the writer is already closed or failed. A
  // failure during the loop still leaves as an exception from write; bytes_written_ then tells how
  // much was taken.
  if (closed_) return 0;
  auto *in = static_cast<const uint8_t *>(data);
  uint64_t total = 0;
  while (!failed_ && total < n) {
    uint64_t got = write(in + total, n - total);
    if (got == 0) break;
    total += got;
  }
  return total;
}

uint64_t AbstractWriter::copy_from(AbstractReader &reader)
{
  if (reader.is_closed()) return 0;
  uint8_t block[4096];
  uint64_t total = 0;
  while (!reader.has_ended() && !reader.is_closed()) {
    uint64_t got = reader.read(block, sizeof block);
    if (got == 0) break;
    // One write may take only part of the block, so the rest is offered again before the next read
    // reuses the block.
    for (uint64_t done = 0; done < got;) {
      uint64_t put = write(block + done, got - done);
      if (put == 0) return total;
      done += put;
      total += put;
    }
  }
  return total;
}

bool AbstractWriter::write_cstring(const char *text)
{
  // A null text counts as empty. On a closed writer, only an empty text therefore gives true.
  uint64_t n = text ? std::strlen(text) : 0;
  if (closed_) return n == 0;
  return write_all(text, n) == n;
}

void AbstractWriter::close()
{
  if (closed_) return;
  // Set before the hooks run, so a second close does nothing even if one of them raised. Hooks
  // must not rely on is_closed() being false, and a raising do_flush keeps do_close from running.
  closed_ = true;
  do_flush();
  do_close();
}

void AbstractWriter::flush()
{
  if (!closed_ && !failed_) do_flush();
}

void AbstractWriter::release_to_environment() noexcept { destroy_and_free(this, env_); }

// ---------------------------------------------------------------------------
// Callback streams

Reader::Reader(sysenvt *env, void *handle, ReadFunc read, HandleFunc close) noexcept
    : AbstractReader(env), handle_(handle), read_(read), close_(close)
{
}

// The callback is called directly because close() is not run by destruction. Its exceptions are
// swallowed, since one leaving a destructor would end the program.
Reader::~Reader()
{
  if (!is_closed() && close_) {
    try {
      close_(handle_);
    } catch (...) {
    }
  }
}

uint64_t Reader::read_some(void *buffer, uint64_t n)
{
  if (done_ || n == 0) return 0;
  uint64_t got = read_(handle_, buffer, n);
  // Remembers the end, so the callback is not asked again after it has returned 0.
  if (got == 0) done_ = true;
  return got;
}

void Reader::do_close()
{
  if (close_) close_(handle_);
}

Writer::Writer(sysenvt *env, void *handle, WriteFunc write, HandleFunc close,
               HandleFunc flush) noexcept
    : AbstractWriter(env), handle_(handle), write_(write), close_(close), flush_(flush)
{
}

// Flush and close have separate try blocks so that a raising flush does not keep the handle from
// being closed. done_ covers both a completed close and a write callback that took nothing.
Writer::~Writer()
{
  if (has_failed() || done_) return;
  try {
    if (flush_) flush_(handle_);
  } catch (...) {
  }
  try {
    if (close_) close_(handle_);
  } catch (...) {
  }
}

uint64_t Writer::write_some(const void *data, uint64_t n)
{
  if (done_) return 0;
  uint64_t got = write_(handle_, data, n);
  if (got == 0) done_ = true;
  return got;
}

void Writer::do_close()
{
  if (!done_ && close_) close_(handle_);
  done_ = true;
}

void Writer::do_flush()
{
  if (!done_ && flush_) flush_(handle_);
}

uint64_t reader_read_callback(AbstractReader *reader, void *buffer, uint64_t n) noexcept
{
  try {
    return reader->read(buffer, n);
  } catch (...) {
    // The caller cannot tell a failure from a normal end by this 0.
    return 0;
  }
}

namespace {
std::mutex sockio_lock;
bool sockio_flag = false;
}  // namespace

void sockio_startup() noexcept
{
  std::lock_guard<std::mutex> guard(sockio_lock);
  sockio_flag = true;
}

bool sockio_started() noexcept
{
  std::lock_guard<std::mutex> guard(sockio_lock);
  return sockio_flag;
}

// ---------------------------------------------------------------------------
// BufferedReader

BufferedReader::BufferedReader(AbstractReader &source, uint64_t size)
    : AbstractReader(source.environment()), source_(&source), size_(size)
{
  if (size_ > 0) {
    buffer_ = static_cast<uint8_t *>(sysenv_calloc(environment(), gio_file, 54, size_, 1));
    // With size 0 there is no buffer: read goes straight to the source, while get_byte and the
    // line reads find the end at once, because refill has nowhere to put data.
    if (!buffer_) throw std::bad_alloc();
  }
}

BufferedReader::~BufferedReader() { sysenv_free(environment(), gio_file, 67, buffer_); }

// Makes at most one read on the source, so the result may be short without the data being at their
// end; only 0 means that nothing came.
uint64_t BufferedReader::fill_from_source(uint8_t *to, uint64_t n)
{
  if (source_->is_closed() || source_->has_ended()) return 0;
  return source_->read(to, n);
}

void BufferedReader::refill()
{
  // Does nothing while unread bytes are held, as loading over them would lose them.
  if (is_closed() || position_ < fill_) return;
  position_ = 0;
  fill_ = size_ > 0 ? fill_from_source(buffer_, size_) : 0;
  if (fill_ == 0) set_ended();
}

// Serves held bytes first, then makes at most one source read. With a buffer of 8 and 3 bytes
// held, a request for 5 copies the 3, refills, hands out 2 more and leaves position_ at 2. A
// request for 20 copies the 3 and reads the other 17 directly into the caller's memory. consumed_
// is not touched here.
uint64_t BufferedReader::read_some(void *buffer, uint64_t n)
{
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t held = fill_ - position_;
  if (n < held) {
    std::memcpy(out, buffer_ + position_, n);
    position_ += n;
    return n;
  }
  if (held > 0) std::memcpy(out, buffer_ + position_, held);
  // The buffer must count as used up before refill, which otherwise returns without reading.
  fill_ = position_ = 0;
  if (held == n) return n;
  uint64_t rest = n - held;
  if (rest < size_) {
    refill();
    uint64_t take = std::min(fill_, rest);
    std::memcpy(out + held, buffer_, take);
    position_ = take;
    return held + take;
  }
  return held + fill_from_source(out + held, rest);
}

// The newline is kept in the result. A line longer than n is cut, and the next call continues with
// its remainder.
uint64_t BufferedReader::read_line(char *buffer, uint64_t n)
{
  if (has_ended()) {
    buffer[0] = 0;
    return 0;
  }
  uint64_t taken = 0;
  while (taken < n) {
    int c = get_byte();
    if (c < 0) break;
    buffer[taken++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[taken] = 0;
  return taken;
}

// Keeps the bytes of an incomplete last item (the buffer is empty whenever
// fewer bytes than asked were delivered) so that the next read returns them
// first. Returns the bytes of whole items.
uint64_t BufferedReader::keep_partial_item(uint8_t *out, uint64_t delivered, uint64_t size)
{
  // With 4-byte items and 10 bytes delivered, partial is 2: those 2 go back to the buffer and 8 is
  // returned. The caller's memory still holds the 2 bytes, but they are not counted. size is not 0
  // here, as both callers return early when size * count is 0.
  uint64_t partial = delivered % size;
  if (partial == 0) return delivered;
  // Unread bytes would be overwritten by the copy, and the partial item has to fit, which matters
  // when items are larger than the buffer.
  SYSENV_ASSERT(environment(), fill_ == position_ && partial <= size_);
  std::memcpy(buffer_, out + delivered - partial, partial);
  fill_ = partial;
  position_ = 0;
  return delivered - partial;
}

// Keeps reading until all items are there or the source gives nothing, whereas read_items_buffered
// makes a single direct read for large requests.
uint64_t BufferedReader::read_items(void *buffer, uint64_t size, uint64_t count)
{
  uint64_t want = size * count;
  if (want == 0 || is_closed()) return 0;
  auto *out = static_cast<uint8_t *>(buffer);

  uint64_t take = std::min(fill_ - position_, want);
  std::memcpy(out, buffer_ + position_, take);
  position_ += take;
  if (position_ == fill_) fill_ = position_ = 0;
  uint64_t delivered = take;

  // A remainder smaller than the buffer goes through refill, so that one source read can also
  // fetch bytes for later calls; larger remainders skip the extra copy.
  if (delivered < want && want - delivered < size_) {
    refill();
    take = std::min(fill_ - position_, want - delivered);
    std::memcpy(out + delivered, buffer_ + position_, take);
    position_ += take;
    if (position_ == fill_) fill_ = position_ = 0;
    delivered += take;
  }
  while (delivered < want) {
    uint64_t got = fill_from_source(out + delivered, want - delivered);
    if (got == 0) break;
    delivered += got;
  }
  delivered = keep_partial_item(out, delivered, size);
  consumed_ += delivered;
  return delivered / size;
}

uint64_t BufferedReader::read_items_buffered(void *buffer, uint64_t size, uint64_t count)
{
  uint64_t want = size * count;
  if (want == 0 || is_closed()) return 0;
  auto *out = static_cast<uint8_t *>(buffer);

  if (want >= size_) {
    uint64_t take = std::min(fill_ - position_, want);
    std::memcpy(out, buffer_ + position_, take);
    // Nothing is lost by this reset: at most size_ bytes are held and want is at least size_, so
    // all of them were just copied.
    fill_ = position_ = 0;
    uint64_t delivered = take;
    if (delivered < want) delivered += fill_from_source(out + delivered, want - delivered);
    delivered = keep_partial_item(out, delivered, size);
    consumed_ += delivered;
    return delivered / size;
  }

  // Here one item is smaller than the buffer. Each round hands out the whole items held, moves the
  // incomplete rest to the front and reads behind it. With a buffer of 16, 4-byte items and 6
  // bytes held, one item goes out, 2 bytes move to the front and up to 14 are read after them.
  uint64_t items = 0;
  for (;;) {
    uint64_t whole = std::min((fill_ - position_) / size, count - items);
    std::memcpy(out + items * size, buffer_ + position_, whole * size);
    position_ += whole * size;
    items += whole;
    if (items == count) break;
    uint64_t held = fill_ - position_;
    // The two ranges may overlap, hence memmove. What is held is less than one item, so there is
    // always room for the read that follows.
    std::memmove(buffer_, buffer_ + position_, held);
    fill_ = held;
    position_ = 0;
    uint64_t got = fill_from_source(buffer_ + fill_, size_ - fill_);
    if (got == 0) {
      // Bytes of an incomplete item may still be held, and the end is marked only when there are
      // none.
      if (fill_ == 0) set_ended();
      break;
    }
    fill_ += got;
  }
  if (position_ == fill_) fill_ = position_ = 0;
  consumed_ += items * size;
  return items;
}

// ---------------------------------------------------------------------------
// BufferedWriter

BufferedWriter::BufferedWriter(AbstractWriter &target, uint64_t capacity, bool line_mode)
    : AbstractWriter(target.environment()), target_(&target), capacity_(capacity),
      line_mode_(line_mode)
{
  if (capacity_ > 0) {
    buffer_ = static_cast<uint8_t *>(sysenv_calloc(environment(), gio_file, 54, capacity_, 1));
    if (!buffer_) throw std::bad_alloc();
  }
}

// Sends what is still buffered, ignoring errors; the target is neither flushed nor closed. Call
// close() first to learn about a failure.
BufferedWriter::~BufferedWriter()
{
  if (!has_failed() && !is_closed() && fill_ > 0) {
    try {
      write_out();
    } catch (...) {
    }
  }
  sysenv_free(environment(), gio_file, 67, buffer_);
}

// Offers the buffered bytes to the target until all are taken. When the
// target raises, the bytes it did not take stay at the front of the buffer.
bool BufferedWriter::write_out()
{
  uint64_t sent = 0;
  try {
    while (sent < fill_) sent += target_->write(buffer_ + sent, fill_ - sent);
  } catch (...) {
    // Only the unsent bytes stay, so a later flush_buffer does not send the first ones twice.
    std::memmove(buffer_, buffer_ + sent, fill_ - sent);
    fill_ -= sent;
    good_ = false;
    throw;
  }
  fill_ = 0;
  return true;
}

uint64_t BufferedWriter::write_straight(const uint8_t *data, uint64_t n)
{
  uint64_t got = target_->write_all(data, n);
  // write_all comes back short, without raising, when the target is already closed or failed.
  if (got < n) good_ = false;
  return got;
}

uint64_t BufferedWriter::write_buffered(const void *data, uint64_t n)
{
  if (has_failed() || is_closed()) return 0;
  auto *in = static_cast<const uint8_t *>(data);
  if (capacity_ == 0) return write_straight(in, n);
  return line_mode_ ? write_lines(in, n) : write_plain(in, n);
}

// Fills the buffer up, sends it, passes full blocks straight on and keeps the rest. With a
// capacity of 8, 5 bytes held and 20 offered, 3 complete the buffer, two blocks of 8 go directly
// and 1 stays.
uint64_t BufferedWriter::write_plain(const uint8_t *data, uint64_t n)
{
  // Strictly less: input that exactly fills the buffer is sent now, so a plain write never leaves
  // a full buffer behind.
  if (n < capacity_ - fill_) {
    std::memcpy(buffer_ + fill_, data, n);
    fill_ += n;
    return n;
  }
  uint64_t taken = 0;
  if (fill_ > 0) {
    taken = capacity_ - fill_;
    std::memcpy(buffer_ + fill_, data, taken);
    fill_ = capacity_;
    write_out();
  }
  while (!has_failed() && !is_closed() && n - taken >= capacity_) {
    uint64_t got = write_straight(data + taken, capacity_);
    taken += got;
    if (got < capacity_) return taken;
  }
  std::memcpy(buffer_, data + taken, n - taken);
  fill_ = n - taken;
  return n;
}

// With a capacity of 8 and "abc" held, writing "d\nef\ngh" first completes and sends "abcd\n",
// then sends "ef\n" directly and keeps "gh". The held bytes must go out first to preserve the
// order.
uint64_t BufferedWriter::write_lines(const uint8_t *data, uint64_t n)
{
  uint64_t taken = 0;
  if (fill_ > 0) {
    const void *nl = std::memchr(data, '\n', n);
    uint64_t upto = nl ? static_cast<const uint8_t *>(nl) - data + 1 : n;
    uint64_t k = std::min(upto, capacity_ - fill_);
    std::memcpy(buffer_ + fill_, data, k);
    fill_ += k;
    taken = k;
    bool line_complete = nl && k == upto;
    // Without a finished line or a full buffer there is nothing to send yet, and all n bytes have
    // been stored.
    if (!line_complete && fill_ < capacity_) return taken;
    write_out();
  }
  const uint8_t *rest = data + taken;
  uint64_t m = n - taken;
  if (m == 0) return taken;

  // The last newline is searched for, so that all complete lines go out in one call.
  const void *last = memrchr(rest, '\n', m);
  uint64_t head = last ? static_cast<const uint8_t *>(last) - rest + 1 : 0;
  if (head > 0) {
    uint64_t got = write_straight(rest, head);
    if (got < head) return taken + got;
  }
  uint64_t tail = m - head;
  if (tail == 0) return n;
  if (tail < capacity_) {
    std::memcpy(buffer_, rest + head, tail);
    fill_ = tail;
    return n;
  }
  // An unfinished line that would fill the buffer or exceed it is not held back.
  return taken + head + write_straight(rest + head, tail);
}

bool BufferedWriter::flush_buffer()
{
  if (has_failed() || is_closed() || target_->is_closed()) return false;
  if (fill_ == 0) return true;
  try {
    return write_out();
  } catch (...) {
    return false;
  }
}

void BufferedWriter::flush_buffered() { flush_buffer(); }

void BufferedWriter::do_close()
{
  // Calls write_out directly because flush_buffer refuses once the closed flag is set, which close
  // does beforehand. An exception from the target passes on to the caller of close.
  if (fill_ > 0) write_out();
}

// ---------------------------------------------------------------------------
// Fixed-size streams

FixedSizeReader::FixedSizeReader(AbstractReader &source, uint64_t limit, bool strict) noexcept
    : AbstractReader(source.environment()), source_(&source), remaining_(limit), strict_(strict)
{
}

uint64_t FixedSizeReader::read_some(void *buffer, uint64_t n)
{
  if (remaining_ == 0 || source_->is_closed() || source_->has_ended()) return 0;
  // The request is cut to what remains, so bytes beyond the limit stay in the source for its next
  // user.
  uint64_t got = source_->read(buffer, std::min(remaining_, n));
  remaining_ -= got;
  return got;
}

void FixedSizeReader::do_close()
{
  if (strict_ && remaining_ > 0)
    throw IncompleteIOError(gio_file, kLineReaderIncomplete, remaining_);
}

FixedSizeWriter::FixedSizeWriter(AbstractWriter &target, uint64_t limit, bool strict) noexcept
    : AbstractWriter(target.environment()), target_(&target), remaining_(limit), strict_(strict)
{
}

uint64_t FixedSizeWriter::write_some(const void *data, uint64_t n)
{
  // The base turns this 0 into InvalidStreamWriteException. With 2 bytes remaining, write_all of 5
  // passes 2 to the target and then raises on the other 3.
  if (remaining_ == 0) return 0;
  uint64_t got = target_->write(data, std::min(remaining_, n));
  remaining_ -= got;
  return got;
}

// A strict writer closed before its limit was reached reports the bytes that
// are missing, as the strict reader does.
void FixedSizeWriter::do_close()
{
  if (strict_ && remaining_ > 0)
    throw IncompleteIOError(gio_file, kLineWriterIncomplete, remaining_);
}

// ---------------------------------------------------------------------------
// StringReader

uint64_t StringReader::read_some(void *buffer, uint64_t n)
{
  // position_ never exceeds the text size, so the subtraction cannot wrap. At the end it gives 0,
  // which the base takes as the end mark.
  uint64_t take = std::min<uint64_t>(text_.size() - position_, n);
  std::memcpy(buffer, text_.data() + position_, take);
  position_ += take;
  return take;
}

}  // namespace ZLM::IO
