#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

using clock_type = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Writing to a program that has already ended must be an error to handle
// here, not a signal that ends the test runner.
void ignore_sigpipe() {
  static const bool done = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// A descriptor that closes itself, so that a test that fails half-way
// leaks none. Every one is opened close-on-exec: the program under test
// gets only the descriptors it is handed.
class descriptor {
 public:
  descriptor() = default;
  explicit descriptor(int fd) : fd_(fd) {
    if (fd_ < 0) {
      fail("open");
    }
  }
  ~descriptor() { close_fd(fd_); }
  descriptor(descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  descriptor& operator=(descriptor&& other) noexcept {
    if (this != &other) {
      close_fd(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // A second descriptor for the same open file, numbered 3 or above so
  // that moving it to 0 or 1 in the child cannot overwrite another.
  descriptor copy() const {
    return descriptor(::fcntl(fd_, F_DUPFD_CLOEXEC, 3));
  }

 private:
  int fd_ = -1;
};

std::pair<descriptor, descriptor> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    fail("pipe2");
  }
  return {descriptor(ends[0]), descriptor(ends[1])};
}

// The test's end first, the program's second.
std::pair<descriptor, descriptor> make_socket_pair() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    fail("socketpair");
  }
  return {descriptor(ends[0]), descriptor(ends[1])};
}

// A terminal as a player has it, line by line, but without the echo, so
// that what is read back is only what the program wrote.
std::pair<descriptor, descriptor> make_pty() {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    fail("openpty");
  }
  descriptor test_end(master);
  descriptor program_end(slave);
  for (int fd : {master, slave}) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  termios mode{};
  ::tcgetattr(slave, &mode);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ::tcsetattr(slave, TCSANOW, &mode);
  return {std::move(test_end), std::move(program_end)};
}

bool is_terminal(transport over) {
  return over == transport::pty || over == transport::other_pty;
}

// The program's standard input and output and the test's ends of them.
struct connection {
  descriptor to_child;    // the test types here
  descriptor from_child;  // and reads what the program wrote here
  descriptor child_input;
  descriptor child_output;
  descriptor terminal;  // the program's end of a pseudo-terminal
  descriptor file;      // where an output filling up is kept
};

connection connect(transport over, input_kind input_as, output_kind output_as) {
  connection c;
  const bool typed = input_as == input_kind::bytes;
  const bool captured = output_as == output_kind::captured;
  if (over == transport::pipes) {
    if (typed) {
      auto [read_end, write_end] = make_pipe();
      c.child_input = read_end.copy();
      c.to_child = std::move(write_end);
    }
    if (captured) {
      auto [read_end, write_end] = make_pipe();
      c.from_child = std::move(read_end);
      c.child_output = write_end.copy();
    }
  } else if (typed || captured) {
    auto [test_end, program_end] =
        over == transport::socket ? make_socket_pair() : make_pty();
    if (typed) {
      c.to_child = test_end.copy();
      c.child_input = program_end.copy();
    }
    if (captured) {
      c.from_child = test_end.copy();
      c.child_output = program_end.copy();
    }
    if (over == transport::pty) {  // other_pty is never made controlling
      c.terminal = std::move(program_end);
    }
  }
  if (input_as == input_kind::held_open) {
    auto [read_end, write_end] = make_pipe();
    c.child_input = read_end.copy();
    c.to_child = std::move(write_end);
  } else if (input_as == input_kind::folder) {
    c.child_input =
        descriptor(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)).copy();
  }
  if (output_as == output_kind::dev_full) {
    c.child_output =
        descriptor(::open("/dev/full", O_WRONLY | O_CLOEXEC)).copy();
  } else if (output_as == output_kind::filling_up) {
    std::string name =
        (std::filesystem::temp_directory_path() / "adivina-test-XXXXXX")
            .string();
    c.file = descriptor(::mkostemp(name.data(), O_CLOEXEC));
    ::unlink(name.c_str());
    c.child_output = c.file.copy();
  }
  return c;
}

// Finds the program on PATH as execvp would, but before the fork.
std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    return name;
  }
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return name;  // exec fails, and the child exits 127
}

// Everything the child does between fork and exec, prepared before the
// fork: in a child of a process that may have threads, only
// async-signal-safe calls are sound, so nothing there may allocate.
struct child_plan {
  std::string path;
  std::vector<std::string> words;
  std::vector<char*> argv;
  int input = -1;     // becomes descriptor 0; -1 leaves it closed
  int output = -1;    // becomes descriptor 1; -1 leaves it closed
  int terminal = -1;  // becomes the controlling terminal
  bool nonblocking = false;
  signals start_with = signals::defaults;
  rlim_t file_size_limit = RLIM_INFINITY;
};

