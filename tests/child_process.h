#ifndef ADIVINA_TESTS_CHILD_PROCESS_H_
#define ADIVINA_TESTS_CHILD_PROCESS_H_

// Starts the program under test as a child process, the way a player's
// terminal or a script would, for tests that check the bytes it writes and
// how it ends. Every wait ends by the test's deadline, so that a program
// that hangs fails its test instead of stalling the suite. POSIX only.

#include <sys/types.h>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// The command that starts the program under test: the words of the
// environment variable ADIVINA_UNDER_TEST when it is set (to run the same
// tests through an emulator, say), else the program built with the tests.
std::vector<std::string> program_command();

// Whether the program under test writes each line end as CR LF, as one
// built for Windows does: ADIVINA_TEST_LINE_END=crlf says so.
bool program_writes_crlf();

// How long one test may wait for the program, all its runs and waits
// together, before it calls the program hung: ADIVINA_TEST_TIME_LIMIT
// seconds, or the environment variable ADIVINA_TEST_TIMEOUT's. CTest's
// own limit for the test is a margin longer (tests/CMakeLists.txt), so a
// hung program fails its test with the test's own message.
std::chrono::seconds test_time_limit();

// Starts the current test's clock: every wait from now on ends by
// test_time_limit() from now. Until it is called the clock starts at the
// first wait.
void start_test_clock();

// What joins the program's standard input and output to the test.
enum class transport {
  pipes,      // a pipe each
  socket,     // one end of a Unix socket pair as both, as a supervisor hands
              // over a connection
  pty,        // a pseudo-terminal as both, line by line and without echo; it
              // shows each line end written as CR LF. It is the program's
              // controlling terminal, as the one a player starts it from is,
              // so a hang-up sends the program SIGHUP
  other_pty,  // the same, but not the program's controlling terminal (one
              // it was only handed): a hang-up sends it no signal
};

// What the program reads. Any kind but bytes replaces the transport's
// input side; the output side still goes over the transport.
enum class input_kind {
  bytes,      // what the test types: run_options::input, then the end
  closed,     // descriptor 0 closed before the program starts
  held_open,  // a pipe of its own that stays silent and open
  folder,     // a folder, which every read refuses (EISDIR)
};

// Where the program writes. Any kind but captured replaces the
// transport's output side.
enum class output_kind {
  captured,    // read back into run_result::output
  dev_full,    // every write fails with ENOSPC
  closed,      // descriptor 1 closed before the program starts
  filling_up,  // a file that takes run_options::room bytes, then refuses
               // more, as a disk that fills up; what it took is read back
               // into run_result::output
};

// How the program starts with the signals a supervisor may change: as
// usual, or with SIGPIPE and SIGHUP ignored (an ignored signal stays
// ignored across exec), so that a lost reader makes writes fail instead.
enum class signals { defaults, ignored };

struct run_options {
  std::string input;
  transport over = transport::pipes;
  input_kind input_as = input_kind::bytes;
  output_kind output_as = output_kind::captured;
  std::size_t room = 0;  // for output_kind::filling_up
  // Puts the program's input and output in non-blocking mode, as a
  // program that shared them before may have left them.
  bool nonblocking = false;
  // A slow reader: the test reads nothing of the output for this long.
  std::chrono::milliseconds reader_starts_after{0};
  std::vector<std::string> arguments;
  // A command that starts the program, as a tracer does: its words come
  // before the program's own.
  std::vector<std::string> run_under;
};

struct run_result {
  std::string output;
  int exit_status = -1;  // -1 unless the program exited by itself
  int signal = 0;        // the signal that ended it, if one did
  bool timed_out = false;
};

// Runs the program to its end with the given input, feeding the input and
// collecting the output at the same time so that neither side can fill up.
// On a pseudo-terminal the input is followed by Ctrl-D, which ends it
// after a line end.
run_result run_program(const run_options& options);

// Drives a running program one exchange at a time, as a script that waits
// for each prompt before it answers, over pipes, a socket or a
// pseudo-terminal. With input_kind::held_open the program reads a silent
// pipe of its own, and send writes there.
class child_session {
 public:
  explicit child_session(transport over = transport::pipes,
                         signals start_with = signals::defaults,
                         input_kind input_as = input_kind::bytes);
  ~child_session();
  child_session(const child_session&) = delete;
  child_session& operator=(const child_session&) = delete;

  // Waits until text appears in what the program wrote after the previous
  // match. False when the deadline passes or the output ends first.
  bool expect(const std::string& text);
  // Types text; false when the program no longer reads its input or the
  // deadline passes first.
  bool send(const std::string& text);
  // Ends the program's input: end of file on a pipe, a shutdown for
  // writing on a socket, Ctrl-D on a terminal (which ends the input at
  // the start of a line).
  void close_input();
  // Goes away as a reader: a closed pipe, a closed socket, a terminal
  // hung up (which also ends its input, and leaves nothing to send to).
  void close_output();
  // Waits for the program to end; the result has no output.
  run_result wait();
  // What the program wrote and no expect has matched yet.
  std::string unmatched() const;

 private:
  transport input_over_;  // pipes for an input of its own
  transport output_over_;
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string output_;
  std::string::size_type matched_ = 0;
};

#endif  // ADIVINA_TESTS_CHILD_PROCESS_H_
