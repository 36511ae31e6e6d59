#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm::browse {

// How to open a source file at a line: a program with its argument list (never one command
// text for a shell), or the desktop's default handler for the file.
struct EditorLaunch {
  bool useDefaultHandler = false;
  std::string program;
  std::vector<std::string> arguments;
};

// Chooses the launch. A non-empty `editorCommand` (the "editor command" setting, words with
// the placeholders {file} and {line}) wins; otherwise the program associated with PHP files
// is used, with "--line N path" when it is PhpStorm and just the path otherwise; with no
// associated program the default handler opens the file.
EditorLaunch buildEditorLaunch(const std::string& path, int lineNr, std::string_view editorCommand,
                               const std::string& associatedProgram);

// Splits a command setting into words at blanks; double quotes group a word with blanks and
// a backslash takes the next character as it is.
std::vector<std::string> splitCommandWords(std::string_view command);

// The program of a desktop file's Exec value ("phpstorm %f" -> "phpstorm"); "" for none.
std::string programOfDesktopExec(std::string_view execValue);

}  // namespace qm::browse
