/*
 * Holds tokens in order, with a cursor (index_) that lookups and merges start from, and keeps the
 * texts they borrow. Tokens first lie side by side in slots_, filled between beginFill() and
 * endFill(); add() or a removal makes addIndex() build places_, an array of pointers, and further
 * tokens go to more_. The merge methods append following tokens to the current one, then drop them
 * with packItems(). clear() keeps the memory for the next fill, so texts from keepText() last only
 * until then.
 */
#include "php/token_list.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "support/text.h"

namespace qm::php {

namespace {

constexpr size_t kFirstBlockSize = size_t{1} << 10;
constexpr size_t kMaxBlockSize = size_t{1} << 20;

bool isBlankCharToken(const Token& t) { return t.type == TokenType::Char && text::isBlank(t.content); }

bool isHereDocTerminator(std::string_view s) { return s == ";" || s == "," || s == ")" || s == "."; }

void appendPadded(std::string& out, std::string_view value) {
  out += value;
  if (value.size() < 8) out.append(8 - value.size(), ' ');
}

int32_t parseField(std::string_view field, size_t lineNo) {
  int32_t value = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size() || field.empty())
    throw std::invalid_argument("token list text: line " + std::to_string(lineNo) +
                                " has no number where one is expected");
  return value;
}

std::string_view field(std::string_view line, size_t from, size_t length) {
  if (from >= line.size()) return {};
  return text::trim(line.substr(from, length));
}

}  // namespace

namespace detail {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// From this size on, whole huge pages are worth asking for.
constexpr size_t kHugeStorage = 4 * kHugePage;

}  // namespace

// Returns raw memory with no tokens in it. From 8 MiB on (4 times 2 MiB) the block is aligned to 2
// MiB, which also gives madvise() the page-aligned address it requires.
void* allocateTokenStorage(size_t bytes) {
  if (bytes < kHugeStorage) return ::operator new(bytes);
  void* p = ::operator new(bytes, std::align_val_t{kHugePage});
  // Only advice: where huge pages are not available the storage works as it is.
  madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}

// bytes has to equal the size given to allocateTokenStorage(), because it decides which form of
// delete matches.
void freeTokenStorage(void* p, size_t bytes) noexcept {
  if (bytes < kHugeStorage) {
    ::operator delete(p);
    return;
  }
  ::operator delete(p, std::align_val_t{kHugePage});
}

}  // namespace detail

TokenList::TokenList() = default;

TokenList::~TokenList() { freeSlots(); }

TokenList::TokenList(TokenList&& other) noexcept { *this = std::move(other); }

// The blocks themselves change hands, so borrowed texts and pointers into slots_ stay valid, and
// other is left as an empty list.
TokenList& TokenList::operator=(TokenList&& other) noexcept {
  if (this == &other) return *this;
  freeSlots();
  slots_ = std::exchange(other.slots_, nullptr);
  count_ = std::exchange(other.count_, 0);
  constructed_ = std::exchange(other.constructed_, 0);
  room_ = std::exchange(other.room_, 0);
  indexed_ = std::exchange(other.indexed_, false);
  places_ = std::move(other.places_);
  more_ = std::move(other.more_);
  index_ = std::exchange(other.index_, 0);
  chain_ = std::move(other.chain_);
  chainUsed_ = std::exchange(other.chainUsed_, 0);
  large_ = std::move(other.large_);
  largeUsed_ = std::exchange(other.largeUsed_, 0);
  free_ = std::exchange(other.free_, nullptr);
  freeSize_ = std::exchange(other.freeSize_, 0);
  other.places_.clear();
  other.more_.clear();
  other.chain_.clear();
  other.large_.clear();
  return *this;
}

void TokenList::freeSlots() noexcept {
  if (!slots_) return;
  forgetBorrowingTokens();
  // Runs to constructed_, not count_: after clear() count_ is 0 while tokens that own text can
  // still sit in the slots.
  for (size_t i = 0; i < constructed_; ++i) slots_[i].~Token();
  detail::freeTokenStorage(slots_, room_ * sizeof(Token));
  slots_ = nullptr;
  count_ = constructed_ = room_ = 0;
}