child_plan plan_for(const connection& c,
                    const std::vector<std::string>& arguments,
                    const std::vector<std::string>& run_under = {}) {
  child_plan plan;
  plan.words = run_under;
  for (const auto& word : program_command()) {
    plan.words.push_back(word);
  }
  if (plan.words.empty()) {
    throw std::runtime_error("no program to run");
  }
  plan.words.insert(plan.words.end(), arguments.begin(), arguments.end());
  for (auto& word : plan.words) {
    plan.argv.push_back(word.data());
  }
  plan.argv.push_back(nullptr);
  plan.path = find_program(plan.words[0]);
  plan.input = c.child_input.get();
  plan.output = c.child_output.get();
  plan.terminal = c.terminal.get();
  return plan;
}

void set_nonblocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

[[noreturn]] void exec_child(const child_plan& plan) {
  if (plan.terminal >= 0) {
    ::setsid();
    ::ioctl(plan.terminal, TIOCSCTTY, 0);
  }
  // dup2 clears close-on-exec on the copy; the plan's descriptors are all
  // 3 or above, so neither copy overwrites the other's source.
  if (plan.input >= 0) {
    ::dup2(plan.input, 0);
  } else {
    ::close(0);
  }
  if (plan.output >= 0) {
    ::dup2(plan.output, 1);
  } else {
    ::close(1);
  }
  if (plan.nonblocking) {
    set_nonblocking(0);
    set_nonblocking(1);
  }
  // The test runner ignores SIGPIPE, and an ignored signal stays ignored
  // across exec unless it is restored.
  auto action = plan.start_with == signals::ignored ? SIG_IGN : SIG_DFL;
  ::signal(SIGPIPE, action);
  ::signal(SIGHUP, action);
  if (plan.file_size_limit != RLIM_INFINITY) {
    // Past the limit a write fails with EFBIG, once SIGXFSZ no longer
    // ends the writer.
    rlimit limit = {plan.file_size_limit, plan.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
  }
  ::execv(plan.path.c_str(), plan.argv.data());
  ::_exit(127);
}

pid_t start_child(const child_plan& plan) {
  pid_t pid = ::fork();
  if (pid < 0) {
    fail("fork");
  }
  if (pid == 0) {
    exec_child(plan);
  }
  return pid;
}

// The current test's deadline, which all its waits share: a test that
// runs the program twice must not get twice the time.
clock_type::time_point& test_deadline() {
  static clock_type::time_point deadline =
      clock_type::now() + test_time_limit();
  return deadline;
}

int milliseconds_until(clock_type::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - clock_type::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 100));
}

// Reaps the child by the deadline, killing it if it is still running then.
run_result reap(pid_t pid, clock_type::time_point deadline) {
  run_result result;
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      break;
    }
    if (done < 0 && errno != EINTR) {
      fail("waitpid");
    }
    if (clock_type::now() >= deadline) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFEXITED(status) && !result.timed_out) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// Kills and reaps a child that its test gives up on with an exception.
class child_guard {
 public:
  explicit child_guard(pid_t pid) : pid_(pid) {}
  ~child_guard() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  child_guard(const child_guard&) = delete;
  child_guard& operator=(const child_guard&) = delete;
  pid_t release() { return std::exchange(pid_, -1); }

 private:
  pid_t pid_;
};

// Reads what is there into out; false at end of output (a pseudo-terminal
// reports EIO once its last writer is gone).
bool read_some(int fd, std::string& out) {
  char buffer[65536];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    out.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// Everything written to an output that filled up.
std::string read_file(int fd) {
  std::string out;
  char buffer[65536];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) {
      return out;
    }
    out.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

}  // namespace

std::vector<std::string> program_command() {
  const char* command = std::getenv("ADIVINA_UNDER_TEST");
  std::vector<std::string> words;
  std::istringstream split(command != nullptr ? command : ADIVINA_PROGRAM);
  for (std::string word; split >> word;) {
    words.push_back(word);
  }
  return words;
}

bool program_writes_crlf() {
  const char* line_end = std::getenv("ADIVINA_TEST_LINE_END");
  return line_end != nullptr && std::string(line_end) == "crlf";
}

std::chrono::seconds test_time_limit() {
  const char* seconds = std::getenv("ADIVINA_TEST_TIMEOUT");
  if (seconds == nullptr) {
    return std::chrono::seconds(ADIVINA_TEST_TIME_LIMIT);
  }
  char* end = nullptr;
  long value = std::strtol(seconds, &end, 10);
  if (end == seconds || *end != '\0' || value <= 0) {
    throw std::runtime_error(
        "ADIVINA_TEST_TIMEOUT is not a whole number of seconds");
  }
  return std::chrono::seconds(value);
}

void start_test_clock() {
  test_deadline() = clock_type::now() + test_time_limit();
}

