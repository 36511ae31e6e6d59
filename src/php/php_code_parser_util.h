#pragma once

// Internal to the parser: small token tests used by every part of it.

#include <cstddef>

#include "php/code_structure.h"
#include "php/token.h"

namespace qm::php {

// Texts that the parser copies from a statement's surroundings (a ternary's code, a static
// call's line) are cut at this many characters, so a pathological line cannot make them
// grow with the square of its length. Stored rows use far fewer characters.
inline constexpr size_t kMaxRecordedText = 1024;

// A "char" token that is exactly this punctuation character.
inline bool isChar(const Token* token, char c) {
  return token->type == TokenType::Char && token->content.size() == 1 && token->content[0] == c;
}

inline bool isComment(const Token* token) {
  return token->type == TokenType::Cmt || token->type == TokenType::Doc;
}

inline CSComment makeComment(const Token& token) {
  CSComment comment(std::string(), token.lineNr, token.charNr);
  comment.value = token.content;
  return comment;
}

template <typename Element>
void setLast(Element& element, const Token* token) {
  element.lastLineNr = token->lineNr;
  element.lastCharNr = token->charNr;
}

}  // namespace qm::php
