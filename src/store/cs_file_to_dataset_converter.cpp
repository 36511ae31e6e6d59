/*
 * Turns parsed PHP files into table rows: the file row, rows for its first block's namespace,
 * constants, types and functions, and rows for the arguments, variables and statements of a
 * function. execute makes a FileRun per file; the type writers send their methods through
 * handleFunctionList to addFunction, which calls the argument, variable and statement writers.
 * Type and function rows are opened before their children, which need the id, and posted once
 * their totals are known. Row builders and the maps of known namespaces and variables stay with
 * the converter from file to file; totals and function numbers belong to one run.
 */
#include "store/cs_file_to_dataset_converter.h"

#include <algorithm>
#include <array>

#include "db/active_record.h"
#include "db/active_record_repository.h"
#include "php/php_builtins.h"
#include "store/row_builder.h"
#include "support/text.h"

namespace qm::store {

namespace {

// Applied to Windows-1252 bytes before conversion, where one byte is one character, so a cut
// cannot split a character. Stored as UTF-8, an excerpt may take more than 254 bytes.
constexpr size_t kCodeExcerptLength = 254;

// Searched as plain substrings of the file's content by FileRun::execute, so a hit inside a
// comment or a longer word counts too. A hit says that declarations are possible, not that there
// are some.
constexpr std::array<std::string_view, 5> kTypeWords = {"class", "trait", "interface", "enum",
                                                        "function"};
// Lower case, as containsIgnoreCase expects, and compared with the whole value: "INT" matches,
// "?int" and "int|string" do not. "array" is also in kAnonymousTypes, so one type can be both
// scalar and anonymous.
constexpr std::array<std::string_view, 8> kScalarTypes = {
    "string", "bool", "boolean", "int", "integer", "float", "array", "callable"};
constexpr std::array<std::string_view, 5> kAnonymousTypes = {"array", "object", "mixed",
                                                             "iterable", "stdclass"};
constexpr std::array<std::string_view, 5> kDebugStatements = {
    "var_dump", "print_r", "debug_zval_dump", "var_export", "debug_print_backtrace"};
// Upper case, because the constant's name is upper-cased before the exact comparison.
constexpr std::array<std::string_view, 8> kMagicConstants = {
    "__LINE__",  "__FILE__",   "__DIR__",    "__FUNCTION__",
    "__CLASS__", "__TRAIT__", "__METHOD__", "__NAMESPACE__"};
// Kept in lower case although PHP spells some of them in camel case: "__callStatic" is matched
// through containsIgnoreCase.
constexpr std::array<std::string_view, 17> kMagicMethods = {
    "__construct", "__destruct",  "__call",        "__callstatic", "__get",      "__set",
    "__isset",     "__unset",     "__sleep",       "__wakeup",     "__serialize", "__unserialize",
    "__tostring",  "__invoke",    "__set_state",   "__clone",      "__debuginfo"};
// Compared exactly, as PHP variable names are case-sensitive: "$_get" is an ordinary variable.
// isSuperGlobal checks the second character first, so an entry starting with neither "$_" nor "$G"
// would not be found.
constexpr std::array<std::string_view, 9> kSuperGlobals = {
    "$GLOBALS", "$_SERVER", "$_GET", "$_POST", "$_FILES", "$_REQUEST", "$_SESSION", "$_ENV",
    "$_COOKIE"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// For a list of lower-case words: whether the value is one of them in any ASCII case.
template <size_t N>
bool containsIgnoreCase(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::any_of(list.begin(), list.end(), [&](std::string_view word) { return text::equalsIgnoreCase(word, value); });
}

bool isThis(std::string_view varName) { return text::equalsIgnoreCase(varName, "$this"); }

// Every superglobal is "$GLOBALS" or starts with "$_": most names are told apart by their
// second character, before any comparison.
bool isSuperGlobal(std::string_view varName) {
  // The length test comes first because it guards varName[1]. "$_x" gets past the cheap test and
  // is then turned down by the list; "$name" stops at its second character.
  return varName.size() > 2 && (varName[1] == '_' || varName[1] == 'G') && contains(kSuperGlobals, varName);
}

bool isAscii(std::string_view s) {
  // Joins the bits of all bytes, so the result reaches 0x80 exactly when some byte has its high
  // bit set. An empty text yields 0 and counts as ASCII.
  unsigned char any = 0;
  for (char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// Plain ranges, independent of the locale. An accented letter is neither upper nor lower case here
// and so has no influence on a name's case code.
bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }

// The name-case code of a name as one character, without a string per row.
char nameCaseOf(std::string_view itemName) {
  // The codes by example: "FooBar" is P, "foo" L, "foo_bar" S, "fooBar" C, "FOO_BAR" A and
  // "Foo_Bar" U. Digits and "$" set no flag, so "$fooBar" is C like "fooBar".
  bool firstLetterSeen = false;
  bool firstLetterIsUpperCase = false;
  bool hasUpperCaseLetters = false;
  bool hasLowerCaseLetters = false;
  bool hasUnderscore = false;
  for (char c : itemName) {
    // A hyphen settles the result at once: "foo-bar" is U whatever its letters are.
    if (c == '-') return 'U';
    if (isAsciiUpper(c)) {
      hasUpperCaseLetters = true;
      if (!firstLetterSeen) firstLetterIsUpperCase = true;
      firstLetterSeen = true;
    } else if (isAsciiLower(c)) {
      hasLowerCaseLetters = true;
      firstLetterSeen = true;
    } else if (c == '_') {
      hasUnderscore = true;
    }
  }
  // Names without an ASCII letter, such as "" or "_1", end here, so the tests below can rely on at
  // least one letter.
  if (!hasUpperCaseLetters && !hasLowerCaseLetters) return 'U';
  if (firstLetterIsUpperCase && hasLowerCaseLetters && !hasUnderscore) return 'P';
  if (!firstLetterIsUpperCase && !hasUpperCaseLetters && !hasUnderscore) return 'L';
  if (!firstLetterIsUpperCase && !hasUpperCaseLetters && hasUnderscore) return 'S';
  if (!firstLetterIsUpperCase && hasUpperCaseLetters && !hasUnderscore) return 'C';
  // What is left either has no lower-case letter or mixes both cases with an underscore. "FOO" and
  // "FOO_BAR" become A, while "foo_Bar" falls through to U.
  if (!hasLowerCaseLetters) return 'A';
  return 'U';
}

int32_t nameWordCountOf(std::string_view itemName, char nameCase) {
  if (nameCase == 'S' || nameCase == 'A') {
    // An underscore counts when the character before it is not one, and the loop starts at index
    // 1, so a leading or doubled underscore adds no word: "foo__bar" gives 2 and "__construct" 1.
    int32_t count = 1;
    for (size_t i = 1; i < itemName.size(); ++i)
      if (itemName[i] == '_' && itemName[i - 1] != '_') ++count;
    return count;
  }
  if (nameCase == 'P' || nameCase == 'C') {
    // A word starts where a run of capitals starts, and a run counts once: "FooBar" has two runs,
    // "getHTMLPage" has the single run "HTMLP".
    int32_t runs = 0;
    bool inRun = false;
    for (char c : itemName) {
      const bool upper = isAsciiUpper(c);
      if (upper && !inRun) ++runs;
      inRun = upper;
    }
    // In camel case the first word has no capital and is added here: "fooBar" has one run and
    // gives 2, the same as "FooBar" with its two runs.
    return nameCase == 'C' ? runs + 1 : runs;
  }
  // The codes L and U carry no word count, so "foo" is stored with 0.
  return 0;
}

// substr clamps to the text's length, so a shorter text comes back whole. The result is a view:
// the text behind it must live until the view has been used.
std::string_view prefix(std::string_view s, size_t maxChars) { return s.substr(0, maxChars); }

// The length test keeps the subtraction from wrapping around when the text is shorter than the
// suffix. The comparison is exact, so callers lower-case the name first.
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// One row being filled. Texts handed in are Windows-1252 (from the source) unless the
// setter says UTF-8. Columns are named by literals, which the builder finds by address.
class Row {
 public:
  // Opens a new row in the builder at once. The object holds just a reference to that builder, so
  // two Row objects on one builder would both write to the newer row; finish one with post before
  // making the next.
  explicit Row(RowBuilder& builder) : builder_(builder) { builder_.append(); }

  // Readable from construction on and, as writeNameSpace, writeVars and writeArguments rely on,
  // still after post, until the builder opens its next row.
  int32_t id() const { return builder_.id(); }

  // The array parameter keeps the literal's own address for slot. A column name held in a
  // string_view cannot come this way; it goes through the builder's column and then textAt or
  // integerAt.
  template <size_t N>
  Row& text(const char (&field)[N], std::string_view cp1252) {
    return textAt(builder_.slot(field), cp1252);
  }
  // A column chosen at run time.
  Row& textAt(size_t column, std::string_view cp1252) {
    // ASCII, as most source text is, reads the same in UTF-8: no converted copy.
    if (isAscii(cp1252))
      builder_.setText(column, cp1252);
    else
      builder_.setText(column, text::cp1252ToUtf8(cp1252));
    return *this;
  }
  template <size_t N>
  Row& utf8(const char (&field)[N], std::string_view value) {
    builder_.setText(builder_.slot(field), value);
    return *this;
  }
  template <size_t N>
  Row& integer(const char (&field)[N], int64_t value) {
    return integerAt(builder_.slot(field), value);
  }
  Row& integerAt(size_t column, int64_t value) {
    // The parameter is wide so that container sizes can be passed, but the column holds 32 bits:
    // the value has to fit in int32_t.
    builder_.setInteger(column, static_cast<int32_t>(value));
    return *this;
  }
  template <size_t N>
  Row& flag(const char (&field)[N], bool value) {
    builder_.setBoolean(builder_.slot(field), value);
    return *this;
  }
  template <size_t N>
  Row& real(const char (&field)[N], double value) {
    builder_.setFloat(builder_.slot(field), value);
    return *this;
  }
  // name, name_case and name_word_count of a name.
  Row& naming(std::string_view name) {
    // Judged on the Windows-1252 bytes before conversion, where a character is one byte. The word
    // count depends on the case code, so the code is worked out first and handed on.
    const char nameCase = nameCaseOf(name);
    text("name", name);
    utf8("name_case", std::string_view(&nameCase, 1));
    integer("name_word_count", nameWordCountOf(name, nameCase));
    return *this;
  }
  Row& position(int32_t lineNr, int32_t charNr) {
    integer("line_nr", lineNr);
    integer("char_nr", charNr);
    return *this;
  }
  RowBuilder& builder() { return builder_; }
  // Ends the row. The writers of files, types and functions call it late, because columns such as
  // totals and flags are filled in from what their children produce.
  void post() { builder_.post(); }

 private:
  RowBuilder& builder_;
};

// The size and flow totals that class and trait rows share.
Row& writeTypeTotals(Row& row, int32_t lineCount, int32_t tokenCount, const CodeTotals& t) {
  // Replaces counts a caller may have set earlier, such as method_count of a class. The row comes
  // back unposted, so writeClass can add three more columns while writeTrait posts it right away.
  return row.integer("line_count", lineCount)
      .integer("token_count", tokenCount)
      .integer("logic_token_count", t.logicTokenCount)
      .real("structure_logic_factor", CSFileToDatasetConverter::getStructureLogicFactor(tokenCount, t.logicTokenCount))
      .integer("control_flow_statement_condition_count", t.controlFlowStatementConditionCount)
      .integer("total_open_brackets", t.totalOpenBracketCount)
      .integer("max_nesting_depth", t.maxNestingDepth)
      .integer("if_count", t.ifCount)
      .integer("foreach_count", t.foreachCount)
      .integer("while_count", t.whileCount)
      .integer("switch_count", t.switchCount)
      .integer("for_count", t.forCount)
      .integer("method_count", t.methodCount)
      .integer("public_method_count", t.publicMethodCount)
      .integer("static_method_count", t.staticMethodCount)
      .integer("argument_count", t.argumentCount)
      .integer("var_count", t.varCount);
}

// Namespace and name of a value resolved in a block.
struct ResolvedName {
  std::string nameSpace;
  std::string name;
};

// Asks the block for the full path behind a name as written in the source, then splits that path
// at its last backslash. A path without a backslash leaves nameSpace empty.
ResolvedName resolve(const php::CSSpace& space, std::string_view value) {
  const std::string path = space.getSourcePathByName(value);
  return {CSFileToDatasetConverter::getNameSpace(path), CSFileToDatasetConverter::getName(path)};
}

// The first letter in upper case: "class" gives "C", "interface" gives "I". An empty word stands
// for a function outside types and gives "". The code also starts owner_code, so the kind words
// must keep different first letters.
std::string objectCodeOf(std::string_view kindWord) {
  if (kindWord.empty()) return {};
  return std::string(1, text::asciiUpper(kindWord.front()));
}

// Passes over tags of that name with too few values, so a bare tag does not hide a later filled
// one. The pointer leads into doc, which has to stay alive while it is used.
const php::DocCommentTag* firstTagWithValues(const php::DocComment& doc, std::string_view name,
                                             size_t minValues) {
  for (const php::DocCommentTag& tag : doc.tags())
    if (tag.name == name && tag.values.size() >= minValues) return &tag;
  return nullptr;
}

}  // namespace

// The shared operations.

std::string CSFileToDatasetConverter::getNameCase(std::string_view itemName) {
  return std::string(1, nameCaseOf(itemName));
}

// nameCase has to be the one-character code that getNameCase gives for the same name; a text of
// another length gives 0.
int32_t CSFileToDatasetConverter::getNameWordCount(std::string_view itemName,
                                                   std::string_view nameCase) {
  return nameCase.size() == 1 ? nameWordCountOf(itemName, nameCase.front()) : 0;
}

// Splits at the last backslash: "App\Model\User" gives "App\Model", while "User" and "\User" both
// give "". The text is taken as it stands; names that need looking up go through resolve.
std::string CSFileToDatasetConverter::getNameSpace(std::string_view value) {
  const size_t at = value.rfind('\\');
  return at == std::string_view::npos ? std::string() : std::string(value.substr(0, at));
}

// The counterpart of getNameSpace: what follows the last backslash, or the whole text when there
// is none. A text ending in a backslash gives "".
std::string CSFileToDatasetConverter::getName(std::string_view value) {
  const size_t at = value.rfind('\\');
  return std::string(at == std::string_view::npos ? value : value.substr(at + 1));
}

bool CSFileToDatasetConverter::isScalar(std::string_view value) {
  return containsIgnoreCase(kScalarTypes, value);
}

// Looks at the bare name, so "\stdClass" is not recognized until getName has taken off the
// backslash. An empty type is not anonymous.
bool CSFileToDatasetConverter::isAnonymousType(std::string_view value) {
  return containsIgnoreCase(kAnonymousTypes, value);
}

bool CSFileToDatasetConverter::isDebugStatement(std::string_view value) {
  return containsIgnoreCase(kDebugStatements, value);
}

// Logic tokens divided by tokens, to one decimal. For 130 of 200, whole is 0, scaled 1300, tenths
// 6 and rest 100: a tie, and 6 is even, so the result is 0.6. For 150 of 200, tenths is 7 with the
// same rest, so the tie goes up to 0.8.
double CSFileToDatasetConverter::getStructureLogicFactor(int32_t tokenCount,
                                                         int32_t logicTokenCount) {
  // Keeps a zero divisor out of the divisions below; without tokens the factor is 0.
  if (tokenCount <= 0) return 0;
  // Exact in integers: whole part, then the tenths of the remainder rounded half to even.
  const int64_t whole = logicTokenCount / tokenCount;
  // Widened before multiplying, because ten times a large remainder can exceed 32 bits.
  const int64_t scaled = int64_t{10} * (logicTokenCount % tokenCount);
  int64_t tenths = scaled / tokenCount;
  const int64_t rest = scaled % tokenCount;
  // Rounding can raise tenths to 10, as for 95 of 100, where 9 with rest 50 is a tie on an odd
  // digit. The sum below then carries into the whole part and gives 1.0.
  if (2 * rest > tokenCount || (2 * rest == tokenCount && tenths % 2 == 1)) ++tenths;
  return static_cast<double>(whole) + static_cast<double>(tenths) / 10.0;
}

// Cuts the source text between two positions, both 1-based and inclusive: the first line from
// firstCharNr on, the lines between whole, the last one up to lastCharNr. Line texts are joined as
// they come in lines, with no separator added.
std::string CSFileToDatasetConverter::getCode(const std::vector<std::string_view>& lines,
                                              int32_t firstLineNr, int32_t firstCharNr,
                                              int32_t lastLineNr, int32_t lastCharNr) {
  if (lastLineNr < firstLineNr || firstLineNr < 1) return {};
  auto line = [&lines](int32_t nr) {
    // A number outside the file yields an empty view instead of an access past the vector.
    return nr >= 1 && static_cast<size_t>(nr) <= lines.size() ? lines[nr - 1] : std::string_view();
  };
  // Characters from..to (1-based, inclusive) of a line, clamped to it.
  auto part = [](std::string_view s, int64_t from, int64_t to) {
    from = std::max<int64_t>(from, 1);
    to = std::min<int64_t>(to, static_cast<int64_t>(s.size()));
    // substr throws when its start lies beyond the text, so a range emptied by the clamping
    // returns early: from 8 in a line of 5 characters becomes 8 to 5 and gives "".
    return from > to ? std::string_view() : s.substr(from - 1, to - from + 1);
  };
  if (firstLineNr == lastLineNr) return std::string(part(line(firstLineNr), firstCharNr, lastCharNr));
  // INT32_MAX stands for the rest of the line; part clamps it to the line's length.
  std::string code(part(line(firstLineNr), firstCharNr, INT32_MAX));
  for (int32_t nr = firstLineNr + 1; nr < lastLineNr; ++nr) code += line(nr);
  code += part(line(lastLineNr), 1, lastCharNr);
  return code;
}

// Adds up the counts stored with the if and loop conditions. addFunction and handleFunctionList
// both use it, so a type's total equals the sum over the rows of its methods.
int32_t CSFileToDatasetConverter::getControlFlowStatementConditionCount(
    const php::CSScope& scope) {
  int32_t count = 0;
  for (const php::CSIfCondition& c : scope.ifConditionList) count += c.count;
  for (const php::CSLoopCondition& c : scope.loopConditionList) count += c.count;
  return count;
}

// Number of distinct variable names, without $this. A varList of $a, $b, $a and $this gives 2
// here, whereas handleFunctionList adds varList.size(), so 4, to the type's var_count. The type's
// figure is therefore not the sum of its methods' figures.
int32_t CSFileToDatasetConverter::getVarCount(const php::CSScope& scope) {
  // Sorted and made unique: cheaper than a hash set for the few names of a function.
  std::vector<std::string_view> names;
  names.reserve(scope.varList.size());
  for (const php::CSVar& v : scope.varList)
    if (!isThis(v.name)) names.push_back(v.name);
  // unique drops neighbouring duplicates only, hence the sort. Names are compared byte by byte, so
  // "$a" and "$A" count as two.
  std::sort(names.begin(), names.end());
  return static_cast<int32_t>(std::unique(names.begin(), names.end()) - names.begin());
}

// One more than the number of bars: "int|string|null" gives 3, "?int" gives 1, and an empty type
// gives 0.
int32_t CSFileToDatasetConverter::getTypeCount(std::string_view type) {
  if (type.empty()) return 0;
  return static_cast<int32_t>(std::count(type.begin(), type.end(), '|')) + 1;
}

// The builders of the tables the converter writes, made once with the converter.
struct CSFileToDatasetConverter::Builders {
  // A further table needs a member below and an initializer here at the matching place, since
  // members are built in the order of their declaration.
  explicit Builders(db::ActiveRecordRepository& repository)
      : argument(repository.activeRecordArgument()),
        argumentType(repository.activeRecordArgumentType()),
        classType(repository.activeRecordClass()),
        comment(repository.activeRecordComment()),
        constant(repository.activeRecordConst()),
        docCommentParam(repository.activeRecordDocCommentParam()),
        enumType(repository.activeRecordEnum()),
        errorHandling(repository.activeRecordErrorHandling()),
        file(repository.activeRecordFile()),
        function(repository.activeRecordFunction()),
        functionCall(repository.activeRecordFunctionCall()),
        ifCondition(repository.activeRecordIfCondition()),
        interface(repository.activeRecordInterface()),
        interfaceExtend(repository.activeRecordInterfaceExtend()),
        interfaceImplement(repository.activeRecordInterfaceImplement()),
        loopCondition(repository.activeRecordLoopCondition()),
        method(repository.activeRecordMethod()),
        methodCall(repository.activeRecordMethodCall()),
        nameSpace(repository.activeRecordNameSpace()),
        nameSpaceUsage(repository.activeRecordNameSpaceUsage()),
        objectCreate(repository.activeRecordObjectCreate()),
        property(repository.activeRecordProperty()),
        returnStatement(repository.activeRecordReturnStatement()),
        string(repository.activeRecordString()),
        ternaryOperator(repository.activeRecordTernaryOperator()),
        trait(repository.activeRecordTrait()),
        traitUse(repository.activeRecordTraitUse()),
        var(repository.activeRecordVar()),
        varUsage(repository.activeRecordVarUsage()) {}

  // A builder works on one row at a time. While a file, type or function row is open, its children
  // go through other builders; a child on the same builder would move it off the unfinished
  // parent.
  RowBuilder argument;
  RowBuilder argumentType;
  RowBuilder classType;
  RowBuilder comment;
  RowBuilder constant;
  RowBuilder docCommentParam;
  RowBuilder enumType;
  RowBuilder errorHandling;
  RowBuilder file;
  RowBuilder function;
  RowBuilder functionCall;
  RowBuilder ifCondition;
  RowBuilder interface;
  RowBuilder interfaceExtend;
  RowBuilder interfaceImplement;
  RowBuilder loopCondition;
  RowBuilder method;
  RowBuilder methodCall;
  RowBuilder nameSpace;
  RowBuilder nameSpaceUsage;
  RowBuilder objectCreate;
  RowBuilder property;
  RowBuilder returnStatement;
  RowBuilder string;
  RowBuilder ternaryOperator;
  RowBuilder trait;
  RowBuilder traitUse;
  RowBuilder var;
  RowBuilder varUsage;
};

// The conversion of one file: its lines, running totals and function number.
class CSFileToDatasetConverter::FileRun {
 public:
  // lines_ holds views into file.content and file_ is a reference, so the parsed file has to
  // outlive the run. The converter's execute meets this by ending the run within its own call.
  FileRun(CSFileToDatasetConverter& converter, const php::CSFile& file)
      : converter_(converter),
        rows_(*converter.builders_),
        file_(file),
        lines_(text::splitLines(file.content)),
        functions_(php::phpInternalFunctions()),
        classes_(php::phpIntClasses()) {}

  // Meant for one call per object: it opens the file row and posts it on each of its three ways
  // out.
  void execute();

 private:
  // Where a function's statement rows belong.
  struct FunctionContext {
    // The two references and objectName point at parsed data, so a context is meant for use within
    // one addFunction call.
    const php::CSSpace& space;
    const php::CSFunction& function;
    bool isMethod = false;
    std::string objectCode;  // "C", "E", "T", "I", or "" for functions outside types
    std::string_view objectName;
    // Row id of the owning type, read under isMethod for the owner_code of promoted properties.
    // For a function outside types it names no owner.
    int32_t ownerId = 0;
    int32_t functionNr = 0;  // the function or method row's id
  };

  std::string code(int32_t firstLineNr, int32_t firstCharNr, int32_t lastLineNr,
                   int32_t lastCharNr) const {
    return getCode(lines_, firstLineNr, firstCharNr, lastLineNr, lastCharNr);
  }
  // The parser belongs to the converter and is reused. An empty text skips it and returns a fresh
  // DocComment, so callers can go through the tags without testing for a doc comment first.
  php::DocComment parseDocComment(std::string_view docComment) const {
    php::DocComment doc;
    if (!docComment.empty()) converter_.docCommentParser_.execute(docComment, doc);
    return doc;
  }
  // has_description and description of a type's doc comment (both unset: false and "").
  void writeDescription(Row& row, std::string_view docComment) const;

  void saveCommentList(const std::vector<php::CSComment>& comments, std::string_view objectName,
                       std::string_view objectType);
  int32_t writeNameSpace(const php::CSSpace& space);
  void writeEnum(const php::CSSpace& space, const php::CSEnum& csEnum);
  void writeClass(const php::CSSpace& space, const php::CSClass& csClass);
  void writeClassProperty(const php::CSSpace& space, const php::CSClass& csClass,
                          const php::CSProperty& property, int32_t classId);
  void writeTrait(const php::CSSpace& space, const php::CSTrait& csTrait);
  void writeInterface(const php::CSSpace& space, const php::CSInterface& csInterface);
  void writeInterfaceImplements(const php::CSSpace& space, const php::CSTypeObject& type,
                                std::string_view idColumn, int32_t id);
  // Callers pass the using type's id in the parameter for its kind and 0 in the other two, so the
  // filled column tells what kind of type uses the trait.
  void writeTraitUses(const php::CSSpace& space, const php::CSTypeObject& type,
                      bool resolveNames, int32_t classId, int32_t enumId, int32_t traitId);

  void handleFunctionList(int32_t ownerId, CodeTotals& totals, const php::CSTypeObject& type,
                          const php::CSSpace& space, std::string_view kindWord);
  void addFunction(const php::CSSpace& space, const php::CSFunction& function,
                   std::string_view kindWord, int32_t functionNr, std::string_view objectName,
                   int32_t ownerId);
  // Writes the argument rows; true when one of them has an anonymous type.
  bool writeArguments(const FunctionContext& context, const php::DocComment& doc);
  void writeVars(const FunctionContext& context);
  void writeStatements(const FunctionContext& context);

  // Leads to what outlasts this file: the doc comment parser and the maps of known namespaces and
  // variables.
  CSFileToDatasetConverter& converter_;
  Builders& rows_;
  const php::CSFile& file_;
  std::vector<std::string_view> lines_;
  const php::PHPInternalFunctions& functions_;
  const php::PHPInternalClasses& classes_;
  // Fed by the four type writers. Functions outside types do not add to it, so method_count and
  // logic_token_count of the file row cover the methods of its types.
  CodeTotals fileTotals_;
  // One object per kind of type, reused for the next type of that kind, so a writer has to clear
  // its own before handleFunctionList adds to it.
  CodeTotals classTotals_;
  CodeTotals enumTotals_;
  CodeTotals traitTotals_;
  CodeTotals interfaceTotals_;
  // Set from the file row before a child row is written, because the children store it as file_id.
  int32_t fileId_ = 0;
  // Running number of functions and methods within the file, stored as nr. Argument and statement
  // rows refer to the function's row id instead, although their column is called function_nr.
  int32_t functionNr_ = 0;
  int32_t lastEnumId_ = 0;
};

CSFileToDatasetConverter::CSFileToDatasetConverter(db::ActiveRecordRepository& repository)
    : builders_(std::make_unique<Builders>(repository)) {}

// Defined here, where Builders is complete, because destroying a unique_ptr needs the full type.
CSFileToDatasetConverter::~CSFileToDatasetConverter() = default;


// A new FileRun for each file gives fresh totals and numbers; only the converter's own members
// carry over.
void CSFileToDatasetConverter::execute(const php::CSFile& file) { FileRun(*this, file).execute(); }

// Registers a namespace that already has a row, so that writeNameSpace returns this id instead of
// writing another. The name has to be UTF-8, the form that is looked up there. A known name keeps
// its first id, as emplace does not overwrite.
void CSFileToDatasetConverter::rememberNameSpace(const std::string& name, int32_t id) {
  nameSpaces_.emplace(name, id);
}

// The same for variables: a registered name gets usage rows from writeVars but no second variable
// row. It has to be UTF-8 and include the "$".
void CSFileToDatasetConverter::rememberVar(const std::string& name, int32_t id) {
  vars_.emplace(name, id);
}

// Fills the file row in stages: path facts, facts of the first block, declaration counts, and at
// the end the totals that the types added to fileTotals_. The early returns post what has been set
// by then.
void CSFileToDatasetConverter::FileRun::execute() {
  fileTotals_.clear();
  functionNr_ = 0;

  const std::string name = text::fileSystemPathToUtf8(file_.filename);
  const size_t lastSlash = name.rfind('/');
  // "/src/A.php" gives "/src". "/A.php" and "A.php" both leave the directory empty, and it is then
  // stored as "/".
  std::string dirName = lastSlash == std::string::npos ? std::string() : name.substr(0, lastSlash);
  if (dirName.empty()) dirName = "/";
  // A view into name, which therefore must not change while baseName is in use.
  std::string_view baseName = lastSlash == std::string::npos
                                  ? std::string_view(name)
                                  : std::string_view(name).substr(lastSlash + 1);
  // Cuts the last extension so that case and word count describe the name itself: "UserMapper.php"
  // is judged as "UserMapper", code P with two words. "Foo.class.php" keeps "Foo.class".
  if (const size_t dot = baseName.rfind('.'); dot != std::string_view::npos)
    baseName = baseName.substr(0, dot);
  // The level is one less than the number of slashes, but not below 0: "/src/db/A.php" has three
  // slashes and gets level 2, "A.php" gets 0.
  const int32_t slashCount = static_cast<int32_t>(std::count(name.begin(), name.end(), '/'));
  const char nameCase = nameCaseOf(baseName);

  Row row(rows_.file);
  fileId_ = row.id();
  // The counters start at 0 because a file without blocks, or without one of the type words, is
  // posted before they are worked out.
  row.utf8("name", name)
      .utf8("dir_name", dirName)
      .utf8("name_case", std::string_view(&nameCase, 1))
      .integer("name_word_count", nameWordCountOf(baseName, nameCase))
      .utf8("md5", file_.md5)
      .integer("level", std::max(0, slashCount - 1))
      .flag("is_vendor", false)
      .integer("space_count", static_cast<int64_t>(file_.spaceList.size()))
      .integer("line_count", file_.lineCount)
      .integer("size", file_.size)
      .integer("elapsed_milliseconds", file_.elapsedMilliseconds)
      .integer("class_count", 0)
      .integer("enum_count", 0)
      .integer("trait_count", 0)
      .integer("interface_count", 0)
      .integer("function_count", 0)
      .integer("type_count", 0)
      .integer("method_count", 0)
      .integer("total_token_count", 0)
      .integer("logic_token_count", 0)
      .integer("control_flow_statement_condition_count", 0)
      .real("structure_logic_factor", 0);

  if (file_.spaceList.empty()) {
    row.post();
    return;
  }
  // Only the first block is converted. Its file facts are written even when the file holds
  // no declarations, so the file rules can check them.
  const php::CSSpace& space = file_.spaceList.front();
  // The close tag is optional. Without one its line and character are stored as 0, and
  // has_close_tag tells the two cases apart.
  row.flag("has_declare_strict_types", space.hasDeclareStrictTypes)
      .text("namespace", space.nameSpace)
      .flag("has_short_open_tag", space.hasShortOpenTag)
      .flag("has_close_tag", space.closeTag.has_value())
      .integer("close_tag_line_nr", space.closeTag ? space.closeTag->lineNr : 0)
      .integer("close_tag_char_nr", space.closeTag ? space.closeTag->charNr : 0);

  // A cheap scan of the raw text ahead of the full conversion. Without a hit the block's comments,
  // constants and namespace get no rows either, not just its types.
  const bool hasTypeWord = std::any_of(kTypeWords.begin(), kTypeWords.end(), [&](auto word) {
    return file_.content.find(word) != std::string::npos;
  });
  if (!hasTypeWord) {
    row.post();
    return;
  }

  row.integer("class_count", static_cast<int64_t>(space.classList.size()))
      .integer("enum_count", static_cast<int64_t>(space.enumList.size()))
      .integer("interface_count", static_cast<int64_t>(space.interfaceList.size()))
      .integer("trait_count", static_cast<int64_t>(space.traitList.size()))
      .integer("function_count", static_cast<int64_t>(space.functionList.size()));

  // Type "G" with an empty name marks what belongs to the file itself and not to a type; the
  // constants below carry the same pair.
  saveCommentList(space.commentList, "", "G");

  const int32_t nameSpaceNr = writeNameSpace(space);
  // Comes after writeNameSpace, whose id it stores. A converted block gets a usage row of its own,
  // while the namespace row is shared between files. In this table the global namespace has an
  // empty name.
  Row usage(rows_.nameSpaceUsage);
  usage.text("name", space.nameSpace == php::kGlobalNameSpace ? std::string_view() : space.nameSpace)
      .integer("namespace_nr", nameSpaceNr)
      .integer("file_id", fileId_)
      .position(space.lineNr, space.charNr)
      .post();

  for (const php::CSConst& c : space.constList) {
    Row constRow(rows_.constant);
    constRow.integer("file_id", fileId_)
        .position(c.lineNr, c.charNr)
        .naming(c.name)
        .flag("is_vendor", false)
        .text("value", c.value)
        .utf8("object_type", "G")
        .utf8("object_name", "")
        .flag("is_magic", contains(kMagicConstants, text::toUpperAscii(c.name)))
        .post();
  }

  // Methods and functions draw their numbers from functionNr_ in this order. With two enum
  // methods, one function and a class of three methods, the numbers are 1 and 2, then 3, then 4 to
  // 6, so reordering the loops changes the stored nr values.
  for (const php::CSEnum& e : space.enumList) writeEnum(space, e);
  // The empty kind word is what tells addFunction that this is not a method.
  for (const php::CSFunction& f : space.functionList)
    addFunction(space, f, "", ++functionNr_, "", lastEnumId_);
  for (const php::CSClass& k : space.classList) writeClass(space, k);
  for (const php::CSTrait& t : space.traitList) writeTrait(space, t);
  for (const php::CSInterface& n : space.interfaceList) writeInterface(space, n);

  const size_t typeCount = space.classList.size() + space.traitList.size() +
                           space.interfaceList.size() + space.enumList.size();
  // Has to follow the type writers, which fill fileTotals_. The token count comes from the block
  // itself, so the factor sets the logic tokens of methods against the whole block.
  row.integer("type_count", static_cast<int64_t>(typeCount))
      .integer("method_count", fileTotals_.methodCount)
      .integer("total_token_count", space.tokenCount)
      .integer("logic_token_count", fileTotals_.logicTokenCount)
      .integer("control_flow_statement_condition_count",
               fileTotals_.controlFlowStatementConditionCount)
      .real("structure_logic_factor",
            getStructureLogicFactor(space.tokenCount, fileTotals_.logicTokenCount))
      .integer("token_surface", fileTotals_.tokenSurface)
      .post();
}

void CSFileToDatasetConverter::FileRun::writeDescription(Row& row,
                                                         std::string_view docComment) const {
  // Written first, so that a type without a doc comment, which returns on the next line, still has
  // both columns set.
  row.flag("has_description", false).utf8("description", "");
  if (docComment.empty()) return;
  const php::DocComment doc = parseDocComment(docComment);
  row.flag("has_description", !doc.description.empty()).text("description", doc.description);
}

// For comments outside functions, marked by function_nr 0; those inside a function are written by
// writeStatements. length counts source bytes, which are characters in Windows-1252, and not the
// bytes of the stored UTF-8.
void CSFileToDatasetConverter::FileRun::saveCommentList(
    const std::vector<php::CSComment>& comments, std::string_view objectName,
    std::string_view objectType) {
  for (const php::CSComment& c : comments) {
    Row row(rows_.comment);
    row.flag("is_vendor", false)
        .integer("function_nr", 0)
        .text("value", c.value)
        .integer("file_id", fileId_)
        .position(c.lineNr, c.charNr)
        .utf8("object_type", objectType)
        .text("object_name", objectName)
        .integer("length", static_cast<int64_t>(c.value.size()))
        .post();
  }
}

// Returns the id of the namespace's row and writes that row only when the converter does not know
// the name yet, so files with the same namespace share one. "App\Model\User" gets segment_count 3.
int32_t CSFileToDatasetConverter::FileRun::writeNameSpace(const php::CSSpace& space) {
  const std::string nameSpace = text::cp1252ToUtf8(space.nameSpace);
  if (auto found = converter_.nameSpaces_.find(nameSpace); found != converter_.nameSpaces_.end())
    return found->second;
  Row row(rows_.nameSpace);
  row.utf8("name", nameSpace)
      .flag("is_vendor", false)
      .integer("segment_count", static_cast<int64_t>(text::split(space.nameSpace, '\\').size()))
      .integer("file_count", 0)
      .integer("class_count", 0)
      .integer("interface_count", 0)
      .integer("trait_count", 0)
      .post();
  // Without this entry the next file of the same namespace would write a second row.
  converter_.nameSpaces_.emplace(nameSpace, row.id());
  return row.id();
}

// Enums and classes share this table and differ in the id column they fill, "enum_id" or
// "class_id". Each entry of implementList gives one row, with its name resolved in the block.
void CSFileToDatasetConverter::FileRun::writeInterfaceImplements(const php::CSSpace& space,
                                                                 const php::CSTypeObject& type,
                                                                 std::string_view idColumn,
                                                                 int32_t id) {
  for (const std::string& implemented : type.implementList) {
    const ResolvedName resolved = resolve(space, implemented);
    Row row(rows_.interfaceImplement);
    // The column name arrives at run time, so it is looked up by text and not by the address of a
    // literal.
    row.integerAt(row.builder().column(idColumn), id)
        .text("interface_namespace", resolved.nameSpace)
        .text("interface_name", resolved.name)
        .post();
  }
}

void CSFileToDatasetConverter::FileRun::writeTraitUses(const php::CSSpace& space,
                                                       const php::CSTypeObject& type,
                                                       bool resolveNames, int32_t classId,
                                                       int32_t enumId, int32_t traitId) {
  for (const php::CSUseTrait& use : type.useTraitList) {
    // Traits of a trait were resolved by the parser already.
    const std::string path = resolveNames ? space.getSourcePathByName(use.name) : use.name;
    Row row(rows_.traitUse);
    row.integer("file_id", fileId_)
        .position(use.lineNr, use.charNr)
        .text("use_trait_namespace", getNameSpace(path))
        .text("use_trait_name", getName(path))
        .integer("class_id", classId)
        .integer("enum_id", enumId)
        .integer("trait_id", traitId)
        .post();
  }
}

// Opens the enum row, writes comments and methods, and posts the row once the method totals are
// in. The interface, trait and case rows follow after that with enumId, which was read while the
// row was open.
void CSFileToDatasetConverter::FileRun::writeEnum(const php::CSSpace& space,
                                                  const php::CSEnum& csEnum) {
  // enumTotals_ is shared by the enums of the file: without the reset, the second enum would also
  // count the methods of the first.
  enumTotals_.clear();
  Row row(rows_.enumType);
  const int32_t enumId = row.id();
  writeDescription(row, csEnum.docComment);
  row.flag("dependency_done", false);
  saveCommentList(csEnum.commentList, csEnum.name, "E");
  row.integer("line_count", csEnum.lineCount)
      .integer("token_count", csEnum.tokenCount)
      .integer("file_id", fileId_)
      .position(csEnum.lineNr, csEnum.charNr)
      .naming(csEnum.name)
      .flag("name_has_postfix", endsWith(text::toLowerAscii(csEnum.name), "enum"))
      .text("namespace", space.nameSpace)
      .flag("is_vendor", false)
      .flag("is_backed", csEnum.isBacked)
      .text("enum_type", csEnum.enumType)
      .integer("interface_count", static_cast<int64_t>(csEnum.implementList.size()))
      .integer("value_count", static_cast<int64_t>(csEnum.valueList.size()))
      .integer("method_count", static_cast<int64_t>(csEnum.functionList.size()))
      .integer("trait_count", static_cast<int64_t>(csEnum.useTraitList.size()));
  // Writes the method rows with enumId as their owner and fills enumTotals_, which the next
  // statement reads.
  handleFunctionList(enumId, enumTotals_, csEnum, space, "enum");
  row.integer("logic_token_count", enumTotals_.logicTokenCount)
      .integer("control_flow_statement_condition_count",
               enumTotals_.controlFlowStatementConditionCount)
      .real("structure_logic_factor",
            getStructureLogicFactor(csEnum.tokenCount, enumTotals_.logicTokenCount))
      .integer("token_surface", enumTotals_.tokenSurface)
      .post();

  writeInterfaceImplements(space, csEnum, "enum_id", enumId);
  writeTraitUses(space, csEnum, true, 0, enumId, 0);
  // Enum cases go to the constants table, told apart from the file's own constants by type "E" and
  // the enum's name. They have no access modifier, so those columns are set to false and "".
  for (const php::CSEnumValue& value : csEnum.valueList) {
    Row constRow(rows_.constant);
    constRow.integer("file_id", fileId_)
        .position(value.lineNr, value.charNr)
        .naming(value.name)
        .flag("is_vendor", false)
        .text("value", value.value)
        .utf8("object_type", "E")
        .text("object_name", csEnum.name)
        .flag("is_magic", false)
        .flag("has_access_modifier", false)
        .utf8("access", "")
        .post();
  }
  // Merged at this point because the enum's totals are complete; an earlier merge would miss its
  // methods.
  fileTotals_.add(enumTotals_);
  lastEnumId_ = enumId;
}

// The class row stays open while constants, properties, trait uses and methods are written through
// other builders, and is posted when classTotals_ is complete.
void CSFileToDatasetConverter::FileRun::writeClass(const php::CSSpace& space,
                                                   const php::CSClass& csClass) {
  Row row(rows_.classType);
  const int32_t classId = row.id();
  int32_t publicProperties = 0;
  int32_t protectedProperties = 0;
  int32_t privateProperties = 0;
  int32_t staticProperties = 0;
  for (const php::CSProperty& p : csClass.propertyList) {
    // The keyword is compared in lower case. Whatever is neither protected nor private counts as
    // public, an empty access included, so the three counts add up to property_count.
    const std::string access = text::toLowerAscii(p.access);
    if (access == "protected")
      ++protectedProperties;
    else if (access == "private")
      ++privateProperties;
    else
      ++publicProperties;
    if (p.isStatic) ++staticProperties;
  }
  // extends is split as it stands, while the names in implementList are resolved first; an empty
  // extends leaves both columns "". The public, protected, private and static method counts set to
  // 0 here are replaced from classTotals_ below.
  row.integer("file_id", fileId_)
      .position(csClass.lineNr, csClass.charNr)
      .text("namespace", space.nameSpace)
      .naming(csClass.name)
      .flag("is_vendor", false)
      .text("extends_namespace", getNameSpace(csClass.extends))
      .text("extends_class_name", getName(csClass.extends))
      .flag("is_abstract", csClass.isAbstract)
      .flag("is_final", csClass.isFinal)
      .flag("is_readonly", csClass.isReadOnly)
      .flag("dependency_done", false)
      .integer("dependency_count", classTotals_.dependencyCount)
      .integer("related_dependency_count", classTotals_.relatedDependencyCount)
      .integer("parent_count", 0)
      .integer("method_count", static_cast<int64_t>(csClass.functionList.size()))
      .integer("property_count", static_cast<int64_t>(csClass.propertyList.size()))
      .integer("public_property_count", publicProperties)
      .integer("protected_property_count", protectedProperties)
      .integer("private_property_count", privateProperties)
      .integer("static_property_count", staticProperties)
      .integer("public_method_count", 0)
      .integer("protected_method_count", 0)
      .integer("private_method_count", 0)
      .integer("static_method_count", 0);
  writeDescription(row, csClass.docComment);

  writeInterfaceImplements(space, csClass, "class_id", classId);
  row.integer("interface_count", static_cast<int64_t>(csClass.implementList.size()));
  for (const php::CSConst& c : csClass.constList) {
    Row constRow(rows_.constant);
    constRow.integer("file_id", fileId_)
        .position(c.lineNr, c.charNr)
        .naming(c.name)
        .flag("is_vendor", false)
        .text("value", c.value)
        .text("access", c.access)
        .flag("has_access_modifier", c.hasAccessModifier)
        .utf8("object_type", "C")
        .text("object_name", csClass.name)
        .post();
  }
  row.integer("trait_count", static_cast<int64_t>(csClass.useTraitList.size()));
  writeTraitUses(space, csClass, true, classId, 0, 0);
  saveCommentList(csClass.commentList, csClass.name, "C");
  for (const php::CSProperty& p : csClass.propertyList) writeClassProperty(space, csClass, p, classId);

  // Has to precede handleFunctionList, which adds to the totals without resetting them.
  classTotals_.clear();
  handleFunctionList(classId, classTotals_, csClass, space, "class");
  const CodeTotals& t = classTotals_;
  // Line and token count come from the class as a whole, the other figures are sums or maxima over
  // its methods.
  writeTypeTotals(row, csClass.lineCount, csClass.tokenCount, t)
      .integer("protected_method_count", t.protectedMethodCount)
      .integer("private_method_count", t.privateMethodCount)
      .integer("token_surface", t.tokenSurface)
      .post();
  fileTotals_.add(classTotals_);
}

// Writes the declared type and then what the doc comment adds. The doc columns get empty defaults
// first, which stay when there is no doc comment or no filled "var" tag. owner_code joins letter
// and row id: "C12" for the class with id 12.
void CSFileToDatasetConverter::FileRun::writeClassProperty(const php::CSSpace& space,
                                                           const php::CSClass& csClass,
                                                           const php::CSProperty& property,
                                                           int32_t classId) {
  const ResolvedName type = resolve(space, property.varType);
  // Starts from the declared type. The doc comment can later turn this to true, but not back to
  // false.
  bool isAnonymous = isAnonymousType(getName(property.varType));
  Row row(rows_.property);
  row.utf8("owner_code", "C" + std::to_string(classId))
      .naming(property.name)
      .text("namespace", space.nameSpace)
      .utf8("object_type", "C")
      .text("object_name", csClass.name)
      .flag("is_vendor", false)
      .integer("file_id", fileId_)
      .position(property.lineNr, property.charNr)
      .text("default", property.defaultValue)
      .text("access", property.access)
      .flag("is_static", property.isStatic)
      .flag("is_readonly", property.isReadOnly)
      .flag("is_var", property.isVar)
      .text("type_namespace", type.nameSpace)
      .text("type", type.name)
      .flag("is_anonymous_type", isAnonymous)
      .utf8("doc_comment_type_namespace", "")
      .utf8("doc_comment_type", "")
      .flag("doc_comment_type_is_scalar", false)
      .flag("has_description", false)
      .utf8("description", "");
  if (!property.docComment.empty()) {
    const php::DocComment doc = parseDocComment(property.docComment);
    row.flag("has_description", !doc.description.empty()).text("description", doc.description);
    if (const php::DocCommentTag* var = firstTagWithValues(doc, "var", 1)) {
      const ResolvedName docType = resolve(space, var->values.front());
      row.text("doc_comment_type_namespace", docType.nameSpace)
          .text("doc_comment_type", docType.name)
          .flag("doc_comment_type_is_scalar", isScalar(docType.name));
      // With no declared type and a doc type of "array", the flag starts false and becomes true
      // here. A declared class type with the doc type "array" ends the same way, unlike an
      // argument, where a declared type rules out the doc type.
      if (!isAnonymous) {
        isAnonymous = isAnonymousType(getName(docType.name));
        row.flag("is_anonymous_type", isAnonymous);
      }
    }
  }
  // Counts the parts of the declared type; the doc type has no share in it.
  row.integer("type_count", getTypeCount(type.name)).post();
}

// Follows the same course as writeClass but has its own property loop: a trait's properties store
// their type as written, without resolving it or splitting off a namespace.
void CSFileToDatasetConverter::FileRun::writeTrait(const php::CSSpace& space,
                                                   const php::CSTrait& csTrait) {
  Row row(rows_.trait);
  const int32_t traitId = row.id();
  row.integer("file_id", fileId_)
      .position(csTrait.lineNr, csTrait.charNr)
      .text("namespace", space.nameSpace)
      .naming(csTrait.name)
      .flag("name_has_postfix", endsWith(text::toLowerAscii(csTrait.name), "trait"))
      .flag("is_vendor", false)
      .integer("property_count", static_cast<int64_t>(csTrait.propertyList.size()))
      .flag("dependency_done", false);
  writeDescription(row, csTrait.docComment);
  saveCommentList(csTrait.commentList, csTrait.name, "T");

  for (const php::CSProperty& p : csTrait.propertyList) {
    Row prop(rows_.property);
    prop.utf8("owner_code", "T" + std::to_string(traitId))
        .text("namespace", space.nameSpace)
        .naming(p.name)
        .flag("is_vendor", false)
        .utf8("object_type", "T")
        .text("object_name", csTrait.name)
        .integer("file_id", fileId_)
        .position(p.lineNr, p.charNr)
        .text("type", p.varType)
        .text("default", p.defaultValue)
        .text("access", p.access)
        .flag("is_static", p.isStatic)
        .flag("is_readonly", p.isReadOnly)
        .flag("is_var", p.isVar);
    // No defaults are written beforehand, unlike for class properties, so the description columns
    // are set here only when there is a doc comment.
    if (!p.docComment.empty()) {
      const php::DocComment doc = parseDocComment(p.docComment);
      prop.flag("has_description", !doc.description.empty()).text("description", doc.description);
      if (const php::DocCommentTag* var = doc.getFirstTagByName("var"); var && !var->values.empty())
        prop.text("doc_comment_type", var->values.front());
    }
    prop.integer("type_count", getTypeCount(p.varType)).post();
  }

  row.integer("trait_count", static_cast<int64_t>(csTrait.useTraitList.size()));
  writeTraitUses(space, csTrait, false, 0, 0, traitId);

  // Cleared for this trait and then filled by its methods; the row can take the totals only after
  // handleFunctionList has returned.
  traitTotals_.clear();
  handleFunctionList(traitId, traitTotals_, csTrait, space, "trait");
  const CodeTotals& t = traitTotals_;
  writeTypeTotals(row, csTrait.lineCount, csTrait.tokenCount, t).post();
  fileTotals_.add(traitTotals_);
}

// The interface row takes fewer totals than a class row: methods, public and static methods, and
// arguments. The other figures in interfaceTotals_ still reach the file through add.
void CSFileToDatasetConverter::FileRun::writeInterface(const php::CSSpace& space,
                                                       const php::CSInterface& csInterface) {
  Row row(rows_.interface);
  const int32_t interfaceId = row.id();
  row.integer("file_id", fileId_)
      .position(csInterface.lineNr, csInterface.charNr)
      .text("namespace", space.nameSpace)
      .naming(csInterface.name)
      .flag("name_has_postfix", endsWith(text::toLowerAscii(csInterface.name), "interface"))
      .flag("is_vendor", false)
      .flag("dependency_done", false)
      .integer("extends_interface_count", static_cast<int64_t>(csInterface.extends.size()));
  writeDescription(row, csInterface.docComment);
  interfaceTotals_.clear();
  saveCommentList(csInterface.commentList, csInterface.name, "I");
  // One row per parent interface, resolved in the block. extends_interface_count above is the
  // length of this same list.
  for (const std::string& extended : csInterface.extends) {
    const ResolvedName resolved = resolve(space, extended);
    Row ext(rows_.interfaceExtend);
    ext.integer("interface_id", interfaceId)
        .text("extend_interface_namespace", resolved.nameSpace)
        .text("extend_interface_name", resolved.name)
        .post();
  }
  handleFunctionList(interfaceId, interfaceTotals_, csInterface, space, "interface");
  row.integer("line_count", csInterface.lineCount)
      .integer("token_count", csInterface.tokenCount)
      .integer("method_count", interfaceTotals_.methodCount)
      .integer("public_method_count", interfaceTotals_.publicMethodCount)
      .integer("static_method_count", interfaceTotals_.staticMethodCount)
      .integer("argument_count", interfaceTotals_.argumentCount)
      .post();
  fileTotals_.add(interfaceTotals_);
}

// Adds the figures of each method to totals, which the caller must have cleared, and has
// addFunction write the method itself. kindWord and ownerId together become the methods'
// owner_code.
void CSFileToDatasetConverter::FileRun::handleFunctionList(int32_t ownerId, CodeTotals& totals,
                                                           const php::CSTypeObject& type,
                                                           const php::CSSpace& space,
                                                           std::string_view kindWord) {
  for (const php::CSFunction& m : type.functionList) {
    ++functionNr_;
    const php::CSScope& scope = m.scope;
    totals.methodCount += 1;
    totals.argumentCount += static_cast<int32_t>(m.argumentList.size());
    totals.varCount += static_cast<int32_t>(scope.varList.size());
    totals.logicTokenCount += scope.tokenCount;
    totals.totalOpenBracketCount += scope.openBrackets;
    totals.ifCount += scope.ifCount;
    totals.foreachCount += scope.foreachCount;
    totals.whileCount += scope.whileCount;
    totals.switchCount += scope.switchCount;
    totals.forCount += scope.forCount;
    totals.controlFlowStatementConditionCount += getControlFlowStatementConditionCount(scope);
    totals.tokenSurface += scope.tokenSurface;
    if (m.access == "public") totals.publicMethodCount += 1;
    if (m.access == "protected") totals.protectedMethodCount += 1;
    if (m.access == "private") totals.privateMethodCount += 1;
    if (m.isStatic) totals.staticMethodCount += 1;
    // The deepest method decides; depths of several methods are not added up.
    totals.maxNestingDepth = std::max(totals.maxNestingDepth, scope.maxOpenBrackets);
    addFunction(space, m, kindWord, functionNr_, type.name, ownerId);
  }
}

// Writes one function or method with what hangs on it. The row is opened first, as the doc
// parameter, argument, variable and statement rows need its id, and posted last, because
// has_anonymous_type_argument is known only after the arguments.
void CSFileToDatasetConverter::FileRun::addFunction(const php::CSSpace& space,
                                                    const php::CSFunction& function,
                                                    std::string_view kindWord, int32_t functionNr,
                                                    std::string_view objectName, int32_t ownerId) {
  const bool isMethod = !kindWord.empty();
  const std::string objectCode = objectCodeOf(kindWord);
  const php::CSScope& scope = function.scope;

  // Methods and functions have tables of their own. The branches below set the columns in which
  // they differ; the statements after them serve both.
  Row row(isMethod ? rows_.method : rows_.function);
  if (isMethod) {
    row.flag("is_abstract", function.isAbstract)
        .flag("is_static", function.isStatic)
        .flag("is_final", function.isFinal)
        .flag("is_magic", containsIgnoreCase(kMagicMethods, function.name))
        .text("access", function.access)
        .flag("has_access_modifier", function.hasAccessModifier)
        .utf8("object_type", objectCode)
        .text("object_name", objectName);
  } else {
    row.flag("is_anonymous", function.isAnonymous);
  }
  // A function outside types has no owner to name.
  row.utf8("owner_code", isMethod ? objectCode + std::to_string(ownerId) : std::string())
      .integer("nr", functionNr)
      .text("namespace", space.nameSpace)
      .naming(function.name);
  // Just the first three letters are tested, in lower case: "getName" and "GetName" count as
  // getters, and so does "gettext". A shorter name matches neither word.
  const std::string lowerStart = text::toLowerAscii(prefix(function.name, 3));
  const ResolvedName resultType = resolve(space, function.resultType);
  row.flag("is_get", lowerStart == "get")
      .flag("is_set", lowerStart == "set")
      .flag("is_vendor", false)
      .integer("file_id", fileId_)
      .position(function.lineNr, function.charNr)
      .text("result_type_namespace", resultType.nameSpace)
      .text("result_type", resultType.name)
      .flag("result_type_is_scalar", isScalar(function.resultType))
      .flag("is_anonymous_result_type", isAnonymousType(function.resultType));

  // Sums the complexity of the if and loop conditions; a function without conditions gets 0.
  int32_t complexity = 0;
  for (const php::CSIfCondition& c : scope.ifConditionList) complexity += c.complexity;
  for (const php::CSLoopCondition& c : scope.loopConditionList) complexity += c.complexity;
  row.integer("line_count", function.lineCount)
      .integer("token_count", function.tokenCount)
      .integer("logic_token_count", scope.tokenCount)
      .real("structure_logic_factor", getStructureLogicFactor(function.tokenCount, scope.tokenCount))
      .integer("total_open_brackets", scope.openBrackets)
      .integer("max_open_brackets", scope.maxOpenBrackets)
      .integer("bracket_block_count", scope.bracketBlockCount)
      .integer("max_block_bracket_token_count", scope.maxBlockBracketTokenCount)
      .integer("if_count", scope.ifCount)
      .integer("foreach_count", scope.foreachCount)
      .integer("while_count", scope.whileCount)
      .integer("switch_count", scope.switchCount)
      .integer("for_count", scope.forCount)
      .integer("argument_count", static_cast<int64_t>(function.argumentList.size()))
      .integer("var_count", getVarCount(scope))
      .integer("object_create_count", static_cast<int64_t>(scope.objectCreateList.size()))
      .integer("control_flow_statement_condition_count",
               getControlFlowStatementConditionCount(scope))
      .integer("result_type_count", getTypeCount(resultType.name))
      .integer("token_surface", scope.tokenSurface)
      .integer("return_statement_count",
               static_cast<int64_t>(function.returnStatementList.size()));

  // Defaults for the columns that the doc comment and the arguments may overwrite further down.
  row.integer("doc_comment_param_count", 0)
      .flag("has_description", false)
      .flag("has_anonymous_type_argument", false)
      .utf8("description", "")
      .utf8("doc_comment_result_type_namespace", "")
      .utf8("doc_comment_result_type", "")
      .flag("doc_comment_result_type_is_scalar", false);

  const php::DocComment doc = parseDocComment(function.docComment);
  std::string docResultType;
  // The doc result type is taken when there is exactly one "return" tag and it has a value. With
  // none or with several, the columns keep their defaults and docResultType stays empty.
  if (const auto returns = doc.getTagsByName("return");
      returns.size() == 1 && !returns.front()->values.empty()) {
    const std::string& value = returns.front()->values.front();
    const ResolvedName resolved = resolve(space, value);
    docResultType = resolved.name;
    row.text("doc_comment_result_type_namespace", resolved.nameSpace)
        .text("doc_comment_result_type", resolved.name)
        .flag("doc_comment_result_type_is_scalar", isScalar(value));
  }
  // A declared result type decides alone, and the doc type counts only without one. A "return" tag
  // with "array" thus sets the flag on a function that declares no result type.
  row.flag("has_anonymous_return_type", !resultType.name.empty() ? isAnonymousType(resultType.name)
                                                                 : isAnonymousType(docResultType));

  // row.id() becomes functionNr of the context: child rows refer to the row id, not to the running
  // number passed in under the same name.
  const FunctionContext context{space,     function, isMethod, objectCode,
                                objectName, ownerId,  row.id()};
  int32_t docParamCount = 0;
  for (const php::DocCommentTag& tag : doc.tags()) {
    // values[0] is used as the type, values[1] as the name and values[2], when present, as the
    // description. A tag without type and name gets no row and is not counted. The stored position
    // is that of the function, not of the tag.
    if (tag.name != "param" || tag.values.size() < 2) continue;
    ++docParamCount;
    Row param(rows_.docCommentParam);
    param.integer("function_nr", context.functionNr)
        .text("namespace", space.nameSpace)
        .utf8("object_type", objectCode)
        .text("object_name", objectName)
        .text("function_name", function.name)
        .integer("file_id", fileId_)
        .position(function.lineNr, function.charNr)
        .text("type", tag.values[0])
        .text("name", tag.values[1])
        .flag("is_vendor", false)
        .text("description", tag.values.size() > 2 ? std::string_view(tag.values[2]) : "")
        .post();
  }
  row.integer("doc_comment_param_count", docParamCount)
      .flag("has_description", !doc.description.empty())
      .text("description", doc.description);

  // Only true needs writing, since the default set above is false.
  if (writeArguments(context, doc)) row.flag("has_anonymous_type_argument", true);
  writeVars(context);
  writeStatements(context);

  row.integer("complexity", complexity).post();
}

// Writes a row for each argument, one for each part of its type and, for a promoted argument of a
// method, a property row as well. The result tells addFunction whether some argument had an
// anonymous type.
bool CSFileToDatasetConverter::FileRun::writeArguments(const FunctionContext& context,
                                                       const php::DocComment& doc) {
  const php::CSSpace& space = context.space;
  const php::CSFunction& function = context.function;
  bool hasAnonymousTypeArgument = false;
  for (const php::CSArgument& a : function.argumentList) {
    Row row(rows_.argument);
    row.utf8("doc_comment_type", "");
    std::string docType;
    bool docTypeIsScalar = false;
    for (const php::DocCommentTag& tag : doc.tags()) {
      // The names must be spelled alike, as the comparison is exact. The first matching tag wins;
      // the break below leaves later ones unread.
      if (tag.name != "param" || tag.values.size() < 2 || tag.values[1] != a.name) continue;
      const ResolvedName resolved = resolve(space, tag.values[0]);
      docType = resolved.name;
      docTypeIsScalar = isScalar(docType);
      row.text("doc_comment_type_namespace", resolved.nameSpace)
          .text("doc_comment_type", resolved.name)
          .flag("doc_comment_type_is_scalar", docTypeIsScalar);
      break;
    }
    const ResolvedName type = resolve(space, a.varType);
    const bool typeIsScalar = isScalar(type.name);
    const ResolvedName defaultType = resolve(space, a.defaultType);
    // The doc type is consulted only when no type is declared: an argument declared as Foo is not
    // anonymous even if its tag says "array", while an undeclared one with that tag is.
    const bool isAnonymous = !a.varType.empty() ? isAnonymousType(getName(a.varType))
                                                : isAnonymousType(getName(docType));
    // Stays true once an argument has set it, because the flag describes the whole function.
    hasAnonymousTypeArgument = hasAnonymousTypeArgument || isAnonymous;
    // owner_code is "M" or "F" with the function's row id, for example "M7". type_is_scalar looks
    // at the declared type alone; is_scalar is also true when the doc type is scalar.
    row.text("namespace", space.nameSpace)
        .integer("function_nr", context.functionNr)
        .utf8("object_type", context.objectCode)
        .text("object_name", context.objectName)
        .utf8("owner_code", (context.isMethod ? "M" : "F") + std::to_string(context.functionNr))
        .text("function_name", function.name)
        .naming(a.name)
        .flag("is_vendor", false)
        .integer("file_id", fileId_)
        .position(a.lineNr, a.charNr)
        .text("type_namespace", type.nameSpace)
        .text("type", type.name)
        .flag("type_is_scalar", typeIsScalar)
        .flag("is_scalar", typeIsScalar || docTypeIsScalar)
        .text("default_type_namespace", defaultType.nameSpace)
        .text("default_type", defaultType.name)
        .flag("is_internal", classes_.isInternalClass(type.name))
        .text("default", a.defaultValue)
        .flag("is_promoted_property", a.isPromotedProperty)
        .flag("is_readonly_property", a.isReadOnlyProperty)
        .flag("is_anonymous_type", isAnonymous)
        .integer("type_count", getTypeCount(type.name))
        .post();

    // "int|Foo" gives two rows, each part tested and resolved by itself, because the scalar test
    // compares whole names. A single type gives one row, an empty type name none.
    if (!type.name.empty()) {
      for (const std::string& part : text::split(type.name, '|')) {
        const ResolvedName partType = resolve(space, part);
        const bool partIsScalar = isScalar(part);
        // The argument row is already posted, yet row.id() is still its id: the next argument is
        // not opened before this loop is done.
        Row typeRow(rows_.argumentType);
        typeRow.flag("is_vendor", false)
            .integer("argument_id", row.id())
            .integer("file_id", fileId_)
            .position(a.lineNr, a.charNr)
            .integer("function_nr", context.functionNr)
            .text("type_namespace", partType.nameSpace)
            .text("type", partType.name)
            .flag("type_is_scalar", partIsScalar)
            .flag("is_scalar", partIsScalar)
            .flag("is_internal", classes_.isInternalClass(part))
            .post();
      }
    }

    // A promoted constructor argument is also a property of the type, so it goes to the property
    // table under the type's owner_code, such as "C12", with the access given at the argument. Its
    // type is stored as written, not resolved.
    if (context.isMethod && a.isPromotedProperty) {
      Row prop(rows_.property);
      prop.utf8("owner_code", context.objectCode + std::to_string(context.ownerId))
          .text("namespace", space.nameSpace)
          .naming(a.name)
          .flag("is_vendor", false)
          .flag("is_var", false)
          .utf8("object_type", context.objectCode)
          .text("object_name", context.objectName)
          .integer("file_id", fileId_)
          .position(a.lineNr, a.charNr)
          .text("type", a.varType)
          .text("default", a.defaultValue)
          .text("access", a.propertyAccess)
          .flag("is_promoted", true)
          .flag("is_static", false)
          .flag("is_readonly", a.isReadOnlyProperty)
          .flag("is_anonymous_type", isAnonymousType(getName(a.varType)))
          .integer("type_count", getTypeCount(a.varType))
          .post();
    }
  }
  return hasAnonymousTypeArgument;
}

// Writes a usage row for each occurrence except $this, repeats included, and a variable row for a
// name the converter does not know yet. Names from earlier files and from rememberVar count as
// known.
void CSFileToDatasetConverter::FileRun::writeVars(const FunctionContext& context) {
  for (const php::CSVar& v : context.function.scope.varList) {
    if (isThis(v.name)) continue;
    // Most names are ASCII, which is the same in UTF-8: looked up without a converted copy.
    std::string converted;
    // converted is declared outside this expression so that a view into it stays valid until the
    // end of the iteration.
    const std::string_view name = isAscii(v.name) ? std::string_view(v.name) : (converted = text::cp1252ToUtf8(v.name));
    const bool isGlobal = isSuperGlobal(v.name);
    // The variable row describes the first occurrence: its array dimension is kept, and
    // usage_count is stored as 1. Later occurrences write usage rows and leave this row alone.
    if (converter_.vars_.find(name) == converter_.vars_.end()) {
      Row var(rows_.var);
      var.naming(v.name)
          .flag("is_vendor", false)
          .integer("usage_count", 1)
          .flag("is_global", isGlobal)
          .integer("array_dimensions", v.arrayDimension)
          .post();
      // The map gets its own copy of the text, because name points into the parsed variable or
      // into the local converted.
      converter_.vars_.emplace(std::string(name), var.id());
    }
    Row usage(rows_.varUsage);
    usage.naming(v.name)
        .flag("is_vendor", false)
        .integer("function_nr", context.functionNr)
        .integer("file_id", fileId_)
        .position(v.lineNr, v.charNr)
        .flag("is_global", isGlobal)
        .integer("array_dimensions", v.arrayDimension)
        .post();
  }
}

// Goes through the lists the parser collected for the function, one kind of statement after
// another. Each row is posted before the next is opened, as rows of one kind share a builder.
void CSFileToDatasetConverter::FileRun::writeStatements(const FunctionContext& context) {
  const php::CSScope& scope = context.function.scope;
  const std::string_view functionName = context.function.name;
  // function_name is not set here, because its meaning varies: in call rows it is the called
  // function, in the others the enclosing one.
  auto owner = [&](Row& row) -> Row& {
    return row.utf8("object_type", context.objectCode).text("object_name", context.objectName);
  };
  // The columns that the statement tables share. function_nr is the row id of the enclosing
  // function or method, and the position is where the statement starts.
  auto common = [&](Row& row, const php::CSObject& item) -> Row& {
    return row.flag("is_vendor", false)
        .integer("function_nr", context.functionNr)
        .integer("file_id", fileId_)
        .position(item.lineNr, item.charNr);
  };

  for (const php::CSTernaryOperator& t : scope.ternaryOperatorList) {
    Row row(rows_.ternaryOperator);
    common(row, t).text("code", prefix(t.code, kCodeExcerptLength)).post();
  }

  for (const php::CSString& s : scope.stringList) {
    // Only these two types can be flagged as multi-line; a string of another type stores false
    // even when it spans lines. The value is trimmed before the search, so a line break at either
    // end does not count.
    const bool quoted = s.type == "sqstr" || s.type == "dqstr";
    Row row(rows_.string);
    common(row, s)
        .text("value", s.value)
        .utf8("type", s.type)
        .flag("is_multi_line", quoted && text::trim(s.value).find("\r\n") != std::string_view::npos);
    owner(row)
        .text("function_name", functionName)
        .integer("length", static_cast<int64_t>(s.value.size()))
        .post();
  }

  // The same table that saveCommentList fills, here with the function's row id and name, which set
  // these comments apart from those of a type or file.
  for (const php::CSComment& c : scope.commentList) {
    Row row(rows_.comment);
    common(row, c).text("value", c.value).integer("length", static_cast<int64_t>(c.value.size()));
    owner(row).text("function_name", functionName).post();
  }

  for (const php::CSObjectCreate& o : scope.objectCreateList) {
    // The name is split as the parser delivered it, without resolve.
    const std::string className = getName(o.name);
    Row row(rows_.objectCreate);
    common(row, o)
        .text("create_object_namespace", getNameSpace(o.name))
        .text("create_object_class_name", className)
        .text("namespace", context.space.nameSpace);
    // The empty test guards front(), which must not be called on an empty string. A class held in
    // a variable, as in "new $class", has a name starting with "$" and sets is_var.
    owner(row)
        .text("function_name", functionName)
        .text("var_name", o.varName)
        .flag("is_var", !className.empty() && className.front() == '$')
        .flag("is_internal", classes_.isInternalClass(className))
        .text("code", prefix(code(o.lineNr, o.charNr, o.lastLineNr, o.lastCharNr), kCodeExcerptLength))
        .flag("has_parentheses", o.hasParentheses)
        .post();
  }

  for (const php::CSIfCondition& c : scope.ifConditionList) {
    // The condition's text is stored whole, without the cut to kCodeExcerptLength that ternary,
    // return, call and loop texts get. count and complexity are the figures summed up for the
    // function row.
    Row row(rows_.ifCondition);
    common(row, c)
        .text("code", code(c.lineNr, c.charNr, c.lastLineNr, c.lastCharNr))
        .integer("count", c.count)
        .flag("has_assign", c.hasAssign)
        .flag("has_numerical_expression", c.hasNumericalExpression)
        .flag("has_string_expression", c.hasStringExpression)
        .flag("has_brackets", c.hasBrackets)
        .integer("complexity", c.complexity);
    owner(row).text("function_name", functionName).post();
  }

  for (const php::CSReturnStatement& r : context.function.returnStatementList) {
    const std::string returnCode = code(r.lineNr, r.charNr, r.lastLineNr, r.lastCharNr);
    // A statement whose positions give no text gets no row. return_statement_count is the size of
    // the list, so it can be higher than the number of rows.
    if (returnCode.empty()) continue;
    Row row(rows_.returnStatement);
    common(row, r)
        .text("code", prefix(returnCode, kCodeExcerptLength))
        .text("var_name", r.name)
        .flag("has_assign", r.hasAssign)
        .flag("has_numerical_expression", r.hasNumericalExpression)
        .flag("has_string_expression", r.hasStringExpression)
        .flag("has_object_create", r.hasObjectCreate)
        .flag("has_anonymous_function", r.hasAnonymousFunction)
        .flag("has_function_call", r.hasFunctionCall)
        .flag("has_method_call", r.hasMethodCall);
    owner(row).text("return_type", r.returnType).text("function_name", functionName).post();
  }

  for (const php::CSFunctionCall& c : scope.functionCallList) {
    // Copied into a string, because prefix returns a view and the text made by code is gone at the
    // end of this statement.
    const std::string lineContent =
        std::string(prefix(code(c.lineNr, c.charNr, c.lastLineNr, c.lastCharNr), kCodeExcerptLength));
    // Method calls and function calls have separate tables. The lookups among PHP's internal
    // functions and the debug statements are made for function calls alone, since a method may
    // share a name with one of them.
    if (c.isMethod) {
      Row row(rows_.methodCall);
      common(row, c).text("line_content", lineContent);
      owner(row)
          .flag("is_static", c.isStatic)
          .flag("is_chained", c.isChained)
          .text("function_name", c.name)
          .flag("has_anonymous_function", c.hasAnonymousFunction)
          .flag("has_function_call", c.hasFunctionCall)
          .flag("has_null_save_operator", c.hasNullSaveOperator)
          .flag("is_intern_call", c.isInternCall)
          .post();
    } else {
      Row row(rows_.functionCall);
      common(row, c).text("line_content", lineContent);
      owner(row)
          .flag("is_internal", functions_.isFunction(c.name))
          .text("function_name", c.name)
          .flag("is_reg_exp", functions_.isRegExpFunction(c.name))
          .flag("has_anonymous_function", c.hasAnonymousFunction)
          .flag("is_debug_statement", isDebugStatement(c.name))
          .flag("has_function_call", c.hasFunctionCall)
          .post();
    }
  }

  for (const php::CSErrorHandling& e : scope.errorHandlingList) {
    const std::string word = text::toLowerAscii(e.name);
    // For these three words the code column stays empty; another word keeps an excerpt. The
    // lower-case copy serves the comparison only, as error_handling_type stores the word as
    // written.
    const bool isBlockWord = word == "try" || word == "catch" || word == "finally";
    Row row(rows_.errorHandling);
    // Both branches build a string, which gives the conditional one type and keeps the excerpt
    // alive until text has run.
    common(row, e).text(
        "code", isBlockWord ? std::string()
                            : std::string(prefix(code(e.lineNr, e.charNr, e.lastLineNr, e.lastCharNr),
                                                 kCodeExcerptLength)));
    owner(row).text("function_name", functionName).text("error_handling_type", e.name).post();
  }

  // Loops store the same figures as if conditions, plus loop_type. Their count and complexity also
  // enter the function row, but their text is cut, unlike that of an if.
  for (const php::CSLoopCondition& c : scope.loopConditionList) {
    Row row(rows_.loopCondition);
    row.text("loop_type", c.name);
    common(row, c)
        .text("code", prefix(code(c.lineNr, c.charNr, c.lastLineNr, c.lastCharNr), kCodeExcerptLength))
        .integer("count", c.count)
        .flag("has_assign", c.hasAssign)
        .flag("has_numerical_expression", c.hasNumericalExpression)
        .flag("has_string_expression", c.hasStringExpression)
        .flag("has_brackets", c.hasBrackets)
        .integer("complexity", c.complexity);
    owner(row).text("function_name", functionName).post();
  }
}

}  // namespace qm::store
