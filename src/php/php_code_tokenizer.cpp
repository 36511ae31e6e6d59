#include "php/php_code_tokenizer.h"

#include <time.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "php/php_code_parser_util.h"
#include "support/text.h"

namespace qm::php {

namespace {

constexpr std::array<std::string_view, 72> kKeyWords = {
    "__halt_compiler", "abstract", "and", "array", "as", "break", "callable", "case", "catch",
    "class", "clone", "const", "continue", "declare", "default", "define", "die", "do", "echo",
    "else", "elseif", "empty", "enddeclare", "endfor", "endforeach", "endif", "endswitch",
    "endwhile", "enum", "eval", "exit", "extends", "final", "finally", "fn", "for", "foreach",
    "function", "global", "goto", "if", "implements", "include", "include_once", "instanceof",
    "insteadof", "interface", "isset", "list", "match", "namespace", "new", "or", "print",
    "private", "protected", "public", "readonly", "require", "require_once", "return", "static",
    "switch", "throw", "trait", "try", "unset", "use", "var", "while", "xor", "yield",
};

constexpr size_t kLongestKeyWord = 15;

int64_t threadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

constexpr bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

constexpr std::array<bool, 256> kWordChars = [] {
  std::array<bool, 256> chars{};
  for (int c = 0; c < 256; ++c)
    chars[static_cast<size_t>(c)] = isAsciiLetter(static_cast<unsigned char>(c)) ||
                                    isDigit(static_cast<unsigned char>(c)) || c == '_';
  return chars;
}();

bool isWordChar(unsigned char c) { return kWordChars[c]; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
bool isHereDocTerminator(std::string_view s) { return s == ";" || s == "," || s == ")" || s == "."; }

// Nearest integer of numerator / denominator, ties to even.
int32_t roundHalfEven(uint64_t numerator, uint64_t denominator) {
  uint64_t q = numerator / denominator;
  uint64_t r2 = (numerator % denominator) * 2;
  if (r2 > denominator || (r2 == denominator && (q & 1))) ++q;
  return static_cast<int32_t>(q);
}

// A token while the passes run: its content is a slice of the source text or, once pieces
// that are not adjacent in the source are joined, a text of its own.
struct Lite {
  int32_t line;
  int32_t col;
  uint32_t begin;  // start in the source, or in the composed texts
  uint32_t length;
  TokenType type;
  bool composed;
  // A whitespace or control character. Such tokens are never merged into (no rule starts at
  // one), so the flag set by the first pass stays true for their whole life.
  bool blank;
  // The first character as pass 1 made the token. A "char" token's content never changes
  // (a rule that merges into one gives it another kind first), so for those it stays true.
  char first;
};

// A growable array of a plain type that can be written past its end before the written
// elements are counted in, so that a loop filling it keeps its place in a register.
template <class T>
class PlainArray {
 public:
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_.get(); }
  T* end() { return data_.get() + size_; }
  const T* begin() const { return data_.get(); }
  const T* end() const { return data_.get() + size_; }
  void reserve(size_t n) {
    if (n <= capacity_) return;
    std::unique_ptr<T[]> more(new T[n]);
    if (size_) std::memcpy(more.get(), data_.get(), size_ * sizeof(T));
    data_ = std::move(more);
    capacity_ = n;
  }
  // Shrinks to n elements.
  void resize(size_t n) { size_ = std::min(n, size_); }
  void push_back(const T& value) { *room(1) = value; ++size_; }
  // Room for n more elements after the last; grow() then counts in those written.
  T* room(size_t n) {
    if (capacity_ - size_ < n) reserve(std::max(size_ + n, 2 * capacity_));
    return data_.get() + size_;
  }
  void grow(size_t n) { size_ += n; }

 private:
  std::unique_ptr<T[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

struct Line {
  int32_t nr;
  uint32_t start;
  uint32_t end;
};

// Two-character operator rules, tried in this order on a token whose content is `first`.
struct OperatorRule {
  char first;
  char second;
  char third;  // 0 unless the rule needs a third character
  TokenType type;
  std::string_view chars;
};

constexpr std::array<OperatorRule, 21> kOperatorRules = {{
    {'&', '&', 0, TokenType::Lop, "&&"},      {'|', '|', 0, TokenType::Lop, "||"},
    {'=', '=', 0, TokenType::Cop, "=="},      {'!', '=', 0, TokenType::Cop, "!="},
    {'>', '=', 0, TokenType::Cop, ">="},      {'<', '=', 0, TokenType::Cop, "<="},
    {'<', '>', 0, TokenType::Cop, "<>"},      {'+', '=', 0, TokenType::Aop, "+="},
    {'-', '=', 0, TokenType::Aop, "-="},      {'*', '=', 0, TokenType::Aop, "*="},
    {'/', '=', 0, TokenType::Aop, "/="},      {'%', '=', 0, TokenType::Aop, "%="},
    {'.', '=', 0, TokenType::Aop, ".="},      {'+', '+', 0, TokenType::Inc, "++"},
    {'-', '-', 0, TokenType::Dec, "--"},      {'*', '*', 0, TokenType::Exp, "**"},
    {'?', ':', 0, TokenType::Ternary, "?:"},  {'?', '?', 0, TokenType::Operator, "??"},
    {'?', '-', '>', TokenType::QArrow, "?->"}, {'-', '>', 0, TokenType::Arrow, "->"},
    {':', ':', 0, TokenType::Double, "::"},
}};

// For each first character, the indexes of its rules in kOperatorRules order.
constexpr uint8_t kNoRule = 0xFF;
constexpr size_t kMostRulesPerFirst = 4;
constexpr auto kOperatorRulesByFirst = [] {
  std::array<std::array<uint8_t, kMostRulesPerFirst>, 256> byFirst{};
  for (auto& rules : byFirst) rules.fill(kNoRule);
  for (size_t i = 0; i < kOperatorRules.size(); ++i) {
    auto& rules = byFirst[static_cast<unsigned char>(kOperatorRules[i].first)];
    size_t k = 0;
    while (rules[k] != kNoRule) ++k;
    rules[k] = static_cast<uint8_t>(i);
  }
  return byFirst;
}();

constexpr std::array<bool, 256> kOperatorStarts = [] {
  std::array<bool, 256> starts{};
  for (const auto& rule : kOperatorRules) starts[static_cast<unsigned char>(rule.first)] = true;
  return starts;
}();

constexpr bool isOperatorStart(char c) { return kOperatorStarts[static_cast<unsigned char>(c)]; }

// The one-character "char" tokens that pass 3 can change or merge into.
constexpr std::array<bool, 256> kPass3Starts = [] {
  std::array<bool, 256> starts = kOperatorStarts;
  for (char c : std::string_view("<?$0123456789")) starts[static_cast<unsigned char>(c)] = true;
  return starts;
}();

}  // namespace

std::span<const std::string_view> PHPCodeTokenizer::keyWords() { return kKeyWords; }

namespace {

// Open addressing over the keywords, so the keyword pass costs one probe or two per word.
// A slot holds its keyword padded with zeros to 16 bytes, so that a probe is one compare of
// two 16-byte blocks.
class KeyWordTable {
 public:
  static constexpr size_t kWidth = 16;
  static_assert(kLongestKeyWord < kWidth);

  KeyWordTable() {
    for (std::string_view k : kKeyWords) {
      size_t i = hash(k.size(), k[0], k[1], k[k.size() - 1]);
      while (slots_[i].size != 0) i = (i + 1) % slots_.size();
      std::memcpy(slots_[i].text, k.data(), k.size());
      slots_[i].size = static_cast<uint8_t>(k.size());
    }
  }
  bool contains(std::string_view word) const {
    if (word.size() < 2 || word.size() > kLongestKeyWord) return false;
    alignas(kWidth) char padded[kWidth] = {};
    std::memcpy(padded, word.data(), word.size());
    return containsPadded(padded, word.size());
  }
  // `padded`: a lower-case word of 2 to kLongestKeyWord characters, then zeros to kWidth.
  bool containsPadded(const char* padded, size_t size) const {
    for (size_t i = hash(size, padded[0], padded[1], padded[size - 1]);; i = (i + 1) % slots_.size()) {
      if (slots_[i].size == 0) return false;
      if (std::memcmp(slots_[i].text, padded, kWidth) == 0) return true;
    }
  }

 private:
  static size_t hash(size_t size, char first, char second, char last) {
    return (size * 61 + static_cast<unsigned char>(first) * 31 + static_cast<unsigned char>(last) * 7 +
            static_cast<unsigned char>(second)) %
           256;
  }
  struct Slot {
    alignas(kWidth) char text[kWidth] = {};
    uint8_t size = 0;
  };
  std::array<Slot, 256> slots_{};
};

const KeyWordTable& keyWordTable() {
  static const KeyWordTable table;
  return table;
}

}  // namespace

bool PHPCodeTokenizer::isKeyWord(std::string_view lowerWord) { return keyWordTable().contains(lowerWord); }

namespace {

// Working arrays kept per thread between runs, so that tokenizing many files does not ask
// the system for fresh pages each time. A run started from inside another run's event on the
// same thread gets arrays of its own.
struct Scratch {
  std::vector<Line> lines;
  PlainArray<Lite> toks;
  std::string composed;
  bool inUse = false;
};

constexpr size_t kKeptScratchTokens = size_t{1} << 20;

class ScratchLease {
 public:
  ScratchLease() {
    thread_local Scratch shared;
    scratch_ = shared.inUse ? &own_ : &shared;
    scratch_->inUse = true;
    scratch_->lines.clear();
    scratch_->toks.clear();
    scratch_->composed.clear();
  }
  ~ScratchLease() {
    scratch_->inUse = false;
    if (scratch_->toks.capacity() > kKeptScratchTokens) scratch_->toks = PlainArray<Lite>();
    if (scratch_->lines.capacity() > kKeptScratchTokens) scratch_->lines = std::vector<Line>();
    if (scratch_->composed.capacity() > kKeptScratchTokens) scratch_->composed = std::string();
  }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  Scratch& get() { return *scratch_; }

 private:
  Scratch own_;
  Scratch* scratch_;
};

}  // namespace

// One execution: the token array of the passes, worked on in place (each pass writes behind
// the position it reads, since merges only ever swallow the tokens after the current one).
class TokenizerRun {
 public:
  TokenizerRun(PHPCodeTokenizer& owner, std::string_view code, TokenSink* sink, bool onlyTaken)
      : owner_(owner),
        sink_(sink),
        onlyTaken_(onlyTaken),
        code_(code),
        hasProgress_(static_cast<bool>(owner.onProgress)),
        lines_(lease_.get().lines),
        toks_(lease_.get().toks),
        composed_(lease_.get().composed) {}

  int32_t run(TokenList& list) {
    // The tokens borrow their texts from the list's copy of the source, so the list does not
    // depend on the caller's buffer.
    if (code_.size() >= std::numeric_limits<uint32_t>::max())
      throw std::length_error("source text too large to tokenize");
    code_ = list.keepText(code_);
    int32_t lineCount = splitLines();
    if (owner_.onStart) owner_.onStart(100);
    owner_.prevPct_ = 0;
    if (owner_.onProgress) owner_.onProgress(0);
    walk(list);
    if (owner_.onProgress) owner_.onProgress(100);
    return lineCount;
  }

 private:
  std::string_view text(const Lite& t) const {
    return std::string_view((t.composed ? composed_.data() : code_.data()) + t.begin, t.length);
  }

  static bool isBlankChar(std::string_view s) {
    for (char c : s)
      if (static_cast<unsigned char>(c) > 0x20) return false;
    return true;
  }
  static bool isBlankCharToken(const Lite& t) { return t.blank; }
  // A " " token, or a run of them.
  bool isSpaces(const Lite& t) const {
    const std::string_view s = text(t);
    if (!t.blank) return s == " ";
    return s.find_first_not_of(' ') == std::string_view::npos;
  }

  // Called for the tokens a pass looks at; the clock is read every so many of them.
  void tick() {
    if ((visits_++ & 1023u) == 0) owner_.checkTime();
  }
  // Pass 2's look at the token at i, which pass 1 makes first if need be.
  bool textIs(size_t i, std::string_view s) { return has(i) && text(toks_[i]) == s; }
  // Pass 3's look at the token at i, among the tokens that end at `limit`.
  bool textIs(size_t i, size_t limit, std::string_view s) const { return i < limit && text(toks_[i]) == s; }

  // Makes `t` a composed text at the end of the composed texts, where it can grow. Texts are
  // only ever appended to, so a copy of a token whose text moves keeps its own.
  void compose(Lite& t) {
    if (t.composed && t.begin + t.length == composed_.size()) return;
    if (composed_.size() + t.length >= std::numeric_limits<uint32_t>::max())
      throw std::length_error("source text too large to tokenize");
    const size_t at = composed_.size();
    const std::string_view current = text(t);
    composed_.append(current.data(), current.size());
    t.begin = static_cast<uint32_t>(at);
    t.composed = true;
  }

  void appendComposed(Lite& t, std::string_view add) {
    if (composed_.size() + add.size() >= std::numeric_limits<uint32_t>::max())
      throw std::length_error("source text too large to tokenize");
    composed_.append(add.data(), add.size());
    t.length += static_cast<uint32_t>(add.size());
  }

  void clearContent(Lite& t) {
    t.composed = false;
    t.length = 0;
  }

  // Appends the content of `piece` to `t`; adjacent slices stay a slice.
  void appendText(Lite& t, const Lite& piece) {
    if (!piece.composed && piece.length == 0) return;
    if (!t.composed && !piece.composed) {
      if (t.length == 0) {
        t.begin = piece.begin;
        t.length = piece.length;
        return;
      }
      if (t.begin + t.length == piece.begin) {
        t.length += piece.length;
        return;
      }
    }
    compose(t);
    appendComposed(t, text(piece));
  }

  void appendWithLineBreaks(Lite& t, const Lite& piece, int32_t& previousLine) {
    if (piece.line != previousLine) {
      compose(t);
      appendComposed(t, "\r\n");
    }
    appendText(t, piece);
    previousLine = piece.line;
  }

  // Step 0: lines split at CR LF, CR and LF; lines that are blank after trimming give no
  // tokens. The same walk counts an upper bound of the number of tokens pass 1 makes: every
  // character starts one except line breaks and a word character after a letter or "_"
  // (which continues a word). Where the machine allows, both look at 16 characters at a time.
  int32_t splitLines() {
    owner_.startCpuNs_ = threadCpuNs();
    LineSplitter split(code_, lines_);
    size_t noStart = 0;
    const auto* d = reinterpret_cast<const unsigned char*>(code_.data());
    const size_t n = code_.size();
    size_t i = 0;
    if (n > 0) split.scalar(0);
    i = 1;
#ifdef __SSE2__
    const __m128i newLine = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    while (i + 16 <= n) {
      // Byte-wide counts for at most 255 vectors, then summed up.
      __m128i counts = _mm_setzero_si128();
      for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i - 1));
        const __m128i lineBreak = _mm_or_si128(_mm_cmpeq_epi8(c, newLine), _mm_cmpeq_epi8(c, carriageReturn));
        counts = _mm_sub_epi8(counts, _mm_or_si128(_mm_and_si128(letterOrUnderscore(before), wordChar(c)), lineBreak));
        const auto breaks = static_cast<unsigned>(_mm_movemask_epi8(lineBreak));
        const unsigned visible = ~static_cast<unsigned>(_mm_movemask_epi8(atMost(c, 0x20))) & 0xFFFFu;
        split.block(i, breaks, visible);
      }
      const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
      noStart += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
                   static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < n; ++i) {
      noStart += (isLetterOrUnderscore(d[i - 1]) && isWordChar(d[i])) || d[i] == '\n' || d[i] == '\r';
      split.scalar(i);
    }
    tokenBound_ = n - noStart;
    rawTotal_ = split.finish();
    return split.lineCount();
  }

