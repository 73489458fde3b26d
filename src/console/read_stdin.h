#ifndef ADIVINA_CONSOLE_READ_STDIN_H_
#define ADIVINA_CONSOLE_READ_STDIN_H_

#include <cstddef>

// Reads up to size bytes of standard input into buffer, waiting only until
// some input is there (a terminal delivers one line at a time). Returns the
// number of bytes read, 0 at the end of input, or -1 when input cannot be
// read or, where the platform can tell, when standard output has lost its
// reader while the program waits. A read cut short by a signal, or one that
// finds nothing yet on a non-blocking descriptor, waits again. Each platform
// has a file of its own; the build picks one.
std::ptrdiff_t read_stdin(char* buffer, std::size_t size);

#endif  // ADIVINA_CONSOLE_READ_STDIN_H_
