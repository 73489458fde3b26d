#ifndef ADIVINA_TESTS_DIALOGUE_TABLE_H_
#define ADIVINA_TESTS_DIALOGUE_TABLE_H_

// The table of dialogue cases in tests/dialogues.txt, which the console
// tests, the browser tests and the fuzzer's model all check against.

#include <map>
#include <string>
#include <vector>

struct dialogue {
  std::string name;
  std::string input;
  std::string output;  // with "\n" for each line end written
};

struct dialogue_table {
  std::map<std::string, std::string, std::less<>> texts;  // by name
  std::vector<dialogue> cases;
};

// Reads the table from the source tree, or from the file at path. Throws
// std::runtime_error, naming the line, on anything it cannot read.
dialogue_table read_dialogue_table();
dialogue_table read_dialogue_table(const std::string& path);

// What a test adds to its message when bytes written are not the bytes
// expected: each of the table's texts that the two hold a different number
// of times, and every place a text of the game stands, so that whoever
// changed one text in one place learns where else it must change.
std::string texts_note(const dialogue_table& table, const std::string& expected,
                       const std::string& written);

#endif  // ADIVINA_TESTS_DIALOGUE_TABLE_H_