std::string_view TokenList::keepText(std::string_view s) {
  if (s.empty()) return {};
  if (s.size() > freeSize_) {
    // New blocks double: 1 KiB for the first, 2 KiB for the second, up to 1 MiB from the eleventh
    // on. A block left from before clear() is reused at its own size.
    const size_t nextSize =
        chainUsed_ < chain_.size() ? chain_[chainUsed_].size
                                   : std::min(kFirstBlockSize << std::min<size_t>(chain_.size(), 20), kMaxBlockSize);
    // A large text (a whole source) gets a block of its own and leaves the open block open.
    if (s.size() > nextSize / 4) {
      // With a next block of 1 KiB, 300 characters come here (over 256) and 200 open that block.
      // The swap below keeps the blocks in use in front of largeUsed_.
      size_t pick = largeUsed_;
      while (pick < large_.size() && large_[pick].size < s.size()) ++pick;
      if (pick == large_.size()) large_.push_back({std::unique_ptr<char[]>(new char[s.size()]), s.size()});
      std::swap(large_[largeUsed_], large_[pick]);
      char* block = large_[largeUsed_++].data.get();
      std::memcpy(block, s.data(), s.size());
      return {block, s.size()};
    }
    if (chainUsed_ == chain_.size()) chain_.push_back({std::unique_ptr<char[]>(new char[nextSize]), nextSize});
    free_ = chain_[chainUsed_].data.get();
    freeSize_ = chain_[chainUsed_].size;
    ++chainUsed_;
  }
  std::memcpy(free_, s.data(), s.size());
  std::string_view kept(free_, s.size());
  free_ += s.size();
  freeSize_ -= s.size();
  return kept;
}

void TokenList::reserve(size_t n) {
  // Growing the side-by-side storage would move tokens that exist already.
  if (indexed_ || count_ != 0) {
    addIndex();
    places_.reserve(places_.size() + n);
    return;
  }
  if (n <= room_) return;
  freeSlots();
  slots_ = static_cast<Token*>(detail::allocateTokenStorage(n * sizeof(Token)));
  room_ = n;
}

// Null means that the list is indexed or has fewer than n free slots. Otherwise the producer
// constructs tokens in place from the returned slot on and reports their number to endFill();
// until then constructed_ leaves them out.
Token* TokenList::beginFill(size_t n) {
  if (indexed_ || room_ - count_ < n) return nullptr;
  // From count_ on the slots become plain memory for the producer.
  for (size_t i = count_; i < constructed_; ++i) slots_[i].~Token();
  constructed_ = count_;
  return slots_ + count_;
}

// The k tokens must already be constructed and carry their index, since nothing here numbers them.
// With k = 0 the cursor stays, which avoids count_ - 1 on an empty list.
void TokenList::endFill(size_t k) {
  count_ += k;
  constructed_ = count_;
  if (k) index_ = static_cast<int32_t>(count_ - 1);
}

// Tokens in slots_ do not move, so references to them stay valid. The extra place is for a token
// the caller may add next.
void TokenList::addIndex() {
  if (indexed_) return;
  places_.reserve(size() + 1);
  for (size_t i = 0; i < count_; ++i) places_.push_back(slots_ + i);
  indexed_ = true;
}

// keptContent is borrowed, so it has to come from keepText() or live as long as the token. places_
// stores the new element's address, so more_ must not move its elements as it grows.
Token& TokenList::addIndexed(int32_t lineNr, int32_t charNr, TokenType type, std::string_view keptContent) {
  addIndex();
  index_ = static_cast<int32_t>(places_.size());
  Token& t = more_.emplace_back(index_, lineNr, charNr, type, TokenText::borrowed(keptContent));
  places_.push_back(&t);
  return t;
}

void TokenList::forgetBorrowingTokens() noexcept {
  // Tokens whose texts are borrowed from the list own nothing, so when no text owns its
  // characters, the slots are plain memory again without a walk over them.
  if (!TokenText::anyOwned()) constructed_ = 0;
}

void TokenList::clear() {
  // Otherwise the tokens in slots_ are destroyed when their slots are next used.
  forgetBorrowingTokens();
  count_ = 0;
  places_.clear();
  more_.clear();
  indexed_ = false;
  // The blocks stay allocated and are filled again from the first, which overwrites texts kept
  // earlier. freeSize_ at 0 makes the next small text open chain_[0].
  chainUsed_ = 0;
  largeUsed_ = 0;
  free_ = nullptr;
  freeSize_ = 0;
  index_ = 0;
}

