#ifndef ADIVINA_TESTS_CHILD_PROCESS_H_
#define ADIVINA_TESTS_CHILD_PROCESS_H_

// Starts the program under test as a child process, the way a player's
// terminal or a script would, for tests that check the bytes it writes and
// how it ends. Every wait has a deadline, so that a program that hangs
// fails its test instead of stalling the suite. POSIX only.

#include <sys/types.h>
#include <chrono>
#include <string>
#include <vector>

// The command that starts the program under test: the words of the
// environment variable ADIVINA_UNDER_TEST when it is set (to run the same
// tests through an emulator, say), else the program built with the tests.
std::vector<std::string> program_command();

// Whether the program under test writes each line end as CR LF, as one
// built for Windows does: ADIVINA_TEST_LINE_END=crlf says so.
bool program_writes_crlf();

// How long a test waits for the program before calling it hung; the
// environment variable ADIVINA_TEST_TIMEOUT (seconds) overrides it.
std::chrono::milliseconds child_timeout();

enum class input_kind {
  bytes,      // a pipe that delivers run_options::input, then ends
  closed,     // descriptor 0 closed before the program starts
  held_open,  // a pipe that delivers nothing and never ends
};

enum class output_kind {
  pipe,      // captured in run_result::output
  dev_full,  // every write fails with ENOSPC
  closed,    // descriptor 1 closed before the program starts
};

struct run_options {
  std::string input;
  input_kind input_as = input_kind::bytes;
  output_kind output_as = output_kind::pipe;
  std::vector<std::string> arguments;
};

struct run_result {
  std::string output;
  int exit_status = -1;  // -1 unless the program exited by itself
  int signal = 0;        // the signal that ended it, if one did
  bool timed_out = false;
};

// Runs the program to its end with the given input, feeding the input and
// collecting the output at the same time so that neither pipe can fill up.
run_result run_program(const run_options& options);

// What a write to a pipe nobody reads does to the program: end it (the
// default), or fail with EPIPE, as under a supervisor that ignores SIGPIPE
// (an ignored signal stays ignored across exec).
enum class sigpipe_action { kills, ignored };

// Drives a running program one exchange at a time, as a script that waits
// for each prompt before it answers, over pipes or over a pseudo-terminal.
class child_session {
 public:
  enum class terminal { pipes, pty };

  explicit child_session(terminal kind = terminal::pipes,
                         sigpipe_action sigpipe = sigpipe_action::kills);
  ~child_session();
  child_session(const child_session&) = delete;
  child_session& operator=(const child_session&) = delete;

  // Waits until text appears in what the program wrote after the previous
  // match. False when the deadline passes or the output ends first.
  bool expect(const std::string& text);
  // Types text; false when the program no longer reads its input.
  bool send(const std::string& text);
  // Ends the program's input (end of file).
  void close_input();
  // Goes away as a reader: the program's next write meets a closed pipe.
  void close_output();
  // Waits for the program to end; the result has no output.
  run_result wait();
  // What the program wrote and no expect has matched yet.
  std::string unmatched() const;

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string output_;
  std::string::size_type matched_ = 0;
};

#endif  // ADIVINA_TESTS_CHILD_PROCESS_H_
