/*
 * Checks how a file path, a line number, the editor setting and the associated program turn into a
 * program with an argument list. A setting that isn't blank wins over the associated program, and
 * with neither the default handler is requested. The splitting of command words and of desktop
 * Exec lines is tested on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/editor_launch.h"

namespace qm::browse {
namespace {

struct LaunchCase {
  const char* name;
  const char* editorCommand;
  const char* associated;
  bool useDefaultHandler;
  std::string program;
  std::vector<std::string> arguments;
};

TEST(EditorLaunchTest, ChoosesProgramAndArgumentList) {
  // The blanks and the semicolon must not split the path: each case expects it whole inside a
  // single argument.
  const std::string path = "/work/my shop/src/a; rm -rf ~.php";
  const LaunchCase cases[] = {
      {"setting with placeholders", "code --goto {file}:{line}", "/usr/bin/phpstorm", false,
       "code", {"--goto", path + ":12"}},
      {"setting without {file}", "\"/opt/My Editor/edit\" -n", "", false, "/opt/My Editor/edit",
       {"-n", path}},
      {"phpstorm gets the line", "", "/opt/PhpStorm/bin/phpstorm.sh", false,
       "/opt/PhpStorm/bin/phpstorm.sh", {"--line", "12", path}},
      {"other editor gets the path", "", "/usr/bin/gedit", false, "/usr/bin/gedit", {path}},
      {"nothing associated", "  ", "", true, "", {}},
  };
  for (const LaunchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EditorLaunch launch = buildEditorLaunch(path, 12, c.editorCommand, c.associated);
    EXPECT_EQ(launch.useDefaultHandler, c.useDefaultHandler);
    EXPECT_EQ(launch.program, c.program);
    EXPECT_EQ(launch.arguments, c.arguments);
  }
}

TEST(EditorLaunchTest, CommandWordsAndDesktopExec) {
  // Quotes and a backslash both keep a blank inside a word, and an empty pair of quotes still
  // counts as a word.
  EXPECT_EQ(splitCommandWords("a  \"b c\" d\\ e \"\""),
            (std::vector<std::string>{"a", "b c", "d e", ""}));
  EXPECT_EQ(programOfDesktopExec("\"/opt/Php Storm/bin/phpstorm.sh\" %f"),
            "/opt/Php Storm/bin/phpstorm.sh");
  EXPECT_EQ(programOfDesktopExec("gedit %U"), "gedit");
  EXPECT_EQ(programOfDesktopExec(""), "");
}

}  // namespace
}  // namespace qm::browse