Token& TokenList::add(Token token) {
  addIndex();
  Token& t = more_.emplace_back(std::move(token));
  t.index = static_cast<int32_t>(places_.size());
  places_.push_back(&t);
  index_ = t.index;
  return t;
}

Token* TokenList::first() {
  index_ = 0;
  return current();
}

Token* TokenList::current() const {
  if (size() == 0) return nullptr;
  return at(static_cast<size_t>(index_));
}

// At the end the cursor is parked on the last token: with "a", " ", "b" the calls from "a" give
// "b", then null with index_ 2.
Token* TokenList::next() {
  if (size() == 0) return nullptr;
  size_t i = static_cast<size_t>(index_) + 1;
  while (i < size() && isBlankCharToken(*at(i))) ++i;
  if (i >= size()) {
    index_ = count() - 1;
    return nullptr;
  }
  index_ = static_cast<int32_t>(i);
  return at(i);
}

bool TokenList::hasNext(std::string_view content) const {
  size_t i = static_cast<size_t>(index_) + 1;
  return i < size() && at(i)->content == content;
}

Token* TokenList::find(std::string_view previousContent, std::string_view content) const {
  for (size_t i = std::max<size_t>(static_cast<size_t>(index_), 1); i < size(); ++i)
    if (at(i)->content == content && at(i - 1)->content == previousContent) return at(i);
  return nullptr;
}

// Goes by token->index instead of searching, so the token has to belong to this list and still be
// in it.
Token* TokenList::getPrev(const Token* token) const {
  if (!token || token->index <= 0 || token->index > count()) return nullptr;
  return at(static_cast<size_t>(token->index - 1));
}

Token* TokenList::getNext(const Token* token) const {
  if (!token || token->index < 0 || token->index + 1 >= count()) return nullptr;
  return at(static_cast<size_t>(token->index + 1));
}

Token* TokenList::getPrevNotSpace(const Token* token) const {
  for (Token* t = getPrev(token); t; t = getPrev(t))
    if (t->content != " ") return t;
  return nullptr;
}

Token* TokenList::getLast() const { return size() == 0 ? nullptr : at(size() - 1); }

// Stopping at the first later line needs tokens in line order. A merged token counts only for the
// line it begins on.
std::string TokenList::getLine(int32_t lineNr) const {
  std::string line;
  for (size_t i = 0; i < size(); ++i) {
    const Token* t = at(i);
    if (t->lineNr > lineNr) break;
    if (t->lineNr == lineNr) line += t->content;
  }
  return line;
}

// n is the exclusive end: with index_ 2 and n 5, tokens 3 and 4 go and the former token 5 becomes
// 3.
void TokenList::packItems(int32_t n) {
  if (n == 0 || size() == 0 || n <= index_) return;
  size_t from = static_cast<size_t>(index_) + 1;
  size_t to = std::min(static_cast<size_t>(n), size());
  if (from >= to) return;
  addIndex();
  // Only the pointers are erased below; the tokens live on in slots_ or more_, so clearing gives
  // back any owned text now.
  for (size_t i = from; i < to; ++i) places_[i]->content.clear();
  places_.erase(places_.begin() + static_cast<std::ptrdiff_t>(from),
                places_.begin() + static_cast<std::ptrdiff_t>(to));
  for (size_t i = from; i < places_.size(); ++i) places_[i]->index = static_cast<int32_t>(i);
}

// Adds one CR LF per change of line number, however many lines lie between. Callers start
// previousLine at the line of target, so text on that line is joined without a break.
void TokenList::appendWithLineBreaks(Token& target, const Token& piece, int32_t& previousLine) const {
  if (piece.lineNr != previousLine) target.content += "\r\n";
  target.content += piece.content;
  previousLine = piece.lineNr;
}

void TokenList::mergeLine() {
  Token* cur = current();
  if (!cur) return;
  size_t k = static_cast<size_t>(index_) + 1;
  for (; k < size() && at(k)->lineNr == cur->lineNr; ++k) cur->content += at(k)->content;
  packItems(static_cast<int32_t>(k));
}

