#ifndef ADIVINA_CONSOLE_WRITE_STDOUT_H_
#define ADIVINA_CONSOLE_WRITE_STDOUT_H_

#include <cstddef>

// Writes all size bytes at data to standard output, waiting for as long as
// its reader is there to take them, even on a descriptor in non-blocking
// mode. Returns false when they cannot all be written: a full disk, a
// closed descriptor, a reader that has gone. Each platform has a file of
// its own; the build picks one.
bool write_stdout(const char* data, std::size_t size);

#endif  // ADIVINA_CONSOLE_WRITE_STDOUT_H_