  static bool isLetterOrUnderscore(unsigned char c) { return isAsciiLetter(c) || c == '_'; }

  // Collects the lines that give tokens, from the positions of line breaks and of characters
  // above 0x20, fed in order.
  class LineSplitter {
   public:
    LineSplitter(std::string_view code, std::vector<Line>& lines) : code_(code), lines_(lines) {}

    void scalar(size_t i) {
      const char c = code_[i];
      if (c == '\n' || c == '\r') {
        lineBreak(i);
      } else if (static_cast<unsigned char>(c) > 0x20 && i >= start_) {
        visible_ = true;
      }
    }
    // The 16 characters from `at`: bit k of `breaks` marks a CR or LF at at + k, of
    // `visible` a character above 0x20.
    void block(size_t at, unsigned breaks, unsigned visible) {
      while (breaks) {
        const size_t k = static_cast<size_t>(__builtin_ctz(breaks));
        breaks &= breaks - 1;
        if (at + k < start_) continue;  // the LF of a CR LF
        if (visible & ~lowBits(start_ - std::min(start_, at)) & lowBits(k)) visible_ = true;
        lineBreak(at + k);
      }
      if (start_ < at + 16 && (visible & ~lowBits(start_ - std::min(start_, at)))) visible_ = true;
    }
    // The number of characters on lines that give tokens.
    size_t finish() {
      if (start_ < code_.size()) endLine(code_.size());
      return raw_;
    }
    int32_t lineCount() const { return nr_; }

