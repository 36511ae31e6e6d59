#pragma once

#include <QString>

#include <string>

namespace qm::gui {

// The program of the desktop's default application for PHP files (from `xdg-mime query
// default text/x-php` and its desktop file); "" when there is none.
QString associatedPhpEditor();

// Opens a source file at a line: with the "editor command" setting when it is set, else
// with the program associated with PHP files (PhpStorm gets "--line N path"), else with
// the desktop's default handler. The program gets an argument list, never a command text.
// Returns "" on success, or the message to show.
QString openInEditor(const std::string& path, int lineNr, const std::string& projectRoot,
                     const std::string& editorCommand);

}  // namespace qm::gui
