#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "php/token.h"

namespace qm::php {

namespace detail {

// Storage for the tokens of a list. Large blocks are aligned and marked for huge pages, so
// that filling the tokens of a big file costs few page faults.
void* allocateTokenStorage(size_t bytes);
void freeTokenStorage(void* p, size_t bytes) noexcept;

}  // namespace detail

// The ordered tokens of one source text and a cursor (the index of the current token).
// The list owns its tokens and their texts, which borrow from a storage of the list's own.
// Tokens stay where they are while the list lives, except for tokens that a merge removed:
// those must not be used afterwards. A list filled within its reserved room (as the
// tokenizer fills it) keeps its tokens side by side; the first merge, or a token beyond that
// room, adds an index of the tokens' places. clear() keeps the room of tokens and texts,
// so a list reused for one file after another asks the system for memory only when a file
// needs more than any before it.
//
// The merge operations work on the current token: they append the contents of the tokens
// that directly follow it (whitespace included) and then remove those tokens. A walk that
// reaches the end of the list without its terminator merges everything that remains.
class TokenList {
 public:
  TokenList();
  ~TokenList();
  TokenList(const TokenList&) = delete;
  TokenList& operator=(const TokenList&) = delete;
  TokenList(TokenList&&) noexcept;
  TokenList& operator=(TokenList&&) noexcept;

  // Appends the token; the cursor and the token's index become the new last index.
  Token& add(Token token);
  // add() without building the token first; the content is copied into the list's storage.
  Token& emplace(int32_t lineNr, int32_t charNr, TokenType type, std::string_view content) {
    return emplaceKept(lineNr, charNr, type, keepText(content));
  }
  // emplace() for a content that keepText() returned from this list: it is not copied again.
  Token& emplaceKept(int32_t lineNr, int32_t charNr, TokenType type, std::string_view keptContent) {
    if (indexed_ || count_ == room_) return addIndexed(lineNr, charNr, type, keptContent);
    index_ = static_cast<int32_t>(count_);
    return placeKept(lineNr, charNr, type, keptContent);
  }
  // emplaceKept() of one "char"-like token per character of `keptChars`, the first at
  // column charNr.
  void emplaceKeptChars(int32_t lineNr, int32_t charNr, TokenType type, std::string_view keptChars) {
    if (indexed_ || room_ - count_ < keptChars.size()) {
      for (size_t i = 0; i < keptChars.size(); ++i)
        addIndexed(lineNr, charNr + static_cast<int32_t>(i), type, keptChars.substr(i, 1));
      return;
    }
    for (size_t i = 0; i < keptChars.size(); ++i)
      placeKept(lineNr, charNr + static_cast<int32_t>(i), type, keptChars.substr(i, 1));
    if (!keptChars.empty()) index_ = static_cast<int32_t>(count_ - 1);
  }
  // For a producer that adds many tokens in a row: room for n more tokens side by side,
  // where it constructs them itself (the first with index count(), each with a text that
  // keepText() returned or that outlives the list); nullptr where the list cannot give that
  // room, and then emplace() serves. endFill(k) counts in the first k of them; nothing but
  // keepText() may be used on the list in between.
  Token* beginFill(size_t n);
  void endFill(size_t k);
  // A copy of `s` in the list's storage, valid while the list lives (moves included) and
  // until clear().
  std::string_view keepText(std::string_view s);
  // Room for n more tokens without reallocation.
  void reserve(size_t n);
  // Removes every token; the cursor returns to 0. The room stays for the next tokens.
  void clear();
  // The number of tokens that fit side by side without growing.
  size_t room() const { return room_; }