   private:
    static unsigned lowBits(size_t k) { return k >= 32 ? ~0u : (1u << k) - 1; }
    void lineBreak(size_t i) {
      if (i < start_) return;
      endLine(i);
      start_ = i + ((code_[i] == '\r' && i + 1 < code_.size() && code_[i + 1] == '\n') ? 2 : 1);
    }
    void endLine(size_t end) {
      ++nr_;
      if (visible_) {
        lines_.push_back({nr_, static_cast<uint32_t>(start_), static_cast<uint32_t>(end)});
        raw_ += end - start_;
      }
      visible_ = false;
    }

    std::string_view code_;
    std::vector<Line>& lines_;
    size_t start_ = 0;
    bool visible_ = false;
    int32_t nr_ = 0;
    size_t raw_ = 0;
  };

  // Pass 1 may append while pass 2 looks ahead, so pass 2 never keeps a reference into the
  // array across a call of has().
  void reserveWorkingTokens(size_t atMost) { toks_.reserve(std::min(tokenBound_, atMost)); }

  // Whether the token at i exists, after pass 1 made the lines up to it.
  bool has(size_t i) {
    while (i >= toks_.size() && produceLine()) {
    }
    return i < toks_.size();
  }

  // Pass 1 on the next line that gives tokens; false when every line is done.
  bool produceLine() {
    if (nextLine_ >= lines_.size()) return false;
    const size_t li = nextLine_++;
    const Line& line = lines_[li];
    const uint32_t end = line.end;
    const size_t before = toks_.size();
    Lite* out = toks_.room(end - line.start);
    size_t made = 0;
    size_t consumed = consumed_;
    size_t listTokens = listTokensMade_;
    uint32_t p = line.start;
    while (p < end) {
      const unsigned char c = static_cast<unsigned char>(code_[p]);
      TokenType type = TokenType::Char;
      uint32_t e = p + 1;
      if (c <= 0x20 && consumed != 0) {
        // Mostly one space between two tokens; longer runs are indentation.
        if (runs_ && e < end && static_cast<unsigned char>(code_[e]) <= 0x20) e = blankRunEnd(e + 1, end);
      } else {
        tick();
        if (c == '<' && rawAt(li, p, 1) == '<' && rawAt(li, p, 2) == '<') {
          type = TokenType::DocStart;
          while (e < end && code_[e] == '<') ++e;
          // A nowdoc's identifier may be a blank character, which the body's blanks are then
          // compared with one by one: no runs until pass 2 is past this nowdoc.
          const int opener = visibleFrom(li, e);
          if (opener == '\'' || opener == '"') {
            runs_ = false;
            lastDocStart_ = dropped_ + before + made;
          }
        } else if (isAsciiLetter(c) || c == '_') {
          type = TokenType::Word;
          e = wordEnd(e, end);
        }
      }
      out[made++] = Lite{line.nr, static_cast<int32_t>(p - line.start + 1), p, e - p, type, false, c <= 0x20,
                         static_cast<char>(c)};
      listTokens += c <= 0x20 ? e - p : 1;
      consumed += e - p;
      p = e;
    }
    consumed_ = consumed;
    listTokensMade_ = listTokens;
    toks_.grow(made);
    if (hasProgress_) reportProgress();
    return true;
  }

