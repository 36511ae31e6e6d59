#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The code structure of one parsed PHP file: plain records filled by the parser and read by
// the row converter. Every list owns its elements by value; freeing a CSFile frees the whole
// tree. Positions are 1-based line and column numbers of tokens; an unset position is 0,
// an unset text empty, an unset flag false.
namespace qm::php {

// The global namespace's name, also the prefix of names resolved into it.
inline constexpr std::string_view kGlobalNameSpace = "-global-";

// Base of most model elements: a name and where the element starts.
struct CSObject {
  CSObject() = default;
  CSObject(std::string name, int32_t lineNr, int32_t charNr)
      : name(std::move(name)), lineNr(lineNr), charNr(charNr) {}

  std::string name;
  int32_t lineNr = 0;
  int32_t charNr = 0;
  std::string lineContent;  // static method calls: the text of the call's line
  int32_t tokenCount = 0;   // functions and types: tokens of the declaration, comments excluded
  int32_t lineCount = 0;    // functions and types: first modifier or doc comment to closing token
};

// Position of a "?>".
struct CSCloseTag {
  int32_t lineNr = 0;
  int32_t charNr = 0;
};

// A function argument; the name is the variable with its "$".
struct CSArgument : CSObject {
  using CSObject::CSObject;
  std::string varType;
  std::string defaultValue;  // the default value's text
  std::string defaultType;   // the default's text before its last "::"
  bool isPromotedProperty = false;
  bool isReadOnlyProperty = false;
  std::string propertyAccess;
};

// A constant ("define" at block level, "const" in a type); positioned at its value token.
struct CSConst : CSObject {
  using CSObject::CSObject;
  std::string value;
  std::string access;
  bool hasAccessModifier = false;
};

// A namespace import: path as written, name its last word, alias the word after "as".
struct CSUseSource : CSObject {
  using CSObject::CSObject;
  std::string path;
  std::string alias;
};

// A trait used by a type; the name is the trait's name.
struct CSUseTrait : CSObject {
  using CSObject::CSObject;
};

// One occurrence of a variable in a function body; value equals name.
struct CSVar : CSObject {
  using CSObject::CSObject;
  int32_t lastLineNr = 0;
  int32_t lastCharNr = 0;
  std::string value;
  int32_t arrayDimension = 0;
  bool isArray = false;
  bool isGlobal = false;
};

// A comment token's text, markers included.
struct CSComment : CSObject {
  using CSObject::CSObject;
  std::string value;
};

// A string literal: its token type ("sqstr", "dqstr", "heredoc", "nowdoc") and content.
struct CSString : CSObject {
  using CSObject::CSObject;
  std::string type;
  std::string value;
};

// A "new" expression; the name is the resolved class path.
struct CSObjectCreate : CSObject {
  using CSObject::CSObject;
  int32_t lastLineNr = 0;
  int32_t lastCharNr = 0;
  std::string varName;
  bool hasParentheses = false;
};

// "try", "catch", "finally", "throw" or "trigger_error"; the name is the word as written.
struct CSErrorHandling : CSObject {
  using CSObject::CSObject;
  int32_t lastLineNr = 0;
  int32_t lastCharNr = 0;
};

// A function or method call, or an "echo"/"print"; the name is the called name.
struct CSFunctionCall : CSObject {
  using CSObject::CSObject;
  bool isStatic = false;
  bool isMethod = false;
  bool isChained = false;
  bool hasNullSaveOperator = false;
  bool hasAnonymousFunction = false;
  bool hasFunctionCall = false;
  bool isInternCall = false;
  int32_t lastLineNr = 0;
  int32_t lastCharNr = 0;
};

// The condition of an if or a loop.
struct CSCondition : CSObject {
  using CSObject::CSObject;
  int32_t lastLineNr = 0;
  int32_t lastCharNr = 0;
  int32_t count = 0;  // sub-conditions joined by logical operators
  bool hasAssign = false;
  bool hasNumericalExpression = false;
  bool hasStringExpression = false;
  bool hasBrackets = false;
  int32_t complexity = 0;
};

struct CSIfCondition : CSCondition {
  using CSCondition::CSCondition;
};

// The name is the loop word as written, or "do_while".
struct CSLoopCondition : CSCondition {
  using CSCondition::CSCondition;
};

// A "?" operator: the name is "?", code the text around it.
struct CSTernaryOperator : CSObject {
  using CSObject::CSObject;
  std::string code;
};

// A "return"; returnType is "void", "value", "var", "property" or "expression", and the
// name is the returned variable for "var" and "property".
struct CSReturnStatement : CSObject {
  using CSObject::CSObject;
  int32_t lastLineNr = 0;
  int32_t lastCharNr = 0;
  std::string returnType;
  bool hasAssign = false;
  bool hasNumericalExpression = false;
  bool hasStringExpression = false;
  bool hasObjectCreate = false;
  bool hasAnonymousFunction = false;
  bool hasFunctionCall = false;
  bool hasMethodCall = false;
};

// An enum case: the name is the case name, value its backing value.
struct CSEnumValue : CSObject {
  using CSObject::CSObject;
  std::string value;
};

// A property of a class or trait; the name keeps its "$".
struct CSProperty : CSObject {
  using CSObject::CSObject;
  std::string access;
  std::string varType;
  std::string defaultValue;
  bool isStatic = false;
  bool isReadOnly = false;
  std::string docComment;
  bool isVar = false;  // declared with "var"
};

// Body statistics and statement records of one function.
struct CSScope {
  int32_t tokenSurface = 0;  // sum over the body's tokens of their brace depth
  int32_t tokenCount = 0;    // tokens strictly between the body braces, "cmt" excluded
  int32_t openBrackets = 0;  // "{" inside the body
  int32_t maxOpenBrackets = 0;
  int32_t ifCount = 0;
  int32_t switchCount = 0;
  int32_t foreachCount = 0;
  int32_t forCount = 0;
  int32_t whileCount = 0;
  int32_t bracketBlockCount = 0;  // brace blocks closed directly in the body
  int32_t maxBlockBracketTokenCount = 0;
  std::vector<CSString> stringList;
  std::vector<CSVar> varList;
  std::vector<CSFunctionCall> functionCallList;  // calls, method calls, echo and print
  std::vector<CSObjectCreate> objectCreateList;
  std::vector<CSIfCondition> ifConditionList;
  std::vector<CSErrorHandling> errorHandlingList;
  std::vector<CSTernaryOperator> ternaryOperatorList;
  std::vector<CSLoopCondition> loopConditionList;
  std::vector<CSComment> commentList;
};

// A function, method or anonymous function. The name carries a leading "&" for a function
// returning by reference and is empty for an anonymous function.
struct CSFunction : CSObject {
  using CSObject::CSObject;
  std::string access = "public";
  bool hasAccessModifier = false;
  bool isStatic = false;
  bool isFinal = false;
  bool isAbstract = false;
  std::string resultType;  // the declared return type's first token, a leading "?" kept
  std::string docComment;
  bool isAnonymous = false;
  CSScope scope;
  std::vector<CSArgument> argumentList;
  std::vector<CSReturnStatement> returnStatementList;
};

// Base of the four kinds of types.
struct CSTypeObject : CSObject {
  using CSObject::CSObject;
  std::vector<CSFunction> functionList;  // methods
  std::vector<CSUseTrait> useTraitList;
  std::vector<std::string> implementList;  // implemented interface names as written
  std::vector<CSComment> commentList;
};

struct CSClass : CSTypeObject {
  using CSTypeObject::CSTypeObject;
  std::string extends;  // resolved path of the parent class
  bool isFinal = false;
  bool isAbstract = false;
  bool isReadOnly = false;
  std::string docComment;
  std::vector<CSConst> constList;
  std::vector<CSProperty> propertyList;
};

struct CSInterface : CSTypeObject {
  using CSTypeObject::CSTypeObject;
  std::vector<std::string> extends;  // names after "extends" as written
  std::string docComment;
  std::vector<CSConst> constList;
};

struct CSTrait : CSTypeObject {
  using CSTypeObject::CSTypeObject;
  std::string docComment;
  std::vector<CSProperty> propertyList;
};

struct CSEnum : CSTypeObject {
  using CSTypeObject::CSTypeObject;
  std::string docComment;
  bool isBacked = false;
  std::string enumType;  // the backing type
  std::vector<CSEnumValue> valueList;
};

// One PHP block, from an open tag to its close tag or the end of the file. Its position is
// the open tag's; its name is empty.
struct CSSpace : CSObject {
  using CSObject::CSObject;

