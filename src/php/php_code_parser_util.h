#pragma once

// Internal to the parser: small token tests used by every part of it.

#include <cstddef>
#include <string_view>

#include "php/code_structure.h"
#include "php/token.h"

namespace qm::php {

// Texts that the parser copies from a statement's surroundings (a ternary's code, a static
// call's line) are kept whole up to this many characters; longer ones only while the block's
// allowance for long texts lasts, then cut after this many, so a pathological line cannot
// make them grow with the square of its length. Stored rows use their first 254 characters.
inline constexpr size_t kMaxRecordedText = 1024;

// A "char" token that is exactly this punctuation character.
inline bool isChar(const Token* token, char c) {
  return token->type == TokenType::Char && token->content.size() == 1 && token->content[0] == c;
}

// A whitespace token, as the list's cursor skips them.
inline bool isBlankToken(const Token* token) {
  if (token->type != TokenType::Char) return false;
  // Nearly every blank token is one character.
  if (token->content.size() == 1) return static_cast<unsigned char>(token->content[0]) <= 0x20;
  for (char c : token->content) {
    if (static_cast<unsigned char>(c) > 0x20) return false;
  }
  return true;
}

// token->isWord(lowerWord) for a non-empty word, with the common mismatches rejected inline.
inline bool isWordNamed(const Token* token, std::string_view lowerWord) {
  return (token->type == TokenType::Word || token->type == TokenType::Keyword) &&
         token->content.size() == lowerWord.size() && token->isWord(lowerWord);
}

// token->isKeyWord(lowerWord) likewise.
inline bool isKeyWordNamed(const Token* token, std::string_view lowerWord) {
  return token->type == TokenType::Keyword && token->content.size() == lowerWord.size() &&
         token->isKeyWord(lowerWord);
}

inline bool isComment(const Token* token) {
  return token->type == TokenType::Cmt || token->type == TokenType::Doc;
}

// The token's content folded to ASCII lower case in `buffer`; empty when it does not fit,
// which no word that the parser looks for does.
template <size_t N>
std::string_view lowerWord(const Token& token, char (&buffer)[N]) {
  if (token.content.size() >= N) return {};
  for (size_t i = 0; i < token.content.size(); ++i) {
    const char c = token.content[i];
    buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return {buffer, token.content.size()};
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
