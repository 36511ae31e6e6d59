#pragma once

#include <string_view>

namespace qm::rules {

class PHPCodeValidator;

// The rules that block a construct or require one: PHP tags and declarations in files, the
// types a file declares, namespaces, interfaces and traits, object creation, error
// handling, strings, conditions, function calls, return statements, type declarations,
// visibility, static members, magic methods, globals and output statements.
namespace file_statement_rules {

void requireDeclareStrictTypes(PHPCodeValidator& validator);
void requireFileTypeCheck(PHPCodeValidator& validator);
void blockShortOpenTag(PHPCodeValidator& validator);
void blockPHPCloseTag(PHPCodeValidator& validator);

void blockMethodChaining(PHPCodeValidator& validator);
void blockNullSaveOperator(PHPCodeValidator& validator);
void blockRegExpFunctions(PHPCodeValidator& validator);
void blockAnonymousFunctionAsArgument(PHPCodeValidator& validator);
void blockFunctionCallAsArgument(PHPCodeValidator& validator);

void blockThrowException(PHPCodeValidator& validator);
void blockExtendedExceptions(PHPCodeValidator& validator);
void blockTryCatch(PHPCodeValidator& validator);
void blockTriggerError(PHPCodeValidator& validator);

void blockDoctypeString(PHPCodeValidator& validator);
void blockMultiLineString(PHPCodeValidator& validator);

void blockArithmeticOperatorInCondition(PHPCodeValidator& validator);
void blockStringOperatorInCondition(PHPCodeValidator& validator);
void blockAssignInCondition(PHPCodeValidator& validator);
void blockTernaryOperator(PHPCodeValidator& validator);
void requireIfStatementBrackets(PHPCodeValidator& validator);
void requireLoopStatementBrackets(PHPCodeValidator& validator);

// "function_argument" or "property".
void requireTypeDeclaration(PHPCodeValidator& validator, std::string_view groupName);
void blockDocCommentDeclaration(PHPCodeValidator& validator, std::string_view groupName);
void blockAnonymousArgumentTypesForPublicMethod(PHPCodeValidator& validator);

void requireResultType(PHPCodeValidator& validator);
void blockDocCommentResultTypeDeclaration(PHPCodeValidator& validator);
void requireResultName(PHPCodeValidator& validator);
void blockResultExpresion(PHPCodeValidator& validator);
void blockAnonymousResultTypesForPublicMethod(PHPCodeValidator& validator);

void blockNameSpaces(PHPCodeValidator& validator);

void blockStdClass(PHPCodeValidator& validator);
void blockVarCreate(PHPCodeValidator& validator);
// "class" (or "trait", which walks the trait table).
void blockUseOfInterfaces(PHPCodeValidator& validator, std::string_view groupName);
// "class" or "trait".
void blockUseOfTraits(PHPCodeValidator& validator, std::string_view groupName);
void requireParentClassIsAbstract(PHPCodeValidator& validator);
void requireClassParentheses(PHPCodeValidator& validator);

void blockInterfaces(PHPCodeValidator& validator);
void blockTraits(PHPCodeValidator& validator);

void blockPropertyGetAndSetMethods(PHPCodeValidator& validator);
void blockStaticMethods(PHPCodeValidator& validator);
// "block_magic__get", "block_magic__set", "block_magic__call", "block_magic__invoke" or
// "block_magic__call_static" of the group "method".
void blockMagicMethod(PHPCodeValidator& validator, std::string_view groupName,
                      std::string_view ruleName);
// "method" or "constant".
void requireVisibilityDeclaration(PHPCodeValidator& validator, std::string_view groupName);

void blockAnonymousTypeForProperty(PHPCodeValidator& validator);
void blockStaticProperties(PHPCodeValidator& validator);
void blockVarPropertyDeclaration(PHPCodeValidator& validator);
void blockPromotedProperty(PHPCodeValidator& validator);

void blockGlobals(PHPCodeValidator& validator);
void blockMultiDimensionalArray(PHPCodeValidator& validator);

void blockDebugStatements(PHPCodeValidator& validator);
void blockPrintStatements(PHPCodeValidator& validator);
void blockCommandExectueStatements(PHPCodeValidator& validator);

}  // namespace file_statement_rules

}  // namespace qm::rules