run_result run_program(const run_options& options) {
  ignore_sigpipe();
  connection c = connect(options.over, options.input_as, options.output_as);
  child_plan plan = plan_for(c, options.arguments, options.run_under);
  plan.nonblocking = options.nonblocking;
  if (options.output_as == output_kind::filling_up) {
    plan.file_size_limit = options.room;
  }
  // Ctrl-D at the start of a line ends a terminal's input; closing the
  // terminal instead would hang it up.
  const std::string input =
      is_terminal(options.over) ? options.input + "\x04" : options.input;

  const auto start = clock_type::now();
  child_guard child(start_child(plan));
  c.child_input = descriptor();
  c.child_output = descriptor();
  c.terminal = descriptor();
  if (c.to_child) {
    set_nonblocking(c.to_child.get());
  }

  const auto deadline = test_deadline();
  const auto reading_from = start + options.reader_starts_after;
  std::string output;
  std::size_t written = 0;
  bool feeding = options.input_as == input_kind::bytes;
  while (clock_type::now() < deadline) {
    if (feeding && written == input.size()) {
      feeding = false;
      if (options.over == transport::pipes) {
        c.to_child = descriptor();
      } else if (options.over == transport::socket) {
        ::shutdown(c.to_child.get(), SHUT_WR);
      }
    }
    const bool reading = c.from_child && clock_type::now() >= reading_from;
    pollfd fds[2];
    nfds_t count = 0;
    if (reading) {
      fds[count++] = {c.from_child.get(), POLLIN, 0};
    }
    if (feeding) {
      fds[count++] = {c.to_child.get(), POLLOUT, 0};
    }
    if (count == 0) {
      if (!c.from_child) {
        break;  // nothing left to feed or collect: wait for the exit
      }
      std::this_thread::sleep_until(std::min(reading_from, deadline));
      continue;
    }
    int wait = milliseconds_until(reading ? deadline
                                          : std::min(reading_from, deadline));
    if (::poll(fds, count, wait) < 0 && errno != EINTR) {
      fail("poll");
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) {
        continue;
      }
      if (reading && i == 0) {
        if (!read_some(c.from_child.get(), output)) {
          c.from_child = descriptor();
          // A terminal's output ends when its last user has closed it:
          // nobody is left to read the rest of the input.
          feeding = feeding && !is_terminal(options.over);
        }
        continue;
      }
      ssize_t n = ::write(
          c.to_child.get(), input.data() + written,
          std::min<std::size_t>(input.size() - written, std::size_t{1} << 16));
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        // The program stopped reading (it ended): the rest is not needed.
        feeding = false;
      }
    }
  }
  c.from_child = descriptor();
  // Input held open stays open until the program has ended.
  run_result result = reap(child.release(), deadline);
  result.output = c.file ? read_file(c.file.get()) : std::move(output);
  return result;
}

child_session::child_session(transport over, signals start_with,
                             input_kind input_as)
    : input_over_(input_as == input_kind::bytes ? over : transport::pipes),
      output_over_(over) {
  ignore_sigpipe();
  connection c = connect(over, input_as, output_kind::captured);
  child_plan plan = plan_for(c, {});
  plan.start_with = start_with;
  set_nonblocking(c.to_child.get());
  pid_ = start_child(plan);
  to_child_ = c.to_child.release();
  from_child_ = c.from_child.release();
}

child_session::~child_session() {
  close_fd(to_child_);
  close_fd(from_child_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool child_session::expect(const std::string& text) {
  const auto deadline = test_deadline();
  for (;;) {
    auto found = output_.find(text, matched_);
    if (found != std::string::npos) {
      matched_ = found + text.size();
      return true;
    }
    if (from_child_ < 0 || clock_type::now() >= deadline) {
      return false;
    }
    pollfd fd = {from_child_, POLLIN, 0};
    int ready = ::poll(&fd, 1, milliseconds_until(deadline));
    if (ready > 0 && !read_some(from_child_, output_)) {
      close_fd(from_child_);
    }
  }
}

bool child_session::send(const std::string& text) {
  const auto deadline = test_deadline();
  std::size_t written = 0;
  while (written < text.size()) {
    if (to_child_ < 0 || clock_type::now() >= deadline) {
      return false;
    }
    pollfd fd = {to_child_, POLLOUT, 0};
    if (::poll(&fd, 1, milliseconds_until(deadline)) <= 0) {
      continue;
    }
    ssize_t n =
        ::write(to_child_, text.data() + written, text.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return false;  // the program has ended, or its terminal hung up
    }
  }
  return true;
}

void child_session::close_input() {
  if (input_over_ == transport::pipes || to_child_ < 0) {
    close_fd(to_child_);
  } else if (input_over_ == transport::socket) {
    ::shutdown(to_child_, SHUT_WR);
  } else {
    send("\x04");
  }
}

void child_session::close_output() {
  close_fd(from_child_);
  // A socket or a terminal is one open file both ways: it goes away, or
  // hangs up, only when the test's last descriptor for it is closed.
  if (output_over_ != transport::pipes && input_over_ == output_over_) {
    close_fd(to_child_);
  }
}

run_result child_session::wait() {
  run_result result = reap(pid_, test_deadline());
  pid_ = -1;
  return result;
}

std::string child_session::unmatched() const {
  return output_.substr(matched_);
}
