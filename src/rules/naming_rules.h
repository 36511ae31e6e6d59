#pragma once

#include <string_view>

namespace qm::rules {

class PHPCodeValidator;

// The naming rules: case style of names, the kind postfix of type names, the number of
// words in a name, and object variables and arguments named after their class.
namespace naming_rules {

// Format, postfix (interface, trait, enum) and word count of one group's names.
void checkNameFormat(PHPCodeValidator& validator, std::string_view groupName);
void checkNameSpaceNameFormat(PHPCodeValidator& validator);
void requireFunctionArgumentNamingConvention(PHPCodeValidator& validator);
void requireVarNamingConvention(PHPCodeValidator& validator);

// Whether a variable name (without "$") is based on a type name; exposed for tests.
bool isNameBasedOnType(std::string_view varName, std::string_view typeName);

}  // namespace naming_rules

}  // namespace qm::rules
