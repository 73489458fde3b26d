// Standard output on POSIX: a descriptor that another program left in
// non-blocking mode (a terminal, a socket a supervisor hands over) refuses
// a write while its reader is behind; that is a reason to wait, not lost
// output.

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/write_stdout.h"

namespace {

// Waits until standard output can take more. False when it never will:
// its reader has gone, or the descriptor cannot be watched.
bool wait_until_writable() {
  pollfd fd = {STDOUT_FILENO, POLLOUT, 0};
  for (;;) {
    if (::poll(&fd, 1, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if ((fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      return false;
    }
    if ((fd.revents & POLLOUT) != 0) {
      return true;
    }
  }
}

}  // namespace

bool write_stdout(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t count = ::write(STDOUT_FILENO, data, size);
    if (count > 0) {
      data += count;
      size -= static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_until_writable()) {
        return false;
      }
    } else {
      return false;
    }
  }
  return true;
}
