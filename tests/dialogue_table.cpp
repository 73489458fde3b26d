/*
 * Turns the dialogue table's text file into named texts and cases, and words the note a test adds
 * when output differs. The reader goes line by line, taking quoted strings and words off the front
 * of a view of the line. A case names its texts, and their bytes are joined into its output at
 * once, so a text must stand above the cases that use it. Anything unreadable throws, so no
 * half-read table is returned. The note compares how often each text occurs in the expected and
 * the written bytes.
 */
#include "dialogue_table.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit: 'b' is 1 past 'a', so 11.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Reads a quoted string with its escapes from the front of rest.
bool take_quoted(std::string_view& rest, std::string& out) {
  if (rest.empty() || rest.front() != '"') {
    return false;
  }
  std::size_t i = 1;
  for (; i < rest.size() && rest[i] != '"'; ++i) {
    if (rest[i] != '\\') {
      out += rest[i];
      continue;
    }
    // A backslash as the last character has nothing to escape, and reading on would pass the end
    // of the view.
    if (++i == rest.size()) {
      return false;
    }
    switch (rest[i]) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case 'f':
        out += '\f';
        break;
      case '0':
        out += '\0';
        break;
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'x': {
        // Both digits must lie inside the view before either is read; a bad first digit leaves low
        // at -1 too, so one check covers both. For \x41 the digits are 4 and 1, and the byte is 4
        // * 16 + 1 = 65.
        int high = i + 2 < rest.size() ? hex_digit(rest[i + 1]) : -1;
        int low = high >= 0 ? hex_digit(rest[i + 2]) : -1;
        if (low < 0) {
          return false;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  // The loop also stops when the characters run out, which means that the closing quote never
  // came.
  if (i == rest.size()) {
    return false;
  }
  // The closing quote goes too. rest moves only on success, while out may already hold some bytes
  // on failure; the callers throw then.
  rest.remove_prefix(i + 1);
  return true;
}

// Cuts the characters up to the next space or tab off rest and returns them as a view of the same
// line, empty when rest is empty or starts with a blank. remove_prefix may not be given npos,
// hence the size for a last word.
std::string_view take_word(std::string_view& rest) {
  std::size_t end = rest.find_first_of(" \t");
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return word;
}

void skip_spaces(std::string_view& rest) {
  std::size_t start = rest.find_first_not_of(" \t");
  rest.remove_prefix(start == std::string_view::npos ? rest.size() : start);
}

}  // namespace

dialogue_table read_dialogue_table() {
  return read_dialogue_table(ADIVINA_DIALOGUES);
}

dialogue_table read_dialogue_table(const std::string& path) {
  std::ifstream file(path);
  if (!file) {
    throw std::runtime_error("cannot read " + path);
  }
  dialogue_table table;
  auto& texts = table.texts;
  auto& cases = table.cases;
  // Kept across lines, because a case may have its input on the line that names it or on one
  // carried on below.
  bool input_read = false;
  int number = 0;
  for (std::string line; std::getline(file, line);) {
    ++number;
    auto fail = [&](const std::string& what) {
      throw std::runtime_error(path + ":" + std::to_string(number) + ": " +
                               what);
    };
    std::string_view rest = line;
    // Must be looked at before the blanks are skipped: a leading blank is all that marks a line as
    // belonging to the case above.
    bool carries_on = !rest.empty() && (rest[0] == ' ' || rest[0] == '\t');
    skip_spaces(rest);
    if (rest.empty() || rest.front() == '#') {
      continue;
    }
    if (!carries_on) {
      std::string_view keyword = take_word(rest);
      skip_spaces(rest);
      std::string name(take_word(rest));
      skip_spaces(rest);
      if (name.empty()) {
        fail("a name must follow " + std::string(keyword));
      }
      if (keyword == "text") {
        // A second text of the same name would silently join the first.
        if (texts.count(name) != 0) {
          fail("a second text named " + name);
        }
        if (!take_quoted(rest, texts[name])) {
          fail("a text needs its bytes in quotes");
        }
        skip_spaces(rest);
        if (!rest.empty()) {
          fail("nothing may follow a text's bytes");
        }
        continue;
      }
      if (keyword != "case") {
        fail("expected text or case, found " + std::string(keyword));
      }
      // Output starts empty and grows with each text named, on this line and on those carried on.
      cases.push_back({name, "", ""});
      input_read = false;
    } else if (cases.empty()) {
      fail("a carried-on line needs a case above it");
    }
    dialogue& current = cases.back();
    // Only the first quoted string of a case is its input; a later one falls through to the loop
    // below and is refused as not a text.
    if (!input_read && !rest.empty() && rest.front() == '"') {
      if (!take_quoted(rest, current.input)) {
        fail("unterminated or badly escaped input");
      }
      input_read = true;
    }
    for (skip_spaces(rest); !rest.empty(); skip_spaces(rest)) {
      std::string_view word = take_word(rest);
      auto text = texts.find(word);
      if (!input_read || text == texts.end()) {
        fail("not a text: " + std::string(word));
      }
      current.output += text->second;
    }
  }
  // This has to wait for the end of the file, since a later carried-on line may still give a case
  // its output.
  for (const dialogue& d : cases) {
    if (d.output.empty()) {
      throw std::runtime_error(path + ": case " + d.name + " has no output");
    }
  }
  return table;
}

namespace {

// Line ends as the table writes them: a Windows program, or a terminal,
// shows each as CR LF.
std::string with_lf(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c != '\r') {
      out += c;
    }
  }
  return out;
}

// Moves on by one byte after each match, so overlapping matches count: "aa" is in "aaa" twice.
std::size_t count_of(const std::string& text, const std::string& in) {
  std::size_t count = 0;
  for (std::size_t at = in.find(text); at != std::string::npos;
       at = in.find(text, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

std::string texts_note(const dialogue_table& table, const std::string& expected,
                       const std::string& written) {
  const std::string want = with_lf(expected);
  const std::string got = with_lf(written);
  std::ostringstream note;
  std::string names;
  for (const auto& [name, text] : table.texts) {
    // The prompt and the line end stand everywhere, and tell nothing.
    if (text.size() <= 2) {
      continue;
    }
    const std::size_t wanted = count_of(text, want);
    const std::size_t found = count_of(text, got);
    // Only the counts matter here, not the order in which the texts come.
    if (wanted != found) {
      note << "The text \"" << name << "\" of tests/dialogues.txt is written "
           << found << " times, where " << wanted << " are expected.\n";
      // Each name brings its own leading space, so the list can follow the command's name
      // directly, as in "text-places high low".
      names += " " + name;
    }
  }
  note << "A text of the game stands in src/game/texts.h (what the game "
          "writes), tests/dialogues.txt (what the tests expect) and "
          "model/dialogue_model.cpp (the oracle, written apart), and in the "
          "documents and checks that `python3 tools/text-places"
       << (names.empty() ? " NAME" : names)
       << "` lists: a changed text changes in every one (CONTRIBUTING.md, "
          "Changing one of the game's texts).";
  return note.str();
}
