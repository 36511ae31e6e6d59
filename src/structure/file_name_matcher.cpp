/*
 * Turns a name pattern into either a plain string comparison or a PCRE2 search, and reads the
 * captured params from the match. A pattern goes through the parser for a syntax check and then
 * through splitPattern, and the result is cached for the current param list. Group values can
 * differ from call to call, so a pattern with groups is assembled again on each match from the
 * cached pieces, while compiled expressions have a cache of their own. Each param contributes one
 * capture group, which ties captures to names by position.
 */
#include "structure/file_name_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <vector>

#include "structure/file_name_parser.h"
#include "support/text.h"

namespace qm::structure {

// Owns one compiled expression and its match data; compile leaves the two either both set or both
// null. Each match with the expression overwrites the match data, so offsets must be read before
// the next one.
struct FileNameMatcher::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_data* matchData = nullptr;
  ~Compiled() {
    if (matchData != nullptr) pcre2_match_data_free(matchData);
    if (code != nullptr) pcre2_code_free(code);
  }
};

namespace {

// One piece of a pattern, read left to right.
struct Piece {
  enum class Kind { Literal, Param, Group } kind;
  std::string text;  // the literal text, or the name between the brackets
};

// Splits at complete bracket pairs: "[+]Test.php" gives the param "+" and the literal "Test.php".
// An opening bracket without its closing partner is kept as literal text, as is a stray closing
// one.
std::vector<Piece> splitPattern(std::string_view pattern) {
  std::vector<Piece> pieces;
  std::string literal;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const char close = c == '[' ? ']' : c == '{' ? '}' : '\0';
    const size_t end = close == '\0' ? std::string_view::npos : pattern.find(close, i + 1);
    if (end == std::string_view::npos) {
      literal.push_back(c);
      continue;
    }
    if (!literal.empty()) pieces.push_back({Piece::Kind::Literal, std::move(literal)});
    // A moved-from string has an unspecified value, so it is emptied before the next literal is
    // collected.
    literal.clear();
    pieces.push_back({c == '[' ? Piece::Kind::Param : Piece::Kind::Group,
                      std::string(pattern.substr(i + 1, end - i - 1))});
    // Continues after the closing bracket, so brackets of the other kind inside a pair stay part
    // of its name.
    i = end;
  }
  if (!literal.empty()) pieces.push_back({Piece::Kind::Literal, std::move(literal)});
  return pieces;
}

// The expression a parameter stands for; nullopt when the param is not defined.
std::optional<std::string> paramExpression(const std::string& name, const NodeParamList& params) {
  if (name == "*") return "(\\w*)";
  if (name == "+") return "(\\w+)";
  const NodeParam* param = params.getByName(name);
  if (param == nullptr) return std::nullopt;
  if (!param->useValues) return "(\\w+)";
  // Values "get" and "set" become "(get|set)". Quoting keeps a value from adding a capture group,
  // which would shift the captures that execute reads by position.
  std::string alternatives;
  for (const std::string& value : param->values) {
    const std::string_view trimmed = text::trim(value);
    if (trimmed.empty()) continue;
    if (!alternatives.empty()) alternatives += '|';
    alternatives += quoteForPcre2(trimmed);
  }
  // A param that permits no value matches nothing.
  return alternatives.empty() ? "((?!))" : "(" + alternatives + ")";
}

}  // namespace

// A backslash makes punctuation literal but gives many letters and digits a special meaning, so
// those go out bare: "a.b" becomes "a\.b".
std::string quoteForPcre2(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes of multi-byte characters and word characters are literal already.
    const bool plain = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '_';
    if (!plain) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string fillValueGroups(std::string_view nameTemplate, const ValueGroupLookup& groups) {
  std::string out;
  for (const Piece& piece : splitPattern(nameTemplate)) {
    switch (piece.kind) {
      case Piece::Kind::Literal:
        out += piece.text;
        break;
      case Piece::Kind::Param:
        out += "[" + piece.text + "]";
        break;
      case Piece::Kind::Group: {
        // Calling an empty std::function throws, so a missing lookup counts as a group without a
        // value.
        std::optional<std::string> value = groups ? groups(piece.text) : std::nullopt;
        out += value ? *value : "{" + piece.text + "}";
        break;
      }
    }
  }
  return out;
}

// A pattern split once: its pieces, each param's expression, and for a pattern without
// value groups the finished literal or compiled expression.
struct FileNameMatcher::Prepared {
  bool parses = false;
  bool hasParams = false;
  bool hasGroups = false;
  bool paramsDefined = true;  // every param names "*", "+" or a param of the list
  std::vector<Piece> pieces;
  std::vector<std::string> paramExpressions;  // per piece, for the params
  std::vector<std::string> paramNames;        // in order
  std::string literal;                        // without params and groups
  std::shared_ptr<const Compiled> compiled;  // with params and without groups
};

FileNameMatcher::FileNameMatcher() = default;
FileNameMatcher::~FileNameMatcher() = default;

std::shared_ptr<const FileNameMatcher::Compiled> FileNameMatcher::compile(const std::string& expression) {
  auto it = compiled_.find(expression);
  if (it != compiled_.end()) return it->second;
  auto compiled = std::make_shared<Compiled>();
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // The pattern itself must be valid UTF-8 or it fails to compile, while PCRE2_MATCH_INVALID_UTF
  // lets a name with broken sequences still be searched.
  compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                 PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &errorCode, &errorOffset, nullptr);
  if (compiled->code != nullptr)
    compiled->matchData = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
  // A pattern that does not compile is remembered too, so it is not compiled again.
  if (compiled->matchData == nullptr) {
    // Setting code to null after freeing it stops the destructor from freeing it again, and
    // execute tests that field before matching.
    if (compiled->code != nullptr) pcre2_code_free(compiled->code);
    compiled->code = nullptr;
  }
  // Expressions built from {file} differ per file; the cache stays bounded all the same
  // (prepared patterns keep their own expressions).
  if (compiled_.size() >= 4096) compiled_.clear();
  compiled_.emplace(expression, compiled);
  return compiled;
}

