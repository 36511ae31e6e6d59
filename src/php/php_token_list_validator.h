#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "php/php_code_parser_util.h"
#include "php/token_list.h"

namespace qm::php {

// The validator's checks fed one token at a time, so that a caller walking the list anyway
// needs no second pass: add() the tokens the cursor would visit, in order, then message().
class TokenListCheck {
 public:
  void add(const Token* token);
  // add() on what is known of the token already: its kind, its character for a
  // one-character "char" ('\0' otherwise), and whether it is the word "function" or "use".
  void add(TokenType type, char ch, bool isFunctionWord, bool isUseWord);
  // Once true, further tokens change nothing.
  bool hasFailed() const { return closeTagFollowed_; }
  // Empty for an acceptable list, else the one message that rejects it.
  std::string message() const;

 private:
  int64_t openBraces_ = 0;
  int64_t closeBraces_ = 0;
  int64_t openParentheses_ = 0;
  int64_t closeParentheses_ = 0;
  bool closeTagSeen_ = false;
  bool closeTagFollowed_ = false;
  // A parenthesis opened in a function's signature must close before any brace; the balance
  // deliberately carries over from one function to the next.
  int64_t signatureBalance_ = 0;
  bool inSignature_ = false;
  bool parenthesisPassed_ = false;
  bool braceInSignature_ = false;
  // What the token before says of a "function" after it: "use function" imports a function,
  // and after "->", "?->" or "::" the word is a member's name; neither declares one.
  bool previousStopsDeclaration_ = false;
};

// Inline: called for every token of a file in the driver's one walk over its list.
inline void TokenListCheck::add(const Token* token) {
  const bool oneChar = token->type == TokenType::Char && token->content.size() == 1;
  add(token->type, oneChar ? token->content[0] : '\0', isWordNamed(token, "function"),
      isWordNamed(token, "use"));
}

inline void TokenListCheck::add(TokenType type, char ch, bool isFunctionWord, bool isUseWord) {
  if (closeTagFollowed_) return;
  if (closeTagSeen_) {
    closeTagFollowed_ = true;
    return;
  }
  if (type == TokenType::CloseTag) closeTagSeen_ = true;
  const bool open = ch == '(';
  const bool close = ch == ')';
  const bool openBrace = ch == '{';
  const bool closeBrace = ch == '}';
  openParentheses_ += open;
  closeParentheses_ += close;
  openBraces_ += openBrace;
  closeBraces_ += closeBrace;
  if (braceInSignature_) return;
  const bool stopsDeclaration = previousStopsDeclaration_;
  previousStopsDeclaration_ = (type == TokenType::Keyword && isUseWord) || type == TokenType::Arrow ||
                              type == TokenType::QArrow || type == TokenType::Double;
  if (!inSignature_) {
    if (isFunctionWord && !stopsDeclaration) {
      inSignature_ = true;
      parenthesisPassed_ = false;
    }
    return;
  }
  if (open) {
    ++signatureBalance_;
    parenthesisPassed_ = true;
  }
  if (close) --signatureBalance_;
  if (signatureBalance_ > 0 && (openBrace || closeBrace)) braceInSignature_ = true;
  // The body's "{" ends the signature, or the ";" of a function without a body.
  if (parenthesisPassed_ && (openBrace || ch == ';')) inSignature_ = false;
}

// Checks a whole file's token list before parsing: one PHP block closed at most at the very
// end, balanced braces and parentheses, and no brace inside a function's parameter list.
class PHPTokenListValidator {
 public:
  // Empty for an acceptable list, else the one message that rejects it.
  std::string execute(TokenList& tokenList) const;
  // The same on the tokens the cursor would visit: the list's first token, then every token
  // that is not whitespace.
  std::string execute(std::span<Token* const> visited) const;
};

}  // namespace qm::php
