#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace qm::php {

// The kinds of token the tokenizer produces. tokenTypeName() gives the name each kind is
// known by in dumps and stored data ("char", "word", ...).
enum class TokenType : uint8_t {
  Char,          // "char": a single character not taken into another token, whitespace included
  Word,          // "word": a letter or underscore, then letters, digits and underscores
  Keyword,       // "keyword": a word that is a PHP keyword
  Var,           // "var": "$" with the following name, or a lone "$"
  Number,        // "number": digits and dots, optionally with a leading "-"
  SqStr,         // "sqstr": single-quoted string, content without the quotes
  DqStr,         // "dqstr": double-quoted string, content without the quotes
  HereDoc,       // "heredoc": heredoc body
  NowDoc,        // "nowdoc": heredoc whose identifier is quoted
  Cmt,           // "cmt": line or block comment
  Doc,           // "doc": block comment opened by "/**"
  OpenTag,       // "open_tag": "<?php"
  ShortOpenTag,  // "short_open_tag": "<?"
  CloseTag,      // "close_tag": "?>"
  Lop,           // "lop": "&&", "||"
  Cop,           // "cop": comparison
  Aop,           // "aop": assignment operator such as "+="
  Inc,           // "inc": "++"
  Dec,           // "dec": "--"
  Exp,           // "exp": "**"
  Ternary,       // "ternary": "?:"
  Operator,      // "operator": "??"
  QArrow,        // "q_arrow": "?->"
  Arrow,         // "arrow": "->"
  Double,        // "double": "::"
  DocStart,      // "doc_start": "<<<" between the first two tokenizer passes only
};

std::string_view tokenTypeName(TokenType type);
// The kind with the given name; nothing for a name that is not one of tokenTypeName's.
std::optional<TokenType> tokenTypeFromName(std::string_view name);

// One lexical unit of PHP source: kind, text, and the 1-based line and column where it begins.
// Columns count bytes within the line (sources are Windows-1252, one byte per character).
// Text predicates compare the content folded to ASCII lower case with the argument, so callers
// pass lower-case words; an empty argument matches any content.
class Token {
 public:
  Token() = default;
  Token(int32_t lineNr, int32_t charNr, TokenType type, std::string content)
      : type(type), content(std::move(content)), lineNr(lineNr), charNr(charNr) {}

  int32_t index = 0;  // position in the owning list, kept up to date by the list
  TokenType type = TokenType::Char;
  std::string content;  // strings without their quotes; multi-line texts joined with CR LF
  int32_t lineNr = 0;
  int32_t charNr = 0;

  std::string_view typeName() const { return tokenTypeName(type); }

  // "word" or "keyword" with this content.
  bool isWord(std::string_view lowerContent = {}) const;
  bool isWord(std::initializer_list<std::string_view> lowerContents) const;
  // isWord() and of kind "keyword".
  bool isKeyWord(std::string_view lowerContent = {}) const;
  bool isKeyWord(std::initializer_list<std::string_view> lowerContents) const;
  // "char" or "cop" with this content.
  bool isChar(std::string_view lowerContent = {}) const;
  bool isChar(std::initializer_list<std::string_view> lowerContents) const;
  bool isString() const { return type == TokenType::DqStr || type == TokenType::SqStr; }
  bool isNumber() const { return type == TokenType::Number; }
  bool isOpenTag() const { return type == TokenType::OpenTag || type == TokenType::ShortOpenTag; }
  // A "char" whose first character is an ASCII letter.
  bool isAlfaChar() const;
  // "lop", or the keywords "and" and "or".
  bool isLogicalOperator() const;

  // The content with its quotes put back for strings, else the content unchanged.
  std::string getContent() const;
  // A copy with the same position, kind and content; its index is 0.
  Token getClone() const;

 private:
  bool contentIs(std::string_view lowerContent) const;
};

}  // namespace qm::php