  // Resolves a class or type name as written in this block to a path: "\X" and unqualified
  // names land in "-global-" or the block's namespace unless an import names them; for a
  // qualified name an import matching its first segment supplies the path's beginning.
  std::string getSourcePathByName(std::string_view objectName) const;

  int32_t tokenCount = 0;  // tokens of the block, comments included, whitespace not
  bool hasDeclareStrictTypes = false;
  std::string nameSpace{kGlobalNameSpace};
  bool hasShortOpenTag = false;
  std::optional<CSCloseTag> closeTag;
  std::vector<CSUseSource> useSourceList;
  std::vector<CSConst> constList;
  // Functions declared at block level and every anonymous function met anywhere in the block.
  std::vector<CSFunction> functionList;
  std::vector<CSClass> classList;
  std::vector<CSTrait> traitList;
  std::vector<CSInterface> interfaceList;
  std::vector<CSEnum> enumList;
  std::vector<CSComment> commentList;  // comments at block level
};

// The imports of one CSSpace found by alias or last word in constant time, for callers that
// resolve many names: getSourcePathByName gives what the space's own does. Records imports in
// order; sync() takes in the ones appended since, so call it only while they are complete.
class CSImportLookup {
 public:
  void sync(const CSSpace& space);
  std::string getSourcePathByName(const CSSpace& space, std::string_view objectName) const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  using FirstIndex = std::unordered_map<std::string, size_t, Hash, std::equal_to<>>;
  FirstIndex byAlias_;
  FirstIndex byName_;
  size_t synced_ = 0;
};

// The code structure of one file. The import run sets the file facts (md5, content, size);
// the file driver fills the rest.
struct CSFile {
  CSFile() = default;
  explicit CSFile(std::string filename) : filename(std::move(filename)) {}

  std::string filename;
  int32_t lineCount = 0;
  std::string md5;
  std::vector<CSSpace> spaceList;  // one per open tag
  std::string errorMsg;            // empty, or the first error that stopped the parse
  int32_t errorLineNr = 0;
  int32_t errorCharNr = 0;
  std::string content;
  int32_t elapsedMilliseconds = 0;
  int32_t size = 0;
};

}  // namespace qm::php