  // Progress follows pass 1, which runs at most a few lines ahead of the other passes (a
  // merge that swallows many lines makes them first); 100 is kept for the end.
  void reportProgress() {
    if (rawTotal_ == 0) return;
    owner_.reportProgress(std::min(99, roundHalfEven(static_cast<uint64_t>(consumed_) * 100, rawTotal_)));
  }

#ifdef __SSE2__
  static __m128i letterOrUnderscore(__m128i v) {
    return _mm_or_si128(atMost(_mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a')), 25),
                        _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
  }
  static __m128i wordChar(__m128i v) {
    return _mm_or_si128(letterOrUnderscore(v), atMost(_mm_sub_epi8(v, _mm_set1_epi8('0')), 9));
  }
  // 16 characters from `at`, which the caller keeps inside the text.
  __m128i load16(uint32_t at) const { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(code_.data() + at)); }
  static __m128i atMost(__m128i v, char max) {
    return _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(max)), v);
  }
#endif

  // The end of the word characters from e on, at most `end`.
  uint32_t wordEnd(uint32_t e, uint32_t end) const {
#ifdef __SSE2__
    while (e + 16 <= code_.size() && e < end) {
      const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(wordChar(load16(e)))) & 0xFFFFu;
      if (other) return std::min(end, e + static_cast<uint32_t>(__builtin_ctz(other)));
      e += 16;
    }
    if (e >= end) return end;
#endif
    while (e < end && isWordChar(static_cast<unsigned char>(code_[e]))) ++e;
    return e;
  }

  // The end of the characters <= 0x20 from e on, at most `end`.
  uint32_t blankRunEnd(uint32_t e, uint32_t end) const {
#ifdef __SSE2__
    while (e + 16 <= code_.size() && e < end) {
      const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(atMost(load16(e), 0x20))) & 0xFFFFu;
      if (other) return std::min(end, e + static_cast<uint32_t>(__builtin_ctz(other)));
      e += 16;
    }
    if (e >= end) return end;