void TokenList::mergeWord(std::string_view enabledChars) {
  Token* cur = current();
  if (!cur) return;
  size_t k = static_cast<size_t>(index_) + 1;
  for (; k < size(); ++k) {
    const Token& t = *at(k);
    if (t.lineNr != cur->lineNr || t.content.empty()) break;
    // The whole piece has to occur as a substring: "abc" admits "b" and "bc" but not "ca". An
    // empty piece would be found at position 0, hence the check above.
    if (enabledChars.find(text::toLowerAscii(t.content)) == std::string_view::npos) break;
    cur->content += t.content;
  }
  packItems(static_cast<int32_t>(k));
}

void TokenList::mergeDoc() {
  Token* cur = current();
  if (!cur) return;
  // The first piece is tested after it was appended, so cur->content no longer shows what stood
  // before it; this copy does.
  const std::string opening = cur->content;
  int32_t previousLine = cur->lineNr;
  size_t c = static_cast<size_t>(index_);
  size_t k = c + 1;
  for (; k < size(); ++k) {
    const Token& t = *at(k);
    appendWithLineBreaks(*cur, t, previousLine);
    std::string_view before = k - 1 == c ? std::string_view(opening) : at(k - 1)->content.view();
    if (t.content == "/" && before == "*") {
      ++k;
      break;
    }
  }
  packItems(static_cast<int32_t>(k));
}

// A quote is escaped by an odd run of backslash tokens directly before it.
bool TokenList::isEscapedQuote(size_t quoteIndex) const {
  // Two backslashes (run 2) leave the quote closing; three escape it. The count works because
  // merged pieces stay in the list until packItems() runs.
  size_t run = 0;
  for (size_t i = quoteIndex; i > 0; --i) {
    const Token& t = *at(i - 1);
    if (t.type != TokenType::Char || t.content != "\\") break;
    ++run;
  }
  return run % 2 == 1;
}

void TokenList::mergeQuotedString(bool isDouble) {
  Token* cur = current();
  if (!cur) return;
  const std::string_view quote = isDouble ? "\"" : "'";
  // Clearing drops the opening quote, and the closing one is passed over without being appended.
  // If none closes the string, the rest of the list is taken.
  cur->content.clear();
  int32_t previousLine = cur->lineNr;
  size_t k = static_cast<size_t>(index_) + 1;
  for (; k < size(); ++k) {
    const Token& t = *at(k);
    if (t.content == quote && !isEscapedQuote(k)) {
      ++k;
      break;
    }
    appendWithLineBreaks(*cur, t, previousLine);
  }
  packItems(static_cast<int32_t>(k));
}

void TokenList::mergeHereDoc() {
  Token* cur = current();
  if (!cur) return;
  const size_t c = static_cast<size_t>(index_);
  const size_t n = size();
  size_t j = c + 1;
  while (j < n && isBlankCharToken(*at(j))) ++j;
  if (j >= n) return;

  std::string identifier;
  size_t body = 0;
  const std::string opener = at(j)->content;
  if (opener == "'" || opener == "\"") {
    cur->type = TokenType::NowDoc;
    if (j + 1 >= n) {
      cur->content.clear();
      packItems(static_cast<int32_t>(n));
      return;
    }
    identifier = at(j + 1)->content;
    body = j + 2;
    if (body < n && at(body)->content == opener) ++body;
  } else {
    identifier = opener;
    body = j + 1;
  }
  cur->content.clear();

  // The identifier alone at the start of a line ends the body even without a terminator
  // character after it (flexible heredoc syntax).
  auto endsAtLineStart = [&](size_t k) {
    const Token& t = *at(k);
    if (text::isBlank(t.content)) return false;
    // Walks back along the line: a nonblank token, or the opening token itself, means the
    // identifier is not at the start.
    for (size_t m = k; m > c; --m) {
      const Token& before = *at(m - 1);
      if (before.lineNr != t.lineNr) break;
      if (m - 1 == c || !isBlankCharToken(before)) return false;
    }
    // With a terminator next the answer is false, and the loop below goes on to that terminator,
    // where followsIdentifier() ends the body.
    size_t m = k + 1;
    while (m < n && at(m)->content == " ") ++m;
    return m >= n || !isHereDocTerminator(at(m)->content);
  };
  // The opener's own identifier never ends the body: the terminator is looked for from the
  // line after the opener on.
  const int32_t openerLine = at(j)->lineNr;
  auto followsIdentifier = [&](size_t k) {
    size_t m = k - 1;
    while (m > c && at(m)->content == " ") --m;
    return at(m)->lineNr > openerLine && at(m)->content == identifier;
  };

  int32_t previousLine = cur->lineNr;
  size_t k = body;
  for (; k < n; ++k) {
    const Token& t = *at(k);
    if (t.content == identifier) {
      if (endsAtLineStart(k)) break;
      continue;
    }
    // Breaking at the terminator, not after it, leaves it in the list as the next token.
    if (isHereDocTerminator(t.content) && followsIdentifier(k)) break;
    appendWithLineBreaks(*cur, t, previousLine);
  }
  packItems(static_cast<int32_t>(k));
}

