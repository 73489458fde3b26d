#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::to_string(errno));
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

int milliseconds_until(clock_type::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - clock_type::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 100));
}

// Runs in the child after fork: the test runner ignores SIGPIPE, and an
// ignored signal would stay ignored across exec unless it is restored.
[[noreturn]] void exec_program(const std::vector<std::string>& arguments,
                               sigpipe_action sigpipe = sigpipe_action::kills) {
  std::signal(SIGPIPE, sigpipe == sigpipe_action::kills ? SIG_DFL : SIG_IGN);
  std::vector<std::string> words = program_command();
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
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

std::chrono::milliseconds child_timeout() {
  const char* seconds = std::getenv("ADIVINA_TEST_TIMEOUT");
  return std::chrono::seconds(seconds != nullptr ? std::atoi(seconds) : 30);
}

run_result run_program(const run_options& options) {
  ignore_sigpipe();
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  if (options.input_as != input_kind::closed && ::pipe(in_pipe) != 0) {
    fail("pipe");
  }
  if (options.output_as == output_kind::pipe && ::pipe(out_pipe) != 0) {
    fail("pipe");
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    fail("fork");
  }
  if (pid == 0) {
    if (options.input_as == input_kind::closed) {
      ::close(0);
    } else {
      ::dup2(in_pipe[0], 0);
      ::close(in_pipe[0]);
      ::close(in_pipe[1]);
    }
    if (options.output_as == output_kind::pipe) {
      ::dup2(out_pipe[1], 1);
      ::close(out_pipe[0]);
      ::close(out_pipe[1]);
    } else if (options.output_as == output_kind::dev_full) {
      int full = ::open("/dev/full", O_WRONLY);
      ::dup2(full, 1);
      ::close(full);
    } else {
      ::close(1);
    }
    exec_program(options.arguments);
  }
  close_fd(in_pipe[0]);
  close_fd(out_pipe[1]);
  int to_child = in_pipe[1];
  int from_child = out_pipe[0];
  if (to_child >= 0) {
    ::fcntl(to_child, F_SETFL, O_NONBLOCK);
  }

  const auto deadline = clock_type::now() + child_timeout();
  std::string output;
  std::size_t written = 0;
  bool input_done = options.input_as != input_kind::bytes;
  while (clock_type::now() < deadline) {
    if (!input_done && written == options.input.size()) {
      close_fd(to_child);
      input_done = true;
    }
    pollfd fds[2];
    nfds_t count = 0;
    if (from_child >= 0) {
      fds[count++] = {from_child, POLLIN, 0};
    }
    if (!input_done) {
      fds[count++] = {to_child, POLLOUT, 0};
    }
    if (count == 0) {
      break;  // nothing left to feed or collect: wait for the exit
    }
    if (::poll(fds, count, milliseconds_until(deadline)) < 0 &&
        errno != EINTR) {
      fail("poll");
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) {
        continue;
      }
      if (fds[i].fd == from_child) {
        if (!read_some(from_child, output)) {
          close_fd(from_child);
        }
      } else {
        ssize_t n = ::write(
            to_child, options.input.data() + written,
            std::min<std::size_t>(options.input.size() - written, 1 << 16));
        if (n > 0) {
          written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          // The program stopped reading (it ended): the rest is not needed.
          close_fd(to_child);
          input_done = true;
        }
      }
    }
  }
  close_fd(from_child);
  // Input held open stays open until the program has ended.
  run_result result = reap(pid, deadline);
  close_fd(to_child);
  result.output = std::move(output);
  return result;
}

child_session::child_session(terminal kind, sigpipe_action sigpipe) {
  ignore_sigpipe();
  if (kind == terminal::pty) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      fail("openpty");
    }
    // A terminal as a player has it, line by line, but without the echo,
    // so that what is read back is only what the program wrote.
    termios mode{};
    ::tcgetattr(slave, &mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(slave, TCSANOW, &mode);
    pid_ = ::fork();
    if (pid_ < 0) {
      fail("fork");
    }
    if (pid_ == 0) {
      ::close(master);
      ::login_tty(slave);
      exec_program({}, sigpipe);
    }
    ::close(slave);
    to_child_ = master;
    from_child_ = ::dup(master);
    return;
  }
  int in_pipe[2];
  int out_pipe[2];
  if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0) {
    fail("pipe");
  }
  pid_ = ::fork();
  if (pid_ < 0) {
    fail("fork");
  }
  if (pid_ == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) {
      ::close(fd);
    }
    exec_program({}, sigpipe);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  to_child_ = in_pipe[1];
  from_child_ = out_pipe[0];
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
  const auto deadline = clock_type::now() + child_timeout();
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
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n =
        ::write(to_child_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && errno == EPIPE) {
      return false;
    }
    if (n <= 0) {
      fail("write");
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

void child_session::close_input() { close_fd(to_child_); }

void child_session::close_output() { close_fd(from_child_); }

run_result child_session::wait() {
  run_result result = reap(pid_, clock_type::now() + child_timeout());
  pid_ = -1;
  return result;
}

std::string child_session::unmatched() const {
  return output_.substr(matched_);
}
