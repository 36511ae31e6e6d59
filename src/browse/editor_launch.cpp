/*
 * Turns an editor setting, or failing that an associated program, into a program and its argument
 * list. One quote-aware splitter serves both the setting and desktop Exec values, and the first
 * word is the program in both cases. Line numbers below 1 become 1.
 */
#include "browse/editor_launch.h"

#include "support/text.h"

namespace qm::browse {

std::vector<std::string> splitCommandWords(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    // Tested before the quote, so \" puts a plain quote into a word, inside quotes too. A
    // backslash at the very end has nothing to take and is kept as a character.
    if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
      inWord = true;
    } else if (c == '"') {
      // Marking the word as begun lets "" yield an empty word instead of nothing.
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && text::isBlankChar(c)) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::string programOfDesktopExec(std::string_view execValue) {
  std::vector<std::string> words = splitCommandWords(execValue);
  return words.empty() ? std::string() : words.front();
}

EditorLaunch buildEditorLaunch(const std::string& path, int lineNr, std::string_view editorCommand,
                               const std::string& associatedProgram) {
  EditorLaunch launch;
  const std::string line = std::to_string(lineNr > 0 ? lineNr : 1);
  std::vector<std::string> words = splitCommandWords(editorCommand);
  if (!words.empty()) {
    // Placeholders are replaced inside each word, so a file name never becomes more words.
    bool hasFile = false;
    for (std::string& w : words) {
      if (w.find("{file}") != std::string::npos) hasFile = true;
      // {line} is filled in first, so a path that itself contains "{line}" is left as it is.
      w = text::replaceAll(text::replaceAll(w, "{line}", line), "{file}", path);
    }
    if (!hasFile) words.push_back(path);
    launch.program = words.front();
    launch.arguments.assign(words.begin() + 1, words.end());
    return launch;
  }
  if (associatedProgram.empty()) {
    launch.useDefaultHandler = true;
    return launch;
  }
  launch.program = associatedProgram;
  if (text::toLowerAscii(associatedProgram).find("phpstorm") != std::string::npos)
    launch.arguments = {"--line", line};
  launch.arguments.push_back(path);
  return launch;
}

}  // namespace qm::browse
