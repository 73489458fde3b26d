// The one platform call of the program: the standard library has no way to
// read "whatever input is there now" without waiting for a full buffer.

#include "read_stdin.h"

#include <cerrno>
#include <climits>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

std::size_t read_stdin(char* buffer, std::size_t size) {
  for (;;) {
#ifdef _WIN32
    // Standard input is in text mode, so a typed CR LF arrives as one LF.
    int count = ::_read(0, buffer,
                        static_cast<unsigned>(size > INT_MAX ? INT_MAX : size));
#else
    ssize_t count = ::read(STDIN_FILENO, buffer, size);
#endif
    if (count >= 0) {
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) {
      return 0;
    }
  }
}
