#include "php/token.h"

#include <array>

#include "support/text.h"

namespace qm::php {

namespace {

constexpr std::array<std::string_view, 26> kTypeNames = {
    "char",    "word",   "keyword",  "var",      "number",         "sqstr",     "dqstr",
    "heredoc", "nowdoc", "cmt",      "doc",      "open_tag",       "short_open_tag",
    "close_tag", "lop",  "cop",      "aop",      "inc",            "dec",       "exp",
    "ternary", "operator", "q_arrow", "arrow",   "double",         "doc_start",
};

static_assert(kTypeNames.size() == static_cast<size_t>(TokenType::DocStart) + 1);

}  // namespace

std::string_view tokenTypeName(TokenType type) { return kTypeNames[static_cast<size_t>(type)]; }

std::optional<TokenType> tokenTypeFromName(std::string_view name) {
  for (size_t i = 0; i < kTypeNames.size(); ++i)
    if (kTypeNames[i] == name) return static_cast<TokenType>(i);
  return std::nullopt;
}

bool Token::contentIs(std::string_view lowerContent) const {
  if (lowerContent.empty()) return true;
  if (lowerContent.size() != content.size()) return false;
  for (size_t i = 0; i < content.size(); ++i)
    if (text::asciiLower(content[i]) != lowerContent[i]) return false;
  return true;
}

bool Token::isWord(std::string_view lowerContent) const {
  return (type == TokenType::Word || type == TokenType::Keyword) && contentIs(lowerContent);
}

bool Token::isWord(std::initializer_list<std::string_view> lowerContents) const {
  for (std::string_view c : lowerContents)
    if (isWord(c)) return true;
  return false;
}

bool Token::isKeyWord(std::string_view lowerContent) const {
  return type == TokenType::Keyword && contentIs(lowerContent);
}

bool Token::isKeyWord(std::initializer_list<std::string_view> lowerContents) const {
  for (std::string_view c : lowerContents)
    if (isKeyWord(c)) return true;
  return false;
}

bool Token::isChar(std::string_view lowerContent) const {
  return (type == TokenType::Char || type == TokenType::Cop) && contentIs(lowerContent);
}

bool Token::isChar(std::initializer_list<std::string_view> lowerContents) const {
  for (std::string_view c : lowerContents)
    if (isChar(c)) return true;
  return false;
}

bool Token::isAlfaChar() const {
  if (type != TokenType::Char || content.empty()) return false;
  char c = text::asciiLower(content[0]);
  return c >= 'a' && c <= 'z';
}

bool Token::isLogicalOperator() const {
  return type == TokenType::Lop || isKeyWord("and") || isKeyWord("or");
}

std::string Token::getContent() const {
  if (type == TokenType::DqStr) return '"' + content + '"';
  if (type == TokenType::SqStr) return '\'' + content + '\'';
  return content;
}

Token Token::getClone() const { return Token(lineNr, charNr, type, content); }

}  // namespace qm::php