  // Cursor to 0; returns current() (whitespace is not skipped).
  Token* first();
  // The token at the cursor, nullptr when the list is empty.
  Token* current() const;
  // Moves forward past every "char" whose content is blank; nullptr at the end, where the
  // cursor stays on the last token.
  Token* next();
  // The token directly after the cursor exists and its content equals `content` exactly.
  bool hasNext(std::string_view content) const;
  // From the cursor (inclusive) on, the first token at index > 0 whose content is `content`
  // and whose predecessor's content is `previousContent`; the cursor does not move.
  Token* find(std::string_view previousContent, std::string_view content) const;
  // Neighbours by index; nullptr outside the list or for a null token.
  Token* getPrev(const Token* token) const;
  Token* getNext(const Token* token) const;
  // Walking back from the token before `token`, the first whose content is not one space.
  Token* getPrevNotSpace(const Token* token) const;
  Token* getLast() const;
  // The caller guarantees 0 <= index < count().
  Token* getByIndex(int32_t index) const { return at(static_cast<size_t>(index)); }
  // The contents of all tokens on this line, concatenated in order.
  std::string getLine(int32_t lineNr) const;
  int32_t count() const { return static_cast<int32_t>(size()); }
  int32_t getIndex() const { return index_; }

  void mergeLine();
  void mergeDoc();
  void mergeQuotedString(bool isDouble);
  void mergeWord(std::string_view enabledChars);
  void mergeHereDoc();
  // Current token "#" directly followed by "[": the attribute up to its matching "]", over
  // lines, with the brackets inside counted and strings and comments inside passed over.
  void mergeAttribute();
  // Frees the tokens between the cursor and index n (exclusive) and renumbers the rest;
  // n = 0 does nothing.
  void packItems(int32_t n);

  // One line per token: line, column and type padded to 8 characters, then the content;
  // every line ends with CR LF.
  std::string getAsString() const;
  // Replaces the list with the tokens of such a text (fields trimmed). Throws
  // std::invalid_argument for a line whose numbers or type cannot be read.
  void loadFromString(std::string_view s);

 private:
  Token* at(size_t i) const { return indexed_ ? places_[i] : slots_ + i; }
  size_t size() const { return indexed_ ? places_.size() : count_; }
  // Puts a token into the next slot. While some text owns its characters, clear() leaves
  // the old tokens in their slots, and each is destroyed only when its slot is used again:
  // clearing a big list costs nothing, and the slot is in the cache for the new token anyway.
  Token& placeKept(int32_t lineNr, int32_t charNr, TokenType type, std::string_view keptContent) {
    Token* slot = slots_ + count_;
    if (count_ < constructed_)
      slot->~Token();
    else
      constructed_ = count_ + 1;
    ++count_;
    return *new (slot) Token(static_cast<int32_t>(count_ - 1), lineNr, charNr, type, TokenText::borrowed(keptContent));
  }
  void freeSlots() noexcept;
  void forgetBorrowingTokens() noexcept;
  // Switches to the index of places, from then on kept for every change.
  void addIndex();
  Token& addIndexed(int32_t lineNr, int32_t charNr, TokenType type, std::string_view keptContent);
  void appendWithLineBreaks(Token& target, const Token& piece, int32_t& previousLine) const;
  bool isEscapedQuote(size_t quoteIndex) const;

  // The tokens side by side: count_ in use, constructed_ (>= count_) holding an object,
  // room_ allocated.
  Token* slots_ = nullptr;
  size_t count_ = 0;
  size_t constructed_ = 0;
  size_t room_ = 0;
  // Once indexed_: the tokens in order, in slots_ or, when added later, in more_.
  bool indexed_ = false;
  std::vector<Token*> places_;
  std::deque<Token> more_;
  int32_t index_ = 0;
  // Text storage in blocks that never move, so borrowed texts stay valid: a chain of blocks
  // that small texts fill one after the other, and blocks of their own for large texts.
  // clear() starts both over on the blocks it keeps.
  struct TextBlock {
    std::unique_ptr<char[]> data;
    size_t size = 0;
  };
  std::vector<TextBlock> chain_;
  size_t chainUsed_ = 0;
  std::vector<TextBlock> large_;
  size_t largeUsed_ = 0;
  char* free_ = nullptr;
  size_t freeSize_ = 0;
};

}  // namespace qm::php