void TokenList::mergeAttribute() {
  Token* cur = current();
  if (!cur) return;
  const size_t n = size();
  int32_t previousLine = cur->lineNr;
  // For "[A([1])]" after the current token, depth runs 1, 2, 1, 0 and the merge ends at the last
  // bracket. Brackets inside strings and comments are taken by the earlier branches and not
  // counted.
  int64_t depth = 0;
  size_t k = static_cast<size_t>(index_) + 1;
  auto take = [&] { appendWithLineBreaks(*cur, *at(k++), previousLine); };
  auto isAt = [&](size_t i, std::string_view s) { return i < n && at(i)->content == s; };
  while (k < n) {
    const std::string_view s = at(k)->content.view();
    if (s == "'" || s == "\"") {
      const std::string quote(s);
      take();
      while (k < n && !(at(k)->content == quote && !isEscapedQuote(k))) take();
      if (k < n) take();
    } else if ((s == "/" && isAt(k + 1, "/")) || (s == "#" && !isAt(k + 1, "["))) {
      const int32_t line = at(k)->lineNr;
      while (k < n && at(k)->lineNr == line) take();
    } else if (s == "/" && isAt(k + 1, "*")) {
      take();
      take();
      bool closed = false;
      while (k < n && !closed) {
        closed = at(k)->content == "/" && at(k - 1)->content == "*";
        take();
      }
    } else {
      take();
      if (s == "[") ++depth;
      if (s == "]" && --depth == 0) break;
    }
  }
  packItems(static_cast<int32_t>(k));
}

// Numbers and type are padded to 8 characters. A longer value gets no padding, so "close_tag" runs
// straight into its content "?>".
std::string TokenList::getAsString() const {
  std::string out;
  for (size_t i = 0; i < size(); ++i) {
    const Token* t = at(i);
    appendPadded(out, std::to_string(t->lineNr));
    appendPadded(out, std::to_string(t->charNr));
    appendPadded(out, t->typeName());
    out += t->content;
    out += "\r\n";
  }
  return out;
}

void TokenList::loadFromString(std::string_view s) {
  clear();
  size_t lineNo = 0;
  for (std::string_view line : text::splitLines(s)) {
    ++lineNo;
    // The columns start at 0, 8, 16 and 24. If a line throws, tokens from the lines before it stay
    // in the list.
    int32_t lineNr = parseField(field(line, 0, 8), lineNo);
    int32_t charNr = parseField(field(line, 8, 8), lineNo);
    std::string_view typeName = field(line, 16, 8);
    std::string_view content = field(line, 24, std::string_view::npos);
    auto type = tokenTypeFromName(typeName);
    if (!type) {
      // Type names longer than the column are written whole, directly followed by the content.
      std::string_view rest = line.size() > 16 ? line.substr(16) : std::string_view();
      // For "close_tag?>" the column yields the unknown name "close_ta"; comparing whole names
      // finds "close_tag", so best is 9 and the content is "?>".
      size_t best = 0;
      for (int i = 0; i <= static_cast<int>(TokenType::DocStart); ++i) {
        std::string_view name = tokenTypeName(static_cast<TokenType>(i));
        if (name.size() > 8 && name.size() > best && rest.starts_with(name)) {
          best = name.size();
          type = static_cast<TokenType>(i);
        }
      }
      if (!type)
        throw std::invalid_argument("token list text: line " + std::to_string(lineNo) +
                                    " has an unknown token type \"" + std::string(typeName) + "\"");
      content = text::trim(rest.substr(best));
    }
    add(Token(lineNr, charNr, *type, std::string(content)));
  }
}

}  // namespace qm::php