#endif
    while (e < end && static_cast<unsigned char>(code_[e]) <= 0x20) ++e;
    return e;
  }

  // The first character above 0x20 from p (which lies on line li) on, across line ends; -1
  // when there is none.
  int visibleFrom(size_t li, uint32_t p) const {
    while (li < lines_.size()) {
      for (; p < lines_[li].end; ++p)
        if (static_cast<unsigned char>(code_[p]) > 0x20) return static_cast<unsigned char>(code_[p]);
      if (++li < lines_.size()) p = lines_[li].start;
    }
    return -1;
  }

  // The raw character `ahead` positions after p (which lies on line li), across line ends;
  // -1 past the end.
  int rawAt(size_t li, uint32_t p, uint32_t ahead) const {
    for (uint32_t k = 0; k < ahead; ++k) {
      ++p;
      if (p >= lines_[li].end) {
        if (++li >= lines_.size()) return -1;
        p = lines_[li].start;  // lines that give tokens are never empty
      }
    }
    return static_cast<unsigned char>(code_[p]);
  }

  // Pass 2 on one token: heredocs, comments and strings.
  size_t mergeStringOrComment(Lite& cur, size_t r) {
    // Only "<<<", "/", "#" and quotes start anything in this pass.
    if (cur.type == TokenType::Char && !cur.composed && cur.length == 1) {
      char c = code_[cur.begin];
      if (c != '/' && c != '#' && c != '\'' && c != '"') return r + 1;
    } else if (cur.type == TokenType::Word) {
      return r + 1;
    }
    std::string_view s = text(cur);
    if (cur.type == TokenType::DocStart) {
      cur.type = TokenType::HereDoc;
      return mergeHereDoc(cur, r);
    }
    if (s == "#" && textIs(r + 1, "[")) {
      cur.type = TokenType::Cmt;
      return mergeAttribute(cur, r);
    }
    if ((s == "/" && textIs(r + 1, "/")) || s == "#") {
      cur.type = TokenType::Cmt;
      size_t j = r + 1;
      for (; has(j) && toks_[j].line == cur.line; ++j) appendText(cur, toks_[j]);
      return j;
    }
    if (s == "/" && textIs(r + 1, "*")) {
      cur.type = textIs(r + 2, "*") ? TokenType::Doc : TokenType::Cmt;
      return mergeDoc(cur, r);
    }
    if (s == "'") {
      cur.type = TokenType::SqStr;
      return mergeQuotedString(cur, r, "'");
    }
    if (s == "\"") {
      cur.type = TokenType::DqStr;
      return mergeQuotedString(cur, r, "\"");
    }
    return r + 1;
  }

  // "#[" up to its matching "]", as TokenList::mergeAttribute.
  size_t mergeAttribute(Lite& cur, size_t r) {
    int32_t previousLine = cur.line;
    int64_t depth = 0;
    size_t k = r + 1;
    auto take = [&] {
      appendWithLineBreaks(cur, toks_[k], previousLine);
      ++k;
    };
    while (has(k)) {
      const Lite t = toks_[k];
      const std::string_view s = text(t);
      if (s == "'" || s == "\"") {
        const std::string_view quote = s == "'" ? "'" : "\"";
        take();
        while (has(k) && !(text(toks_[k]) == quote && !isEscapedQuote(k, r))) take();
        if (has(k)) take();
      } else if ((s == "/" && textIs(k + 1, "/")) || (s == "#" && !textIs(k + 1, "["))) {
        while (has(k) && toks_[k].line == t.line) take();
      } else if (s == "/" && textIs(k + 1, "*")) {
        take();
        take();
        bool closed = false;
        while (has(k) && !closed) {
          closed = text(toks_[k]) == "/" && text(toks_[k - 1]) == "*";
          take();
        }
      } else {
        take();
        if (s == "[") ++depth;
        if (s == "]" && --depth == 0) break;
      }
    }
    return k;
  }

  size_t mergeDoc(Lite& cur, size_t r) {
    const Lite opening = cur;
    int32_t previousLine = cur.line;
    size_t j = r + 1;
    for (; has(j); ++j) {
      const Lite& t = toks_[j];
      appendWithLineBreaks(cur, t, previousLine);
      const Lite& before = j - 1 == r ? opening : toks_[j - 1];
      if (text(t) == "/" && text(before) == "*") return j + 1;
    }
    return j;
  }

  bool isEscapedQuote(size_t j, size_t r) const {
    size_t run = 0;
    for (size_t k = j; k > r + 1; --k) {
      const Lite& t = toks_[k - 1];
      if (t.type != TokenType::Char || text(t) != "\\") break;
      ++run;
    }
    return run % 2 == 1;
  }

  size_t mergeQuotedString(Lite& cur, size_t r, std::string_view quote) {
    clearContent(cur);
    int32_t previousLine = cur.line;
    size_t j = r + 1;
    for (; has(j); ++j) {
      const Lite& t = toks_[j];
      if (text(t) == quote && !isEscapedQuote(j, r)) return j + 1;
      appendWithLineBreaks(cur, t, previousLine);
    }
    return j;
  }

  size_t mergeHereDoc(Lite& cur, size_t r) {
    const Lite opening = cur;
    size_t j = r + 1;
    while (has(j) && isBlankCharToken(toks_[j])) ++j;
    if (!has(j)) return r + 1;

    std::string_view identifier;
    size_t body = 0;
    std::string_view opener = text(toks_[j]);
    if (opener == "'" || opener == "\"") {
      cur.type = TokenType::NowDoc;
      if (!has(j + 1)) {
        clearContent(cur);
        return toks_.size();
      }
      // Pass 1 makes no runs after a heredoc start, so a blank identifier is one character.
      identifier = text(toks_[j + 1]);
      body = j + 2;
      if (has(body) && text(toks_[body]) == opener) ++body;
    } else {
      identifier = opener;
      body = j + 1;
    }
    clearContent(cur);

    auto endsAtLineStart = [&](size_t k) {
      const Lite& t = toks_[k];
      if (isBlankChar(text(t))) return false;
      for (size_t m = k; m > r; --m) {
        const Lite& before = m - 1 == r ? opening : toks_[m - 1];
        if (before.line != t.line) break;
        if (m - 1 == r || !isBlankCharToken(before)) return false;
      }
      size_t m = k + 1;
      while (has(m) && isSpaces(toks_[m])) ++m;
      return !has(m) || !isHereDocTerminator(text(toks_[m]));
    };
    // The opener's own identifier never ends the body: the terminator is looked for from the
    // line after the opener on.
    const int32_t openerLine = toks_[j].line;
    auto followsIdentifier = [&](size_t k) {
      size_t m = k - 1;
      while (m > r && isSpaces(toks_[m])) --m;
      return m > r && toks_[m].line > openerLine && text(toks_[m]) == identifier;
    };

    int32_t previousLine = cur.line;
    size_t k = body;
    for (; has(k); ++k) {
      const Lite& t = toks_[k];
      std::string_view s = text(t);
      if (s == identifier) {
        if (endsAtLineStart(k)) break;
        continue;
      }
      if (isHereDocTerminator(s) && followsIdentifier(k)) break;
      appendWithLineBreaks(cur, t, previousLine);
    }
    return k;
  }

  // Appends following tokens on the current token's line while each one's content, lower
  // cased, occurs in `enabled`.
  size_t mergeWord(Lite& cur, size_t j, size_t limit, std::string_view enabled) {
    for (; j < limit; ++j) {
      const Lite& t = toks_[j];
      if (t.line != cur.line) break;
      std::string_view s = text(t);
      if (s.empty() || s.size() > enabled.size()) break;
      if (!containsLowered(enabled, s)) break;
      appendText(cur, t);
    }
    return j;
  }

  // Whether `s`, folded to lower case, occurs in `enabled`.
  static bool containsLowered(std::string_view enabled, std::string_view s) {
    char buffer[32];
    if (s.size() > sizeof(buffer)) return enabled.find(text::toLowerAscii(s)) != std::string_view::npos;
    for (size_t i = 0; i < s.size(); ++i) buffer[i] = lowerAscii(s[i]);
    return enabled.find(std::string_view(buffer, s.size())) != std::string_view::npos;
  }

  bool isWordToken(size_t i, size_t limit, std::string_view lower) const {
    if (i >= limit) return false;
    const Lite& t = toks_[i];
    return (t.type == TokenType::Word || t.type == TokenType::Keyword) &&
           text::equalsIgnoreCase(text(t), lower);
  }

  // Pass 3 on one token, among the tokens that end at n: operators, tags, variables, numbers
  // and comment runs.
  size_t mergeOperator(Lite& cur, size_t r, size_t n) {
    size_t next = r + 1;
    // A variable first, being the most frequent: no other rule applies to "$".
    if (cur.type == TokenType::Char && cur.length == 1 && cur.first == '$') {
      cur.type = TokenType::Var;
      if (next < n && (toks_[next].type == TokenType::Word || toks_[next].type == TokenType::Keyword)) {
        appendText(cur, toks_[next]);
        ++next;
      }
      return next;
    }
    std::string_view s = text(cur);
    if (s.size() == 1 && isOperatorStart(s[0]) && next < n) {
      // The first rule that applies makes the content longer than one character, which no
      // later rule accepts.
      for (uint8_t ruleIndex : kOperatorRulesByFirst[static_cast<unsigned char>(s[0])]) {
        if (ruleIndex == kNoRule) break;
        const OperatorRule& rule = kOperatorRules[ruleIndex];
        std::string_view second = text(toks_[next]);
        if (second.size() != 1 || second[0] != rule.second) continue;
        if (rule.third && !(next + 1 < n && text(toks_[next + 1]) == std::string_view(&rule.third, 1)))
          continue;
        cur.type = rule.type;
        next = mergeWord(cur, next, n, rule.chars);
        s = text(cur);
        break;
      }
    }
    if (s == "<" && textIs(next, n, "?")) {
      if (isWordToken(next + 1, n, "php")) {
        cur.type = TokenType::OpenTag;
        next = mergeWord(cur, next, n, "<?php");
      } else {
        cur.type = TokenType::ShortOpenTag;
        next = mergeWord(cur, next, n, "<?");
      }
      s = text(cur);
    }
    if (s == "?" && textIs(next, n, ">")) {
      cur.type = TokenType::CloseTag;
      next = mergeWord(cur, next, n, "?>");
      s = text(cur);
    }
    if (cur.type == TokenType::Char && s.size() == 1 && isDigit(static_cast<unsigned char>(s[0]))) {
      cur.type = TokenType::Number;
      next = mergeWord(cur, next, n, "0123456789.");
      s = text(cur);
    }
    if (cur.type == TokenType::Cmt && !s.empty()) {
      const char lead = s[0];
      while (next < n && toks_[next].type == TokenType::Cmt) {
        std::string_view following = text(toks_[next]);
        if (following.empty() || following[0] != lead) break;
        appendText(cur, toks_[next]);
        ++next;
      }
    }
    return next;
  }

  // Pass 4 on one token: a word in the keyword list becomes a keyword, unless it directly
  // follows "->" or "?->".
  void markKeyWord(Lite& cur, const Lite* before) const {
    if (cur.type != TokenType::Word) return;
    if (before && (before->type == TokenType::Arrow || before->type == TokenType::QArrow)) return;
    const std::string_view s = text(cur);
    if (s.size() < 2 || s.size() > kLongestKeyWord) return;
    alignas(KeyWordTable::kWidth) char lower[KeyWordTable::kWidth];
#ifdef __SSE2__
    // A word is a slice of the text; where 16 characters are there to read, it is folded and
    // padded in one go.
    if (!cur.composed && cur.begin + KeyWordTable::kWidth <= code_.size()) {
      const __m128i v = load16(cur.begin);
      const __m128i inWord = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(s.size())),
                                            _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
      const __m128i upper = atMost(_mm_sub_epi8(v, _mm_set1_epi8('A')), 25);
      const __m128i folded = _mm_or_si128(v, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
      _mm_store_si128(reinterpret_cast<__m128i*>(lower), _mm_and_si128(folded, inWord));
    } else
#endif
    {
      std::memset(lower, 0, sizeof(lower));
      for (size_t i = 0; i < s.size(); ++i) lower[i] = lowerAscii(s[i]);
    }
    if (keyWordTable().containsPadded(lower, s.size())) cur.type = TokenType::Keyword;
  }

  // All passes and the final list in one walk, so that each token is still in cache for its
  // next step: pass 1 makes a line's tokens when pass 2 first looks at them, and passes 3, 4
  // and 5 follow pass 2 one stretch at a time. A stretch ends after a ";", "{" or "}" token: none
  // of passes 3 to 5 merges such a token or looks across it. Pass 4 never changes what pass 5
  // looks at, and pass 5 only swallows tokens that pass 4 leaves alone.
  void walk(TokenList& list) {
    reserveWorkingTokens(4 * kDropTokens);
    list.reserve(tokenBound_);
    listStart_ = static_cast<size_t>(list.count());
    // The result so far is toks_[0, w) followed by toks_[kept, r): tokens the pass leaves
    // alone move down in one piece when a merge needs the place after them.
    size_t w = 0;
    size_t kept = 0;
    size_t from = 0;
    for (size_t r = 0; has(r);) {
      const Lite& t = toks_[r];
      if ((dropped_ + w + (r - kept) != 0 && t.blank) || !mayStartPass2(t)) {
        ++r;
      } else {
        Lite cur = t;
        w = moveDown(w, kept, r);
        tick();
        r = mergeStringOrComment(cur, r);
        toks_[w++] = cur;
        kept = r;
        if (!runs_ && dropped_ + r > lastDocStart_) runs_ = true;
      }
      const size_t made = w + (r - kept);
      if (made - from >= kStretchTokens && isStretchEnd(r > kept ? toks_[r - 1] : toks_[w - 1])) {
        w = moveDown(w, kept, r);
        kept = r;
        finishStretch(list, from, w);
        from = w;
        // Everything before r is done with: moving the rest to the front keeps the array
        // small and in cache however long the text is. Moving no more than is dropped keeps
        // the moves linear in all (a long line makes many tokens at once).
        if (r >= kDropTokens && toks_.size() - r <= r) {
          std::memmove(toks_.begin(), toks_.begin() + r, (toks_.size() - r) * sizeof(Lite));
          toks_.resize(toks_.size() - r);
          dropped_ += r;
          r = w = kept = from = 0;
        }
      }
    }
    w = moveDown(w, kept, toks_.size());
    finishStretch(list, from, w);
  }

  // Moves toks_[from, to) down to w; returns the index after them.
  size_t moveDown(size_t w, size_t from, size_t to) {
    if (w == from || to == from) return w + (to - from);
    Lite* dest = toks_.begin() + w;
    const Lite* source = toks_.begin() + from;
    std::memmove(dest, source, (to - from) * sizeof(Lite));
    return w + (to - from);
  }

  // Cheap tests that skip the calls for the many tokens a pass leaves alone.
  static bool mayStartPass2(const Lite& t) {
    if (t.type != TokenType::Char) return t.type != TokenType::Word;
    const char c = t.first;
    return c == '/' || c == '#' || c == '\'' || c == '"';
  }
  static bool mayStartPass3(const Lite& t) {
    if (t.type == TokenType::Word) return false;
    if (t.type != TokenType::Char || t.length != 1) return true;
    return kPass3Starts[static_cast<unsigned char>(t.first)];
  }

  static constexpr size_t kStretchTokens = 2048;
  static constexpr size_t kDropTokens = 16384;

  static bool isStretchEnd(const Lite& t) {
    if (t.type != TokenType::Char || t.length != 1) return false;
    const char c = t.first;
    return c == ';' || c == '{' || c == '}';
  }

  // Passes 3, 4 and 5 and the final list on the pass-2 tokens [from, to); the token before
  // `from`, if any, ends a stretch and so is neither "->" nor "?->".
  //
  // Pass 3 runs in place, and passes 4 and 5 follow it in the same walk: a word's keyword
  // test looks only at the token before it, which pass 3 has finished, and a negative
  // number is found from its number back over spaces to the "-", which is the same pairing
  // as pass 5's walk forward from each "-" (what lies between can only be spaces).
  void finishStretch(TokenList& list, size_t from, size_t to) {
    // As in pass 2, the result is toks_[from, w) followed by toks_[kept, r).
    size_t w = from;
    size_t kept = from;
    for (size_t r = from; r < to;) {
      Lite& t = toks_[r];
      if ((dropped_ + w + (r - kept) != 0 && t.blank) || !mayStartPass3(t)) {
        if (t.type == TokenType::Word)
          markKeyWord(t, r > kept ? &toks_[r - 1] : w > from ? &toks_[w - 1] : nullptr);
        ++r;
        continue;
      }
      Lite cur = t;
      w = moveDown(w, kept, r);
      tick();
      r = mergeOperator(cur, r, to);
      if (cur.type == TokenType::Number)
        w = putNumber(cur, w, from);
      else
        toks_[w++] = cur;
      kept = r;
    }
    w = moveDown(w, kept, to);
    owner_.checkTime();
    emitStretch(list, from, w);
  }

  // The tokens [from, to) into the list, constructed in its room where it gives one: the
  // counts stay in registers, which matters for the many tokens a run of blanks becomes.
  void emitStretch(TokenList& list, size_t from, size_t to) {
    if (onlyTaken_)
      emitStretch<true, true>(list, from, to);
    else if (sink_)
      emitStretch<true, false>(list, from, to);
    else
      emitStretch<false, false>(list, from, to);
  }

  template <bool kTake, bool kOnlyTaken>
  void emitStretch(TokenList& list, size_t from, size_t to) {
    // No more than the tokens pass 1 has made so far can come out, a blank run counted as
    // its characters.
    Token* out = list.beginFill(listTokensMade_ - (static_cast<size_t>(list.count()) - listStart_));
    if (!out) {
      const int32_t first = list.count();
      for (size_t r = from; r < to; ++r) emitOne(list, toks_[r]);
      takeFrom(list, first);
      return;
    }
    const int32_t base = list.count();
    int32_t k = 0;
    // The tokens for the sink, written whether taken or not so that the many blank tokens
    // cost no branch; a stretch's blank runs give none but the list's first token.
    Token** taken = nullptr;
    size_t n = 0;
    if constexpr (kTake) taken = sink_->room(to - from + 1);
    for (size_t r = from; r < to; ++r) {
      const Lite& t = toks_[r];
      if (t.blank && t.length > 1) {
        const char* chars = code_.data() + t.begin;
        if constexpr (kTake) {
          if (base + k == 0) taken[n++] = out;
        }
        if constexpr (kOnlyTaken) {
          // Only the list's first token of all the run's single characters is taken.
          if (base + k == 0) {
            new (out) Token(0, t.line, t.col, TokenType::Char, TokenText::borrowed({chars, 1}));
            ++k;
          }
          continue;
        }
        for (uint32_t i = 0; i < t.length; ++i, ++k)
          new (out + k) Token(base + k, t.line, t.col + static_cast<int32_t>(i), TokenType::Char,
                              TokenText::borrowed({chars + i, 1}));
        continue;
      }
      const std::string_view content = t.composed ? list.keepText(text(t)) : text(t);
      new (out + k) Token(base + k, t.line, t.col, t.type, TokenText::borrowed(content));
      if constexpr (kTake) {
        // Blank "char" tokens are the ones pass 1 marked: none of them changes afterwards.
        taken[n] = out + k;
        const bool take = !(t.blank && t.type == TokenType::Char) || base + k == 0;
        n += take;
        if constexpr (kOnlyTaken) {
          // The next token takes this place when this one is left out.
          k += take;
          continue;
        }
      }
      ++k;
    }
    list.endFill(static_cast<size_t>(k));
    if constexpr (kTake) {
      if (n) sink_->take(n);
    }
  }

  // The sink's tokens among the list's from index `first` on, for tokens put there one by one.
  void takeFrom(TokenList& list, int32_t first) {
    if (!sink_) return;
    Token** taken = sink_->room(static_cast<size_t>(list.count() - first));
    size_t n = 0;
    for (int32_t i = first; i < list.count(); ++i) {
      Token* token = list.getByIndex(i);
      if (i == 0 || !isBlankToken(token)) taken[n++] = token;
    }
    if (n) sink_->take(n);
  }

  // Pass 5 for a number that pass 3 made and that goes to index w: a "-" before it, with
  // only spaces between, takes it in. Returns the index after the result.
  size_t putNumber(const Lite& number, size_t w, size_t from) {
    size_t i = w;
    while (i > from && isSpaces(toks_[i - 1])) --i;
    if (i > from && text(toks_[i - 1]) == "-") {
      Lite& minus = toks_[i - 1];
      minus.type = TokenType::Number;
      appendText(minus, number);
      return i;
    }
    toks_[w] = number;
    return w + 1;
  }

  void emitOne(TokenList& list, const Lite& t) {
    if (t.blank && t.length > 1) {
      list.emplaceKeptChars(t.line, t.col, TokenType::Char, text(t));
      return;
    }
    if (t.composed)
      list.emplace(t.line, t.col, t.type, text(t));
    else
      list.emplaceKept(t.line, t.col, t.type, text(t));
  }

  PHPCodeTokenizer& owner_;
  TokenSink* sink_;
  const bool onlyTaken_;  // blank tokens need not go into the list
  std::string_view code_;
  const bool hasProgress_;
  // Whether pass 1 makes one token of a run of blank characters after the first token; only
  // the last step splits it again. No pass merges into blank tokens, and where passes look
  // at them a run acts as its characters would, except in the body of a nowdoc whose
  // identifier is blank.
  bool runs_ = true;
  size_t lastDocStart_ = 0;  // index of the last nowdoc start pass 1 made, from the text's start
  ScratchLease lease_;
  std::vector<Line>& lines_;
  size_t rawTotal_ = 0;
  size_t tokenBound_ = 0;  // at least the number of tokens pass 1 makes
  size_t nextLine_ = 0;
  uint32_t visits_ = 0;   // the time is looked at every so many visits
  size_t dropped_ = 0;    // tokens removed from the front of the array, all of them finished
  size_t consumed_ = 0;  // raw characters pass 1 has taken into tokens
  // The tokens of the list that pass 1's tokens would give without any merge, and the
  // list's count before the run.
  size_t listTokensMade_ = 0;
  size_t listStart_ = 0;
  PlainArray<Lite>& toks_;
  std::string& composed_;  // texts that are not slices of the source, side by side
};

int32_t PHPCodeTokenizer::execute(std::string_view code, TokenList& tokenList) {
  return execute(code, tokenList, nullptr);
}

int32_t PHPCodeTokenizer::execute(std::string_view code, TokenList& tokenList, TokenSink* sink,
                                  bool onlyTaken) {
  TokenizerRun run(*this, code, sink, sink && onlyTaken);
  return run.run(tokenList);
}

void PHPCodeTokenizer::checkTime() const {
  if ((threadCpuNs() - startCpuNs_) / 1'000'000 > maxTime_) throw MaxTimeExceededError();
}

void PHPCodeTokenizer::reportProgress(int32_t percent) {
  if (!onProgress || percent <= prevPct_) return;
  onProgress(percent);
  prevPct_ = percent;
}

}  // namespace qm::php
