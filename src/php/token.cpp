/*
 * Supplies the names of the token kinds, the character storage behind a token's text, and the
 * case-insensitive tests on tokens. A TokenText either borrows its characters (capacity 0) or owns
 * a buffer; assign() and append() make it an owner once it has to hold text of its own, and do not
 * write through a borrowed pointer. Owned buffers are counted in ownedCount_, which anyOwned()
 * reads. The word and char tests check the kind first and then compare text in contentIs().
 */
#include "php/token.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "support/text.h"

namespace qm::php {

namespace {

// Indexed by the numeric value of TokenType, so the order has to be that of the enum: entry 4,
// "number", is TokenType::Number. The assertion below catches a missing or extra name, but not two
// names swapped.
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

std::atomic<int64_t> TokenText::ownedCount_{0};

// Runs only for a nonzero capacity_ and leaves the fields for release() to reset. The release
// order pairs with the acquire load in anyOwned(), so a thread that reads the lowered count also
// sees the deletion as done.
void TokenText::freeOwned() {
  delete[] data_;
  ownedCount_.fetch_sub(1, std::memory_order_release);
}

void TokenText::assign(std::string_view s) {
  if (s.empty()) {
    release();
    return;
  }
  // Reuses the buffer only when s starts outside it, since memcpy must not get overlapping ranges.
  // A borrowed text has capacity 0 and so never passes this test.
  if (capacity_ >= s.size() && (s.data() < data_ || s.data() >= data_ + capacity_)) {
    std::memcpy(const_cast<char*>(data_), s.data(), s.size());
    size_ = static_cast<uint32_t>(s.size());
    return;
  }
  // s may point into this text's own buffer, so the new copy is complete before the move
  // assignment frees the old one.
  TokenText fresh;
  fresh.append(s);
  *this = std::move(fresh);
}

void TokenText::append(std::string_view s) {
  if (s.empty()) return;
  const size_t needed = size_ + s.size();
  if (needed > std::numeric_limits<uint32_t>::max()) throw std::length_error("token text too long");
  if (capacity_ >= needed) {
    std::memmove(const_cast<char*>(data_) + size_, s.data(), s.size());
    size_ = static_cast<uint32_t>(needed);
    return;
  }
  // Growth by doubling keeps repeated appends linear.
  size_t capacity = std::max<size_t>({needed, size_t{2} * capacity_, 16});
  // A borrowed text of 10 characters that gains 1 gets max(11, 0, 16) = 16 bytes; reaching 17 then
  // allocates 32. The cap keeps the doubled value within the 32-bit field.
  capacity = std::min<size_t>(capacity, std::numeric_limits<uint32_t>::max());
  char* buffer = new char[capacity];
  if (size_) std::memcpy(buffer, data_, size_);
  std::memcpy(buffer + size_, s.data(), s.size());
  // The old buffer goes only after both copies, so s may be part of it. A text that already owned
  // a buffer is already counted.
  if (capacity_)
    delete[] data_;
  else
    ownedCount_.fetch_add(1, std::memory_order_relaxed);
  data_ = buffer;
  size_ = static_cast<uint32_t>(needed);
  capacity_ = static_cast<uint32_t>(capacity);
}

namespace {

std::string joined(std::string_view a, std::string_view b) {
  std::string out;
  out.reserve(a.size() + b.size());
  out.append(a);
  out.append(b);
  return out;
}

}  // namespace

std::string operator+(const TokenText& a, const TokenText& b) { return joined(a, b); }
std::string operator+(const TokenText& a, std::string_view b) { return joined(a, b); }
std::string operator+(std::string_view a, const TokenText& b) { return joined(a, b); }
std::string operator+(const TokenText& a, const std::string& b) { return joined(a, b); }
std::string operator+(const std::string& a, const TokenText& b) { return joined(a, b); }
std::string operator+(const TokenText& a, const char* b) { return joined(a, b); }
std::string operator+(const char* a, const TokenText& b) { return joined(a, b); }
std::string operator+(const TokenText& a, char b) { return joined(a, std::string_view(&b, 1)); }
std::string operator+(char a, const TokenText& b) { return joined(std::string_view(&a, 1), b); }

std::ostream& operator<<(std::ostream& out, const TokenText& text) { return out << text.view(); }

// Only content is folded, so an argument with an upper-case letter never matches: "And" fails
// against the content "and".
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

// An empty list matches nothing, though an empty string inside the list matches any word.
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
  return content.str();
}

Token Token::getClone() const { return Token(lineNr, charNr, type, content); }

}  // namespace qm::php
