#include "dialogue_model.h"

namespace {

constexpr int end_of_input = -1;

// The game's texts, spelled out once more from the rules.
constexpr std::string_view opening =
    "Yo he pensado unvalor entre 1 y 1000. \n"
    "Puedes acertar mi numero?\n"
    "Porfavor, escribe tu primer numero.\n"
    "? ";
constexpr std::string_view fresh_prompt = "? ";
constexpr std::string_view too_low =
    "El valor es demasiado bajo. Intenta de nuevo\n? ";
constexpr std::string_view too_high =
    "El valor es muy alto. Porfavor, intenta de nuevo..\n? ";
constexpr std::string_view well_done =
    "\nEXCELENTE! LO LOGRASTE!\n"
    "Quieres jugar de nuevo?(s o n)? ";

// Where the reader is: each input byte moves it from one phase to the next.
enum class phase {
  awaiting_guess,   // skipping blanks before a guess
  after_sign,       // a sign was read; a digit must follow
  in_number,        // reading digits
  dropping_line,    // an unreadable item: the rest of its line goes
  awaiting_answer,  // skipping blanks before the replay answer
  over,
};

bool is_space(int c) { return c == 0x20 || (c >= 0x09 && c <= 0x0d); }

struct reader {
  std::uint32_t& generator;
  model_run run;
  phase now = phase::awaiting_guess;
  bool at_line_start = true;  // nothing but blanks since a line end
  bool prompt_owed = false;   // the dropped item began its line
  bool negative = false;
  std::uint64_t magnitude = 0;
  std::int64_t secret = 0;

  void start_round() {
    generator = generator * 214013U + 2531011U;
    secret = ((generator >> 16) & 0x7FFF) % 1000 + 1;
    run.output += opening;
    ++run.rounds;
    now = phase::awaiting_guess;
  }

  void drop_item() {
    prompt_owed = at_line_start;
    now = phase::dropping_line;
  }

  void judge() {
    std::int64_t guess = negative ? -static_cast<std::int64_t>(magnitude)
                                  : static_cast<std::int64_t>(magnitude);
    at_line_start = false;
    if (guess == secret) {
      run.output += well_done;
      now = phase::awaiting_answer;
    } else {
      run.output += guess < secret ? too_low : too_high;
      now = phase::awaiting_guess;
    }
  }

  // Takes one byte, or end_of_input. Returns false when the byte is left in
  // the input for the next phase to look at.
  bool take(int c) {
    switch (now) {
      case phase::awaiting_guess:
      case phase::awaiting_answer:
        if (c == end_of_input) {
          run.output += '\n';
          now = phase::over;
        } else if (is_space(c)) {
          at_line_start = at_line_start || c == '\n';
        } else if (now == phase::awaiting_answer) {
          at_line_start = false;
          run.output += '\n';
          if (c == 's') {
            start_round();
          } else {
            run.declined = true;
            now = phase::over;
          }
        } else if (c == '+' || c == '-') {
          negative = c == '-';
          magnitude = 0;
          now = phase::after_sign;
        } else if (c >= '0' && c <= '9') {
          negative = false;
          magnitude = static_cast<std::uint64_t>(c - '0');
          now = phase::in_number;
        } else {
          drop_item();
        }
        return true;
      case phase::after_sign:
        if (c >= '0' && c <= '9') {
          magnitude = static_cast<std::uint64_t>(c - '0');
          now = phase::in_number;
          return true;
        }
        drop_item();
        return false;
      case phase::in_number:
        if (c >= '0' && c <= '9') {
          // Past 2^31 the number is out of range however it goes on.
          if (magnitude <= (1ULL << 31)) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
          }
          return true;
        }
        if (magnitude > (negative ? 1ULL << 31 : (1ULL << 31) - 1)) {
          drop_item();
        } else {
          judge();
        }
        return false;
      case phase::dropping_line:
        if (c == end_of_input) {
          run.output += '\n';
          now = phase::over;
        } else if (c == '\n') {
          if (prompt_owed) {
            run.output += fresh_prompt;
          }
          at_line_start = true;
          now = phase::awaiting_guess;
        }
        return true;
      case phase::over:
        break;
    }
    return true;
  }
};

}  // namespace

model_run run_model(std::string_view input, std::uint32_t& generator) {
  reader r{generator, {}};
  r.start_round();
  std::size_t next = 0;
  while (r.now != phase::over) {
    int c = next < input.size() ? static_cast<unsigned char>(input[next])
                                : end_of_input;
    if (r.take(c) && c != end_of_input) {
      ++next;
    }
  }
  if (r.run.declined) {
    r.run.consumed = next;
  }
  return r.run;
}

struct model_session::state {
  std::uint32_t generator;
  reader r{generator, {}};
};

model_session::model_session(std::uint32_t generator)
    : state_(new state{generator}) {
  state_->r.start_round();
}

model_session::~model_session() = default;

void model_session::type(std::string_view bytes) {
  for (char byte : bytes) {
    // A byte that ends an item is looked at again by the next phase.
    while (!state_->r.take(static_cast<unsigned char>(byte))) {
    }
  }
}

int model_session::rounds() const { return state_->r.run.rounds; }
