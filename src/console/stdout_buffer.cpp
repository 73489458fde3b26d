/*
 * Characters gather in the put area until overflow or sync calls drain, which empties it even when
 * the write fails.
 */
#include "console/stdout_buffer.h"

#include "console/write_stdout.h"

stdout_buffer::stdout_buffer() { setp(buffer_, buffer_ + sizeof buffer_); }

bool stdout_buffer::drain() {
  if (!failed_ && pptr() > pbase()) {
    failed_ =
        !write_stdout(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  return !failed_;
}

stdout_buffer::int_type stdout_buffer::overflow(int_type c) {
  if (!drain()) {
    return traits_type::eof();
  }
  // Given eof there is no character to store, and returning eof itself would signal failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int stdout_buffer::sync() { return drain() ? 0 : -1; }
