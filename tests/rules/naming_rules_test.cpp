/*
 * Pins how PHP names are split into words and judged by the naming checks. One table lists the
 * words and the accepted case styles of a name, the other pairs variable names with class names.
 */
#include "rules/naming_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/php_type_name.h"

namespace qm::rules {
namespace {

struct NameCase {
  const char* name;
  std::vector<std::string> words;
  bool pascal, camel, snake, allCaps;
};

TEST(PHPTypeName, SplitsWordsAndTestsTheCaseStyles) {
  // Underscores separate words and empty pieces vanish, so "my__var_2" gives three words. Capitals
  // start new words, so "MAXSIZE" gives seven, while "MAX" in "MAX_2" stays whole. A name can fit
  // several styles: "user" is both camelCase and snake_case.
  const NameCase cases[] = {
      {"my__var_2", {"my", "var", "2"}, false, false, true, false},
      {"_lead_", {"lead"}, false, true, true, false},
      {"getXMLData", {"get", "X", "M", "L", "Data"}, false, true, false, false},
      {"2fa", {"2", "fa"}, false, false, false, false},
      {"My_Class", {"My", "Class"}, true, false, false, false},
      {"MAX_2", {"MAX", "2"}, false, false, false, false},
      {"MAXSIZE", {"M", "A", "X", "S", "I", "Z", "E"}, true, false, false, true},
      {"UserService", {"User", "Service"}, true, false, false, false},
      {"user", {"user"}, false, true, true, false},
      {"", {}, false, false, false, false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    PHPTypeName name(c.name);
    std::vector<std::string> words;
    for (int i = 0; i < name.getWordCount(); ++i) words.push_back(name.getWord(i));
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(name.isValidPascalCase(), c.pascal);
    EXPECT_EQ(name.isValidCamelCase(), c.camel);
    EXPECT_EQ(name.isValidSnakeCase(), c.snake);
    EXPECT_EQ(name.isValidAllCaps(), c.allCaps);
  }
}

TEST(NamingConvention, VariableNamesBasedOnTheirType) {
  struct Case {
    const char* var;
    const char* type;
    bool passes;
  };
  // Either name may be the longer one, as long as it ends in the other: "adminUser" fits User and
  // "manager" fits UserManager. "er" fails because whole words must match, and an empty name
  // passes.
  const Case cases[] = {
      {"user", "User", true},          {"adminUser", "User", true},
      {"manager", "UserManager", true}, {"account", "User", false},
      {"userManager", "Manager", true}, {"managerUser", "UserManager", false},
      {"", "User", true},              {"er", "User", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(naming_rules::isNameBasedOnType(c.var, c.type), c.passes) << c.var << " " << c.type;
}

}  // namespace
}  // namespace qm::rules
