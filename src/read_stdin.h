#ifndef ADIVINA_READ_STDIN_H_
#define ADIVINA_READ_STDIN_H_

#include <cstddef>

// Reads up to size bytes of standard input into buffer, waiting only until
// some input is there (a terminal delivers one line at a time). Returns the
// number of bytes read, or 0 at end of input or on an error. A read cut
// short by a signal is retried.
std::size_t read_stdin(char* buffer, std::size_t size);

#endif  // ADIVINA_READ_STDIN_H_
