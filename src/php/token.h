#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <compare>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// The text of a token. A token inside a TokenList borrows its text from the list's storage
// (no allocation per token); any other text, and every copy, owns its characters. It reads
// like a std::string (size, indexing, comparison, concatenation) and converts to std::string
// and std::string_view.
class TokenText {
 public:
  TokenText() = default;
  TokenText(std::string_view s) { assign(s); }
  TokenText(const std::string& s) { assign(s); }
  TokenText(const char* s) { assign(std::string_view(s)); }
  TokenText(const TokenText& other) { assign(other.view()); }
  TokenText(TokenText&& other) noexcept
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  ~TokenText() { release(); }

  TokenText& operator=(const TokenText& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  TokenText& operator=(TokenText&& other) noexcept {
    if (this == &other) return *this;
    release();
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
    return *this;
  }
  TokenText& operator=(std::string_view s) { assign(s); return *this; }
  TokenText& operator=(const std::string& s) { assign(s); return *this; }
  TokenText& operator=(const char* s) { assign(std::string_view(s)); return *this; }

  // A text that refers to `s` without copying it; `s` must outlive it and be shorter than
  // 4 GiB.
  static TokenText borrowed(std::string_view s) {
    TokenText t;
    t.data_ = s.data();
    t.size_ = static_cast<uint32_t>(s.size());
    return t;
  }

  // Whether any text anywhere owns its characters at this moment. When none does, tokens can
  // be dropped without running their destructors.
  static bool anyOwned() { return ownedCount_.load(std::memory_order_acquire) != 0; }

  TokenText& operator+=(std::string_view s) { append(s); return *this; }
  TokenText& operator+=(const TokenText& s) { append(s.view()); return *this; }
  TokenText& operator+=(const std::string& s) { append(s); return *this; }
  TokenText& operator+=(const char* s) { append(std::string_view(s)); return *this; }
  TokenText& operator+=(char c) { append(std::string_view(&c, 1)); return *this; }

  std::string_view view() const { return {data_, size_}; }
  std::string str() const { return std::string(data_, size_); }
  operator std::string_view() const { return view(); }
  operator std::string() const { return str(); }

  const char* data() const { return data_; }
  size_t size() const { return size_; }
  size_t length() const { return size_; }
  bool empty() const { return size_ == 0; }
  char operator[](size_t i) const { return data_[i]; }
  char front() const { return data_[0]; }
  char back() const { return data_[size_ - 1]; }
  const char* begin() const { return data_; }
  const char* end() const { return data_ + size_; }
  size_t find(std::string_view s, size_t pos = 0) const { return view().find(s, pos); }
  size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }
  size_t rfind(std::string_view s, size_t pos = std::string_view::npos) const { return view().rfind(s, pos); }
  size_t rfind(char c, size_t pos = std::string_view::npos) const { return view().rfind(c, pos); }
  std::string substr(size_t pos = 0, size_t n = std::string_view::npos) const {
    return std::string(view().substr(pos, n));
  }
  bool starts_with(std::string_view s) const { return view().starts_with(s); }
  bool starts_with(char c) const { return view().starts_with(c); }
  bool ends_with(std::string_view s) const { return view().ends_with(s); }
  bool ends_with(char c) const { return view().ends_with(c); }
  int compare(std::string_view s) const { return view().compare(s); }
  void clear() { release(); }

  friend bool operator==(const TokenText& a, const TokenText& b) { return a.view() == b.view(); }
  friend bool operator==(const TokenText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const TokenText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const TokenText& a, const char* b) { return a.view() == b; }
  friend auto operator<=>(const TokenText& a, const TokenText& b) { return a.view() <=> b.view(); }
  friend auto operator<=>(const TokenText& a, std::string_view b) { return a.view() <=> b; }

 private:
  void assign(std::string_view s);
  void append(std::string_view s);
  void release() {
    if (capacity_) freeOwned();
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
  }
  void freeOwned();

  static std::atomic<int64_t> ownedCount_;

  const char* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;  // 0 while the characters are borrowed
};

std::string operator+(const TokenText& a, const TokenText& b);
std::string operator+(const TokenText& a, std::string_view b);
std::string operator+(std::string_view a, const TokenText& b);
std::string operator+(const TokenText& a, const std::string& b);
std::string operator+(const std::string& a, const TokenText& b);
std::string operator+(const TokenText& a, const char* b);
std::string operator+(const char* a, const TokenText& b);
std::string operator+(const TokenText& a, char b);
std::string operator+(char a, const TokenText& b);
std::ostream& operator<<(std::ostream& out, const TokenText& text);

// One lexical unit of PHP source: kind, text, and the 1-based line and column where it begins.
// Columns count bytes within the line (sources are Windows-1252, one byte per character).
// Text predicates compare the content folded to ASCII lower case with the argument, so callers
// pass lower-case words; an empty argument matches any content.
class Token {
 public:
  Token() = default;
  Token(int32_t lineNr, int32_t charNr, TokenType type, std::string_view content)
      : type(type), content(content), lineNr(lineNr), charNr(charNr) {}

  // A token at `index` of a list, with a text the list provides.
  Token(int32_t index, int32_t lineNr, int32_t charNr, TokenType type, TokenText&& content)
      : index(index), type(type), content(std::move(content)), lineNr(lineNr), charNr(charNr) {}

  int32_t index = 0;  // position in the owning list, kept up to date by the list
  TokenType type = TokenType::Char;
  TokenText content;  // strings without their quotes; multi-line texts joined with CR LF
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
  // A copy with the same position, kind and content (owned); its index is 0.
  Token getClone() const;

 private:
  bool contentIs(std::string_view lowerContent) const;
};

}  // namespace qm::php
