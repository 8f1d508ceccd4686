// Frame writer and reader, message writer and reader.
#include "msgio/msgio.h"

#include <algorithm>
#include <cstring>

namespace msgio {

using base::Error;
using base::IoResult;
using base::kEOF;

// buf_ reserves its first two bytes for the frame header and payload starts at index 2, so pos_
// counts header and payload together.
BasicMessageStreamWriter::BasicMessageStreamWriter(base::Writer *s) : s_(s) {}

Error BasicMessageStreamWriter::NextMessage() {
  switch (state_) {
    case StreamState_READY:
      pos_ = 2;
      state_ = StreamState_MESSAGE;
      return {};
    case StreamState_MESSAGE:
      // The result is dropped here; a failed write shows as CLOSED, and the caller then gets kEOF
      // instead of the write's own error.
      flush(true);
      if (state_ == StreamState_CLOSED) return kEOF;
      pos_ = 2;
      state_ = StreamState_MESSAGE;
      return {};
    case StreamState_CLOSED:
      return kEOF;
    default:
      state_ = StreamState_CLOSED;
      return StreamStateError;
  }
}

IoResult BasicMessageStreamWriter::Write(const void *buf, size_t len) {
  switch (state_) {
    case StreamState_MESSAGE:
      break;
    case StreamState_CLOSED:
      return {0, kEOF};
    case StreamState_READY:
      return {0, StreamStateError};
    default:
      state_ = StreamState_CLOSED;
      return {0, StreamStateError};
  }
  const uint8_t *p = static_cast<const uint8_t *>(buf);
  size_t done = 0;
  while (done < len) {
    // Room is at least 1 here, because a full buffer is flushed as soon as it fills.
    size_t room = sizeof buf_ - static_cast<size_t>(pos_);
    size_t n = std::min(room, len - done);
    std::memcpy(buf_ + pos_, p + done, n);
    pos_ += static_cast<int64_t>(n);
    done += n;
    if (pos_ == static_cast<int64_t>(sizeof buf_)) {
      // A full frame goes out as non-final, since more data may follow. A message of exactly 32767
      // bytes thus becomes a frame with header 7f ff and, when it is ended, an empty final frame
      // 80 00.
      Error err = flush(false);
      if (err) return {done, err};
    }
  }
  return {len, {}};
}

// Sends the buffered payload as one frame. With no message open it succeeds and writes nothing, so
// ending twice is harmless. An empty payload is sent just for a final frame, which must go out to
// mark the end.
Error BasicMessageStreamWriter::flush(bool final) {
  switch (state_) {
    case StreamState_CLOSED:
      return kEOF;
    case StreamState_READY:
      return {};
    case StreamState_MESSAGE:
      break;
    default:
      state_ = StreamState_CLOSED;
      return StreamStateError;
  }
  if (pos_ <= 2 && !final) return {};
  size_t len = static_cast<size_t>(pos_ - 2);
  // 300 payload bytes (0x012c) give the header 01 2c, or 81 2c on the final frame.
  buf_[0] = static_cast<uint8_t>((len >> 8) & 0x7f);
  buf_[1] = static_cast<uint8_t>(len & 0xff);
  if (final) {
    buf_[0] |= 0x80;
    // Set before the write, so that a failure below can still override READY with CLOSED.
    state_ = StreamState_READY;
  }
  IoResult w = s_->Write(buf_, static_cast<size_t>(pos_));
  if (w.err) state_ = StreamState_CLOSED;
  pos_ = 2;
  return w.err;
}

IoResult BasicMessageStreamReader::read(void *buf, size_t len) {
  return base::read_full(*s_, buf, len);
}

void BasicMessageStreamReader::take_header() {
  last_frame_ = (hdr_[0] & 0x80) != 0;
  frame_left_ = ((hdr_[0] & 0x7f) << 8) | hdr_[1];
  // An empty final frame has no payload to wait for, so the message ends here. An empty non-final
  // frame leaves MESSAGE set, and Read goes on to the next header.
  if (frame_left_ == 0 && last_frame_) state_ = StreamState_READY;
}

Error BasicMessageStreamReader::NextMessage() {
  switch (state_) {
    case StreamState_CLOSED:
      return kEOF;
    case StreamState_READY:
      break;
    default:
      // A message still open must first be read to its end; the state stays as it is, so reading
      // can continue.
      return StreamStateError;
  }
  IoResult r = read(hdr_, 2);
  if (r.err) {
    state_ = StreamState_CLOSED;
    return r.err;
  }
  state_ = StreamState_MESSAGE;
  take_header();
  return {};
}

IoResult BasicMessageStreamReader::Read(void *buf, size_t len) {
  if (state_ == StreamState_READY || state_ == StreamState_CLOSED) return {0, kEOF};
  if (state_ != StreamState_MESSAGE) return {0, StreamStateError};
  uint8_t *p = static_cast<uint8_t *>(buf);
  size_t done = 0;
  // Crosses frame borders until the buffer is full or the message ends. With 10 bytes left and a
  // 16-byte buffer it returns 10 without error, and the next call returns kEOF. If just an empty
  // final frame remains, a call returns 0 bytes without error before kEOF follows.
  while (done < len && state_ == StreamState_MESSAGE) {
    if (frame_left_ > 0) {
      size_t n = std::min(len - done, static_cast<size_t>(frame_left_));
      IoResult r = read(p + done, n);
      if (r.err) {
        state_ = StreamState_CLOSED;
        return {done + r.n, r.err};
      }
      done += r.n;
      frame_left_ -= static_cast<int64_t>(r.n);
      if (frame_left_ == 0 && last_frame_) state_ = StreamState_READY;
    } else {
      IoResult r = read(hdr_, 2);
      if (r.err) {
        state_ = StreamState_CLOSED;
        return {done, r.err};
      }
      take_header();
    }
  }
  return {done, {}};
}

std::unique_ptr<MessageWriter> MessageWriter::NewMessageWriter(base::Writer *f, const std::string &title,
                                                              Error &err) {
  IoResult w = f->Write(title + "\n");
  err = w.err;
  if (err) return nullptr;
  return std::unique_ptr<MessageWriter>(new MessageWriter(f));
}

Error MessageWriter::fail(Error err) {
  state_ = MsgState_ERROR;
  return err;
}

Error MessageWriter::AddHeader(const std::string &key, const std::string &value) {
  // A header after the block has ended also moves the writer to ERROR, so later body writes fail
  // too.
  if (state_ != MsgState_HEADER) return fail(WriteMessageHeader);
  // The key must hold no colon, as NextHeader splits at the first one, and neither part may hold a
  // line feed.
  IoResult w = f_->Write(key + ":" + value + "\n");
  if (w.err) return fail(w.err);
  return {};
}

Error MessageWriter::EndHeader() {
  if (state_ != MsgState_HEADER) return {};
  IoResult w = f_->Write("\n");
  if (w.err) return fail(w.err);
  state_ = MsgState_BODY;
  return {};
}

// Ends the header block if need be, so a message without body still gets its empty line. The frame
// writer beneath is not ended here; that takes its own EndMessage.
Error MessageWriter::EndMessage() {
  if (state_ == MsgState_HEADER) {
    if (Error err = EndHeader()) return err;
  }
  if (state_ == MsgState_BODY) state_ = MsgState_END;
  return {};
}

IoResult MessageWriter::Write(const void *buf, size_t len) {
  if (state_ == MsgState_HEADER) {
    if (Error err = EndHeader()) return {0, err};
  }
  if (state_ != MsgState_BODY) return {0, WriteMessageBody};
  IoResult w = f_->Write(buf, len);
  if (w.err) fail(w.err);
  return w;
}

Error MessageReader::GetTitle(std::string &title) {
  if (state_ != MsgState_READY) return ReadNotReady;
  if (Error err = f_.ReadLine(title)) return err;
  state_ = MsgState_HEADER;
  return {};
}

Error MessageReader::NextHeader(std::string &key, std::string &value, bool &more) {
  more = false;
  key.clear();
  value.clear();
  if (state_ != MsgState_HEADER) return ReadNotReady;
  std::string line;
  Error err = f_.ReadLine(line);
  if (err) {
    if (err.eof()) {
      // The message ended inside its header block.
      state_ = MsgState_READY;
      return {};
    }
    state_ = MsgState_ERROR;
    return err;
  }
  if (line.empty()) {
    state_ = MsgState_BODY;
    return {};
  }
  size_t colon = line.find(':');
  if (colon == std::string::npos) {
    key = line;
  } else {
    key = line.substr(0, colon);
    // The value is kept untrimmed: "a: b:c" gives key "a" and value " b:c".
    value = line.substr(colon + 1);
  }
  more = true;
  return {};
}

IoResult MessageReader::Read(void *buf, size_t len) {
  if (state_ == MsgState_END) return {0, kEOF};
  if (state_ != MsgState_BODY) return {0, ReadNotReady};
  IoResult r = f_.Read(buf, len);
  if (r.err) state_ = r.err.eof() ? MsgState_END : MsgState_ERROR;
  return r;
}

// Reads from f_ directly, so unread headers are discarded along with the body. Over a
// BasicMessageStreamReader, draining to the end brings that back to READY, which its NextMessage
// requires. state_ itself is left unchanged.
Error MessageReader::Flush() {
  if (state_ == MsgState_READY || state_ == MsgState_ERROR) return {};
  char scratch[4096];
  for (;;) {
    IoResult r = f_.Read(scratch, sizeof scratch);
    if (r.err) return r.err.eof() ? Error() : r.err;
  }
}

}  // namespace msgio
