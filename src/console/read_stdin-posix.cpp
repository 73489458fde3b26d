// Standard input on POSIX: the standard library has no way to read
// "whatever input is there now" without waiting for a full buffer.

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/read_stdin.h"

namespace {

// Waits until standard input has something to read, or standard output
// has nobody left to read it: a closed pipe reports an error, and a hung-up
// terminal or a socket whose peer has closed a hangup, even to a wait for
// no event at all. Under the default SIGPIPE the program's next write would
// end it; with SIGPIPE ignored (a supervisor may do that) nothing else
// would wake a silent input.
bool wait_for_input() {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return true;  // cannot watch both: a plain read still waits for input
    }
    if ((fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      return false;
    }
    if (fds[0].revents != 0) {
      return true;
    }
  }
}

}  // namespace

std::ptrdiff_t read_stdin(char* buffer, std::size_t size) {
  for (;;) {
    if (!wait_for_input()) {
      return -1;
    }
    ssize_t count = ::read(STDIN_FILENO, buffer, size);
    if (count >= 0) {
      return count;
    }
    // Nothing there after all (a descriptor in non-blocking mode, or
    // another reader of the same pipe was quicker): wait again.
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      return -1;
    }
  }
}