const FileNameMatcher::Prepared& FileNameMatcher::prepare(std::string_view nameTemplate,
                                                          const NodeParamList& paramList) {
  // Prepared patterns contain the params' expressions, so a list with another serial makes them
  // stale. Clearing also ends the life of references returned earlier; until then they stay valid,
  // since the map holds pointers and rehashing does not move the objects.
  if (paramList.serial() != paramSerial_) {
    prepared_.clear();
    paramSerial_ = paramList.serial();
  }
  auto it = prepared_.find(nameTemplate);
  if (it != prepared_.end()) return *it->second;

  auto p = std::make_unique<Prepared>();
  p->parses = FileNameParser::execute(nameTemplate).ok();
  if (p->parses) {
    p->pieces = splitPattern(nameTemplate);
    // Has an entry for each piece, empty for literals and groups, whereas paramNames is packed:
    // "[a]-[b]" gives three entries here and two names.
    p->paramExpressions.resize(p->pieces.size());
    std::string expression;
    for (size_t i = 0; i < p->pieces.size(); ++i) {
      const Piece& piece = p->pieces[i];
      if (piece.kind == Piece::Kind::Group) p->hasGroups = true;
      if (piece.kind == Piece::Kind::Literal) {
        p->literal += piece.text;
        expression += piece.text;
      }
      if (piece.kind != Piece::Kind::Param) continue;
      p->hasParams = true;
      p->paramNames.push_back(piece.text);
      std::optional<std::string> part = paramExpression(piece.text, paramList);
      if (!part) p->paramsDefined = false;
      p->paramExpressions[i] = part.value_or("");
      expression += p->paramExpressions[i];
    }
    // With a group the expression depends on the lookup, so execute builds it at match time.
    if (p->hasParams && !p->hasGroups && p->paramsDefined) p->compiled = compile(expression);
  }
  return *prepared_.emplace(std::string(nameTemplate), std::move(p)).first->second;
}

bool FileNameMatcher::execute(std::string_view text, std::string_view nameTemplate,
                              NodeValueList& valueList, const NodeParamList& paramList,
                              const ValueGroupLookup& groups) {
  valueList.clear();
  const Prepared& p = prepare(nameTemplate, paramList);
  if (!p.parses || !p.paramsDefined) return false;
  if (!p.hasParams && !p.hasGroups) return text == p.literal;

  std::shared_ptr<const Compiled> compiled = p.compiled;
  if (p.hasGroups) {
    std::vector<std::optional<std::string>> groupValues(p.pieces.size());
    bool isLiteral = !p.hasParams;
    for (size_t i = 0; i < p.pieces.size(); ++i) {
      if (p.pieces[i].kind != Piece::Kind::Group) continue;
      if (groups) groupValues[i] = groups(p.pieces[i].text);
      // One group without a value forces the expression route, where its braces and name are
      // matched as text.
      if (!groupValues[i]) isLiteral = false;
    }
    if (isLiteral) {
      std::string literal;
      for (size_t i = 0; i < p.pieces.size(); ++i)
        literal += p.pieces[i].kind == Piece::Kind::Literal ? p.pieces[i].text : *groupValues[i];
      return text == literal;
    }
    std::string expression;
    for (size_t i = 0; i < p.pieces.size(); ++i) {
      const Piece& piece = p.pieces[i];
      switch (piece.kind) {
        case Piece::Kind::Literal:
          expression += piece.text;
          break;
        case Piece::Kind::Group:
          expression += groupValues[i] ? quoteForPcre2(*groupValues[i]) : "\\{" + quoteForPcre2(piece.text) + "\\}";
          break;
        case Piece::Kind::Param:
          expression += p.paramExpressions[i];
          break;
      }
    }
    compiled = compile(expression);
  }
  if (compiled == nullptr || compiled->code == nullptr) return false;
  // With PCRE2_NOTEMPTY, "[*]" finds nothing in "--", where \w* could match only the empty string.
  const int rc = pcre2_match(compiled->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                             PCRE2_NOTEMPTY, compiled->matchData, nullptr);
  if (rc < 0) return false;
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(compiled->matchData);
  const uint32_t pairs = pcre2_get_ovector_count(compiled->matchData);
  for (size_t i = 0; i < p.paramNames.size(); ++i) {
    const size_t group = i + 1;
    // On a match rc is the highest group set plus one. For "[+]Controller" and "ShopController" rc
    // is 2 and group 1 spans offsets 0 to 4, so "Shop" is added under "+".
    if (group >= pairs || static_cast<int>(group) >= rc) break;
    const PCRE2_SIZE start = offsets[2 * group], end = offsets[2 * group + 1];
    if (start == PCRE2_UNSET) break;
    valueList.add(p.paramNames[i], std::string(text.substr(start, end - start)));
  }
  return true;
}

}  // namespace qm::structure
