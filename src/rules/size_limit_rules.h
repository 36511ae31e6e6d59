#pragma once

#include <string_view>

namespace qm::rules {

class PHPCodeValidator;

// The limit rules: a metric the import stored for a file, namespace, type, method or
// condition compared with a configured maximum. A limit is exceeded when the metric is
// strictly greater; a limit of 0 means the rule is not used.
namespace size_limit_rules {

void checkMaxFileSize(PHPCodeValidator& validator);
void checkMaxElapsedMilliseconds(PHPCodeValidator& validator);
// "file" or "method".
void checkMaxLineCount(PHPCodeValidator& validator, std::string_view groupName);
void checkMaxTokenCount(PHPCodeValidator& validator, std::string_view groupName);
void checkMaxSegmentCount(PHPCodeValidator& validator);
void checkMaxOpenBrackets(PHPCodeValidator& validator);
void checkMaxVarCount(PHPCodeValidator& validator);
void checkMaxMethods(PHPCodeValidator& validator, std::string_view groupName, bool isPublic);
void checkMaxProperties(PHPCodeValidator& validator, std::string_view groupName, bool isPublic);
void checkMaxArgumentCount(PHPCodeValidator& validator);
void checkMaxDependencyCount(PHPCodeValidator& validator, std::string_view groupName);
void maxIfComplexityCount(PHPCodeValidator& validator);
void maxLoopComplexityCount(PHPCodeValidator& validator);

}  // namespace size_limit_rules

}  // namespace qm::rules
