/*
 * Compiles a filter text with and, or, not, like and in into a flat vector of nodes, then tests it
 * against column arrays, for a single row or for a range of rows into a bitmap. The compiler is a
 * recursive-descent parser with one token of lookahead, and it adds children before their parent,
 * which refers to them by index. Where a field meets a constant it picks a node kind from the
 * field's type and the constant, so the work of converting the constant is done once. Nodes keep
 * field positions from the compile-time field list, so the columns given at evaluation must be in
 * that same order. A filter that cannot be compiled throws FilterError with a position counted in
 * characters from 1.
 */
#include "support/filter_expression.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "support/cell_text.h"
#include "support/text.h"

namespace qm {

namespace {

enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge };

// Gives the operator to use when the two operands trade places: 5 < x becomes x > 5. This is not
// negation, so Lt turns into Gt and not into Ge.
CmpOp mirror(CmpOp op) {
  switch (op) {
    case CmpOp::Eq: return CmpOp::Eq;
    case CmpOp::Ne: return CmpOp::Ne;
    case CmpOp::Lt: return CmpOp::Gt;
    case CmpOp::Gt: return CmpOp::Lt;
    case CmpOp::Le: return CmpOp::Ge;
    case CmpOp::Ge: return CmpOp::Le;
  }
  return op;
}

template <typename T>
bool applyOp(CmpOp op, const T& a, const T& b) {
  switch (op) {
    case CmpOp::Eq: return a == b;
    case CmpOp::Ne: return !(a == b);
    case CmpOp::Lt: return a < b;
    case CmpOp::Gt: return b < a;
    case CmpOp::Le: return !(b < a);
    case CmpOp::Ge: return !(a < b);
  }
  return false;
}

// Turns a three-way comparison result into the operator's answer; only the sign of c counts.
bool applyOrder(CmpOp op, int c) {
  switch (op) {
    case CmpOp::Eq: return c == 0;
    case CmpOp::Ne: return c != 0;
    case CmpOp::Lt: return c < 0;
    case CmpOp::Gt: return c > 0;
    case CmpOp::Le: return c <= 0;
    case CmpOp::Ge: return c >= 0;
  }
  return false;
}

// Folding goes byte by byte, so texts of different length can be told apart at once in both modes.
// The empty check keeps memcmp from being handed a null pointer by an empty view.
bool equalText(std::string_view a, std::string_view b, bool ci) {
  if (a.size() != b.size()) return false;
  if (!ci) return a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (text::asciiLower(a[i]) != text::asciiLower(b[i])) return false;
  return true;
}

// The whole trimmed text must be one integer that fits in 64 bits: " 12 " passes, while "12x",
// "+12" and "1.0" fail.
bool parseInt(std::string_view s, std::int64_t& out) {
  s = text::trim(s);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Exponents are accepted here, so the quoted text '1e3' is the number 1000. As with parseInt,
// anything left over after the number makes it fail.
bool parseDouble(std::string_view s, double& out) {
  s = text::trim(s);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Boolean counts as numeric because its cells take part in comparisons as 0 or 1.
bool isNumericType(FieldType t) {
  return t == FieldType::AutoInc || t == FieldType::Integer || t == FieldType::Float ||
         t == FieldType::Boolean;
}

// Rows are packed 64 to a word, lowest bit first: row 70 is bit 6 of word 1.
bool bitAt(const std::uint64_t* bits, std::uint32_t row) { return (bits[row >> 6] >> (row & 63)) & 1u; }

// For an empty cell neither the arena pointer nor the offset is used.
std::string_view textAt(const FilterColumn& c, std::uint32_t row) {
  const TextRef& r = c.texts[row];
  return r.length == 0 ? std::string_view() : std::string_view(c.arena + r.offset, r.length);
}

// Integers pass through double, so beyond 2^53 neighbouring values can become equal. Text columns
// give 0, but the evaluators call this for numeric fields only.
double numberAt(const FilterColumn& c, std::uint32_t row) {
  switch (c.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: return static_cast<double>(c.ints[row]);
    case FieldType::Float: return c.floats[row];
    case FieldType::Boolean: return bitAt(c.bits, row) ? 1 : 0;
    case FieldType::String:
    case FieldType::Memo: break;
  }
  return 0;
}

// The text form of a cell, as the table's asString gives it. `buffer` holds formatted numbers.
std::string_view textFormAt(const FilterColumn& c, std::uint32_t row, std::string& buffer) {
  // For numbers the returned view points into the buffer, so it is valid only until the buffer is
  // changed or destroyed.
  switch (c.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: buffer = cell::formatInteger(c.ints[row]); return buffer;
    case FieldType::Float: buffer = cell::formatFloat(c.floats[row]); return buffer;
    case FieldType::Boolean: return bitAt(c.bits, row) ? "1" : "0";
    case FieldType::String:
    case FieldType::Memo: return textAt(c, row);
  }
  return {};
}

// Bytes in the UTF-8 sequence starting with c.
size_t sequenceLength(unsigned char c) {
  // A stray continuation byte (0x80 to 0xBF) counts as one byte, so malformed text still moves
  // forward.
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

}  // namespace

// Walks text and pattern together and remembers only the latest '%'. On a mismatch the pattern
// returns to just after that '%', which then swallows one more character. For "abcbd" and "a%bd",
// the 'b' at index 1 matches but 'c' is not 'd'; the retry at index 2 fails, and the one at index
// 3 matches "bd" to the end. Earlier '%' signs need no retry, since the latest one can absorb
// whatever they would have.
bool likeMatch(std::string_view s, std::string_view p, bool caseInsensitive, char escape) {
  size_t si = 0;
  size_t pi = 0;
  size_t starP = std::string_view::npos;
  size_t starS = 0;
  auto same = [&](char a, char b) {
    return caseInsensitive ? text::asciiLower(a) == text::asciiLower(b) : a == b;
  };
  // An escape character makes the pattern character after it a plain one.
  auto isEscape = [&](size_t i) { return escape != '\0' && p[i] == escape && i + 1 < p.size(); };
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '%') {
      starP = ++pi;
      starS = si;
      continue;
    }
    if (pi < p.size() && p[pi] == '_') {
      // '_' stands for one UTF-8 character and not one byte, so a two-byte letter needs a single
      // '_'. The min keeps a sequence cut off at the end of the text from running past it.
      si += std::min(sequenceLength(static_cast<unsigned char>(s[si])), s.size() - si);
      ++pi;
      continue;
    }
    // With '!' as escape, the pattern "!%" arrives here at '!', since the wildcard tests above saw
    // no '%' there. The '%' is then compared as a plain character and both pattern bytes are
    // passed together.
    const size_t literal = pi < p.size() && isEscape(pi) ? pi + 1 : pi;
    if (literal < p.size() && same(p[literal], s[si])) {
      ++si;
      pi = literal + 1;
      continue;
    }
    // Without a '%' behind it the pattern has only one possible alignment, so the first mismatch
    // decides.
    if (starP == std::string_view::npos) return false;
    pi = starP;
    // The '%' grows by a whole character, so in well-formed text a retry does not start inside a
    // sequence.
    starS += std::min(sequenceLength(static_cast<unsigned char>(s[starS])), s.size() - starS);
    si = starS;
  }
  while (pi < p.size() && p[pi] == '%') ++pi;
  // Once the text is used up, only '%' signs can match the nothing that remains; any other rest
  // means the text was too short.
  return pi == p.size();
}

// IntCmp through Like test one field against a constant. Generic takes the pairs those cannot
// express, such as two fields, or a number field and a text that is no number.
enum class NodeKind { Const, And, Or, Not, IntCmp, FloatCmp, BoolCmp, TextCmp, Like, Generic };

// One operand of a comparison that is evaluated per row (Generic nodes).
struct Operand {
  bool isField = false;
  int field = -1;
  bool numeric = false;  // compares as a number
  double number = 0;
  std::string text;
};

// One struct serves every kind, and kind decides which members count: i is the constant of IntCmp
// and BoolCmp, f that of FloatCmp, and field is the column's position for these, TextCmp and Like.
struct FilterExpression::Node {
  NodeKind kind = NodeKind::Const;
  CmpOp op = CmpOp::Eq;
  bool value = true;  // Const
  int field = -1;
  std::int64_t i = 0;
  double f = 0;
  std::string text;  // TextCmp constant, Like pattern
  bool caseInsensitive = false;
  bool negate = false;  // Like
  char escape = '\0';   // Like
  // Indexes into the expression's node vector and not pointers, because the vector moves its
  // elements as it grows.
  std::vector<int> children;
  Operand a, b;  // Generic
};

using Node = FilterExpression::Node;

// ---- compiler ----

class FilterCompiler {
 public:
  // The text and the field list are only referred to, so both must live until run returns. The
  // finished expression holds its own copies of the strings it needs.
  FilterCompiler(std::string_view text, const std::vector<FieldDef>& fields, bool ci)
      : src_(text), fields_(fields), ci_(ci) {}

  std::unique_ptr<FilterExpression> run() {
    auto expr = std::unique_ptr<FilterExpression>(new FilterExpression());
    out_ = expr.get();
    std::string_view trimmed = text::trimLeft(src_);
    // pos_ counts from the start of the untrimmed text, so that error positions include the
    // leading blanks.
    pos_ = src_.size() - trimmed.size();
    // "and a = 1" compiles like "a = 1". The character after the word is checked so that a field
    // such as android is not cut in two.
    if (text::startsWithIgnoreCase(trimmed, "and") &&
        (trimmed.size() == 3 || text::isBlankChar(trimmed[3]) || trimmed[3] == '('))
      pos_ += 3;
    advance();
    // An empty or blank filter accepts each row, and so does a lone "and".
    if (tok_.kind == Tok::End) {
      expr->root_ = addConst(true);
      return expr;
    }
    expr->root_ = parseOr();
    // parseOr stops at the first token it cannot use, so a second expression or a stray ')' shows
    // up here.
    if (tok_.kind != Tok::End) fail(tok_.start, "unexpected '" + tokenText() + "' after the end of the expression");
    return expr;
  }

 private:
  // Keywords have no kind of their own: they arrive as Ident and isKeyword tells them apart. A
  // name in brackets or backquotes is a Field, so [and] can name a column.
  enum class Tok { End, Ident, Field, String, Number, Op, LParen, RParen, Comma, Minus };
  struct Token {
    Tok kind = Tok::End;
    size_t start = 0;
    size_t end = 0;
    std::string value;  // identifier, string contents, number text, operator
  };
  // Int and Bool keep their value in i and Float keeps it in f. The text is filled for all four
  // kinds, because any literal may end up compared as text.
  struct Lit {
    enum Kind { Int, Float, Text, Bool } kind = Int;
    std::int64_t i = 0;
    double f = 0;
    std::string text;  // text value, or the number's source text
  };
  // One side of a comparison: a field when isField is set, otherwise the literal. The start offset
  // and the source text are there for error messages.
  struct Side {
    bool isField = false;
    int field = -1;
    Lit lit;
    size_t start = 0;
    std::string source;
  };

  // Turns a byte offset into a character position. With a two-byte first letter in "é = ?", the
  // '?' is at byte offset 5 with four characters before it, so it is reported at 5.
  [[noreturn]] void fail(size_t bytePos, const std::string& problem) const {
    size_t chars = text::utf8Length(src_.substr(0, std::min(bytePos, src_.size())));
    throw FilterError(chars + 1, problem);
  }

  std::string tokenText() const {
    if (tok_.kind == Tok::End) return "end of filter";
    return std::string(src_.substr(tok_.start, tok_.end - tok_.start));
  }

  // Bytes from 0x80 up are taken as letters, which lets non-ASCII UTF-8 names go without brackets.
  // The cast matters where char is signed, as such bytes would be negative.
  static bool identStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
  }
  static bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // Puts the next token into tok_ and leaves pos_ just behind it. The parse functions rely on tok_
  // being the first token not yet used, so each one calls this after consuming a token.
  void advance() {
    while (pos_ < src_.size() && text::isBlankChar(src_[pos_])) ++pos_;
    tok_ = Token{};
    tok_.start = pos_;
    if (pos_ >= src_.size()) {
      tok_.kind = Tok::End;
      tok_.end = pos_;
      return;
    }
    char c = src_[pos_];
    if (identStart(c)) {
      size_t e = pos_;
      while (e < src_.size() && identChar(src_[e])) ++e;
      tok_.kind = Tok::Ident;
      tok_.value.assign(src_.substr(pos_, e - pos_));
      pos_ = e;
    } else if (c == '[' || c == '`') {
      char close = c == '[' ? ']' : '`';
      size_t e = src_.find(close, pos_ + 1);
      if (e == std::string_view::npos) fail(pos_, std::string("missing '") + close + "' after field name");
      tok_.kind = Tok::Field;
      // Blanks just inside the brackets are dropped, so [ a ] names a. The first closing character
      // ends the name, and there is no way to write it within one.
      tok_.value.assign(text::trim(src_.substr(pos_ + 1, e - pos_ - 1)));
      pos_ = e + 1;
    } else if (c == '\'') {
      size_t e = pos_ + 1;
      std::string v;
      for (;;) {
        if (e >= src_.size()) fail(tok_.start, "unterminated string");
        if (src_[e] == '\'') {
          // Two quotes in a row stand for one quote inside the string: 'it''s' gives it's.
          if (e + 1 < src_.size() && src_[e + 1] == '\'') {
            v += '\'';
            e += 2;
            continue;
          }
          ++e;
          break;
        }
        v += src_[e++];
      }
      tok_.kind = Tok::String;
      tok_.value = std::move(v);
      pos_ = e;
    } else if (digit(c) || (c == '.' && pos_ + 1 < src_.size() && digit(src_[pos_ + 1]))) {
      size_t e = pos_;
      while (e < src_.size() && digit(src_[e])) ++e;
      // Both "5." and ".5" are numbers. A sign is not part of the token; parseOperand joins it on.
      if (e < src_.size() && src_[e] == '.') {
        ++e;
        while (e < src_.size() && digit(src_[e])) ++e;
      }
      // A letter or underscore directly after the digits is an error at that character, so 1e5 and
      // 12abc are rejected and do not split into two tokens.
      if (e < src_.size() && identChar(src_[e])) fail(e, "unexpected character '" + std::string(1, src_[e]) + "' in number");
      tok_.kind = Tok::Number;
      tok_.value.assign(src_.substr(pos_, e - pos_));
      pos_ = e;
    } else if (c == '(' || c == ')' || c == ',' || c == '-') {
      tok_.kind = c == '(' ? Tok::LParen : c == ')' ? Tok::RParen : c == ',' ? Tok::Comma : Tok::Minus;
      ++pos_;
    } else if (c == '=' || c == '<' || c == '>' || c == '!') {
      size_t e = pos_ + 1;
      // The two-character operators are taken first, so "<=" is not read as "<" followed by "=".
      if (e < src_.size() && ((c == '<' && (src_[e] == '>' || src_[e] == '=')) || (c == '>' && src_[e] == '=') ||
                              (c == '!' && src_[e] == '=')))
        ++e;
      tok_.value.assign(src_.substr(pos_, e - pos_));
      if (tok_.value == "!") fail(pos_, "unexpected character '!'");
      tok_.kind = Tok::Op;
      pos_ = e;
    } else {
      fail(pos_, "unexpected character '" + std::string(1, c) + "'");
    }
    tok_.end = pos_;
  }

  bool isKeyword(std::string_view kw) const {
    return tok_.kind == Tok::Ident && text::equalsIgnoreCase(tok_.value, kw);
  }

  // Returns the new node's index. Adding may reallocate the vector, so a parent is built as a
  // local Node and added after its children, and no reference into the vector is kept meanwhile.
  int add(Node n) {
    out_->nodes_.push_back(std::move(n));
    return static_cast<int>(out_->nodes_.size()) - 1;
  }

  int addConst(bool v) {
    Node n;
    n.kind = NodeKind::Const;
    n.value = v;
    return add(std::move(n));
  }

  // "or" binds loosest: in "p or q and r" the right operand is the whole "q and r". A chain gives
  // one Or node with all its operands as children, and a single operand is returned without a
  // wrapper.
  int parseOr() {
    int left = parseAnd();
    if (!isKeyword("or")) return left;
    Node n;
    n.kind = NodeKind::Or;
    n.children.push_back(left);
    while (isKeyword("or")) {
      advance();
      n.children.push_back(parseAnd());
    }
    return add(std::move(n));
  }

  int parseAnd() {
    int left = parseNot();
    if (!isKeyword("and")) return left;
    Node n;
    n.kind = NodeKind::And;
    n.children.push_back(left);
    while (isKeyword("and")) {
      advance();
      n.children.push_back(parseNot());
    }
    return add(std::move(n));
  }

  // Each "not" and each parenthesis passes through here once more, so the count bounds the
  // parser's recursion and also the depth of the tree that evaluation later recurses over. The
  // 201st level fails.
  int parseNot() {
    if (++depth_ > kMaxDepth) fail(tok_.start, "expression nested too deeply");
    int node = parseNotBody();
    --depth_;
    return node;
  }

  int parseNotBody() {
    // "not" covers only the next comparison or parenthesis, so "not p and q" means "(not p) and
    // q".
    if (isKeyword("not")) {
      advance();
      Node n;
      n.kind = NodeKind::Not;
      n.children.push_back(parseNot());
      return add(std::move(n));
    }
    if (tok_.kind == Tok::LParen) {
      size_t open = tok_.start;
      advance();
      // Parentheses leave no node behind; they only decide which nodes become children of which.
      int inner = parseOr();
      if (tok_.kind != Tok::RParen) {
        if (tok_.kind == Tok::End) fail(tok_.start, "expected ')' to close the '(' at position " +
                                                        std::to_string(text::utf8Length(src_.substr(0, open)) + 1));
        fail(tok_.start, "expected ')' but found '" + tokenText() + "'");
      }
      advance();
      return inner;
    }
    return parseComparison();
  }

  // Reads one field name or literal and moves past it. Everything else fails at the token's
  // position.
  Side parseOperand() {
    Side s;
    s.start = tok_.start;
    switch (tok_.kind) {
      case Tok::End: fail(tok_.start, "expected a field name or a value at the end of the filter");
      case Tok::Ident:
        // The text form is "1" or "0", the same as textFormAt gives for a Boolean cell. A column
        // called true has to be written [true].
        if (isKeyword("true") || isKeyword("false")) {
          s.lit.kind = Lit::Bool;
          s.lit.i = isKeyword("true") ? 1 : 0;
          s.lit.text.assign(1, s.lit.i ? '1' : '0');
          break;
        }
        // These words cannot start an operand unbracketed. "escape" is not among them, so a field
        // of that name may be written plainly.
        if (isKeyword("and") || isKeyword("or") || isKeyword("not") || isKeyword("like") || isKeyword("in"))
          fail(tok_.start, "expected a field name or a value but found '" + tokenText() + "'");
        [[fallthrough]];
      case Tok::Field: {
        s.isField = true;
        s.field = lookupField(tok_.value, tok_.start);
        break;
      }
      case Tok::String:
        s.lit.kind = Lit::Text;
        s.lit.text = tok_.value;
        break;
      case Tok::Minus:
      case Tok::Number: {
        bool negative = tok_.kind == Tok::Minus;
        // The minus is a token of its own, so blanks may follow it: "- 5" gives the number text
        // "-5".
        if (negative) {
          advance();
          if (tok_.kind != Tok::Number) fail(tok_.start, "expected a number after '-'");
        }
        std::string num = (negative ? "-" : "") + tok_.value;
        numberLiteral(num, s.lit);
        break;
      }
      case Tok::Op:
      case Tok::LParen:
      case Tok::RParen:
      case Tok::Comma: fail(tok_.start, "expected a field name or a value but found '" + tokenText() + "'");
    }
    // Taken before advance, while tok_ is still the operand's last token, so a leading minus is
    // included.
    s.source.assign(src_.substr(s.start, tok_.end - s.start));
    advance();
    return s;
  }

  // Tries an integer first: 10 is Int and 10.0 is Float, as is 9223372036854775808, which is one
  // too large for 64 bits. The text stays as written, so a comparison with a text column sees 1.50
  // and not 1.5.
  static void numberLiteral(const std::string& num, Lit& lit) {
    lit.text = num;
    if (parseInt(num, lit.i)) {
      lit.kind = Lit::Int;
      lit.f = static_cast<double>(lit.i);
      return;
    }
    lit.kind = Lit::Float;
    parseDouble(num, lit.f);
  }

  // Names match without regard to case, and the first field in the list wins when two differ only
  // in case.
  int lookupField(const std::string& name, size_t at) const {
    for (size_t i = 0; i < fields_.size(); ++i)
      if (text::equalsIgnoreCase(fields_[i].name, name)) return static_cast<int>(i);
    fail(at, "unknown field '" + name + "'");
  }

  FieldType typeOf(const Side& s) const { return fields_[static_cast<size_t>(s.field)].type; }
  const std::string& nameOf(const Side& s) const { return fields_[static_cast<size_t>(s.field)].name; }

  // Reads the left operand, then lets the next token choose the form: an operator, like, in, or
  // nothing more. The last form is open only to a Boolean field and to the words true and false.
  int parseComparison() {
    Side left = parseOperand();
    if (tok_.kind == Tok::Op) {
      size_t opPos = tok_.start;
      CmpOp op = opFrom(tok_.value);
      advance();
      Side right = parseOperand();
      return comparison(left, op, right, opPos);
    }
    bool negate = false;
    if (isKeyword("not")) {
      negate = true;
      advance();
      if (!isKeyword("like") && !isKeyword("in")) fail(tok_.start, "expected 'like' or 'in' after 'not'");
    }
    if (isKeyword("like")) {
      advance();
      // Checked before parseOperand, which would also take a field name or a negative number. An
      // unquoted number is used as a pattern through its text.
      if (tok_.kind != Tok::String && tok_.kind != Tok::Number)
        fail(tok_.start, "expected a quoted pattern after 'like'");
      Side pattern = parseOperand();
      char escape = '\0';
      if (isKeyword("escape")) {
        advance();
        // The size is in bytes, so the escape must be a single-byte character; a non-ASCII one is
        // refused.
        if (tok_.kind != Tok::String || tok_.value.size() != 1)
          fail(tok_.start, "expected one quoted character after 'escape'");
        escape = tok_.value[0];
        advance();
      }
      return like(left, pattern, negate, escape);
    }
    if (isKeyword("in")) {
      advance();
      if (tok_.kind != Tok::LParen) fail(tok_.start, "expected '(' after 'in'");
      advance();
      // "x in (1, 2)" becomes an Or of x = 1 and x = 2, and each item chooses its own node kind.
      // An empty list fails in parseOperand at the ')', so this Or has at least one child, which
      // evalBlock depends on.
      Node any;
      any.kind = NodeKind::Or;
      for (;;) {
        size_t at = tok_.start;
        // Names are refused before parseOperand could resolve them, so the list holds literals
        // only.
        if (tok_.kind == Tok::Ident || tok_.kind == Tok::Field) {
          if (!isKeyword("true") && !isKeyword("false")) fail(at, "expected a value in the 'in' list");
        }
        Side item = parseOperand();
        any.children.push_back(comparison(left, CmpOp::Eq, item, at));
        if (tok_.kind == Tok::Comma) {
          advance();
          continue;
        }
        if (tok_.kind != Tok::RParen) fail(tok_.start, "expected ',' or ')' in the 'in' list");
        advance();
        break;
      }
      int node = add(std::move(any));
      if (!negate) return node;
      Node n;
      n.kind = NodeKind::Not;
      n.children.push_back(node);
      return add(std::move(n));
    }
    // These are the only tokens that may follow an operand standing alone; with another one an
    // operator is missing.
    bool atEnd = tok_.kind == Tok::End || tok_.kind == Tok::RParen || isKeyword("and") || isKeyword("or");
    if (!atEnd) fail(tok_.start, "expected a comparison operator but found '" + tokenText() + "'");
    if (left.isField) {
      if (typeOf(left) != FieldType::Boolean)
        fail(left.start, "field '" + nameOf(left) + "' is not Boolean; compare it with a value");
      // A Boolean field by itself gives the same node as the field compared with true.
      Node n;
      n.kind = NodeKind::BoolCmp;
      n.field = left.field;
      n.op = CmpOp::Eq;
      n.i = 1;
      return add(std::move(n));
    }
    if (left.lit.kind == Lit::Bool) return addConst(left.lit.i != 0);
    fail(tok_.start, "expected a comparison after '" + left.source + "'");
  }

  // The tokenizer produces only =, <>, !=, <, >, <= and >=, so what is left at the end is >=.
  static CmpOp opFrom(const std::string& op) {
    if (op == "=") return CmpOp::Eq;
    if (op == "<>" || op == "!=") return CmpOp::Ne;
    if (op == "<") return CmpOp::Lt;
    if (op == ">") return CmpOp::Gt;
    if (op == "<=") return CmpOp::Le;
    return CmpOp::Ge;
  }

  Operand operandOf(const Side& s) const {
    Operand o;
    if (s.isField) {
      o.isField = true;
      o.field = s.field;
      o.numeric = isNumericType(typeOf(s));
      return o;
    }
    o.text = s.lit.text;
    switch (s.lit.kind) {
      case Lit::Int:
      case Lit::Bool: o.numeric = true; o.number = static_cast<double>(s.lit.i); break;
      case Lit::Float: o.numeric = true; o.number = s.lit.f; break;
      case Lit::Text: o.numeric = false; break;
    }
    return o;
  }

  // Handles two fields, two literals, and a number field against a text that does not read as a
  // number. When both sides are numeric they compare as doubles, otherwise by their text forms.
  int generic(const Side& l, CmpOp op, const Side& r) {
    Node n;
    n.kind = NodeKind::Generic;
    n.op = op;
    n.a = operandOf(l);
    n.b = operandOf(r);
    n.caseInsensitive = ci_;
    // A number compared with a text compares as text unless the text is a number.
    if (n.a.numeric != n.b.numeric) {
      // Only a literal can be turned into a number here, as a field's cells are not known yet. A
      // number column against a text column therefore compares as text in each row.
      Operand& t = n.a.numeric ? n.b : n.a;
      if (!t.isField && parseDouble(t.text, t.number)) t.numeric = true;
    }
    // Two literals have the same result for each row, so it is worked out now: 5 = '5.0' becomes a
    // true constant, with both sides read as numbers.
    if (!n.a.isField && !n.b.isField) {
      bool v = n.a.numeric && n.b.numeric ? applyOp(op, n.a.number, n.b.number)
                                          : applyOrder(op, text::compareText(n.a.text, n.b.text, ci_));
      return addConst(v);
    }
    return add(std::move(n));
  }

  // Brings the field to the left, then picks the node kind from its type and the literal. The
  // sides are taken by value, so swapping them leaves the caller's copy alone, which an in list
  // uses again for its next item.
  int comparison(Side l, CmpOp op, Side r, size_t opPos) {
    if (!l.isField && r.isField) {
      std::swap(l, r);
      op = mirror(op);
    }
    if (!l.isField || r.isField) return generic(l, op, r);
    const Lit& lit = r.lit;
    Node n;
    n.field = l.field;
    n.op = op;
    switch (typeOf(l)) {
      case FieldType::AutoInc:
      case FieldType::Integer: {
        std::int64_t iv = 0;
        double fv = 0;
        // For an integer column '42' and true become the integers 42 and 1, while '4.5' falls to
        // the double comparison below. A text such as 'abc' is no number at all and is compared
        // with the cell's text form.
        if (lit.kind == Lit::Int || lit.kind == Lit::Bool || (lit.kind == Lit::Text && parseInt(lit.text, iv))) {
          n.kind = NodeKind::IntCmp;
          n.i = lit.kind == Lit::Text ? iv : lit.i;
          return add(std::move(n));
        }
        if (lit.kind == Lit::Float || (lit.kind == Lit::Text && parseDouble(lit.text, fv))) {
          n.kind = NodeKind::FloatCmp;
          n.f = lit.kind == Lit::Float ? lit.f : fv;
          return add(std::move(n));
        }
        return generic(l, op, r);
      }
      case FieldType::Float: {
        double fv = 0;
        // parseDouble runs only for a text literal, so fv has a meaning only in that case.
        if (lit.kind != Lit::Text || parseDouble(lit.text, fv)) {
          n.kind = NodeKind::FloatCmp;
          n.f = lit.kind == Lit::Text ? fv : (lit.kind == Lit::Float ? lit.f : static_cast<double>(lit.i));
          return add(std::move(n));
        }
        return generic(l, op, r);
      }
      case FieldType::Boolean: {
        n.kind = NodeKind::BoolCmp;
        switch (lit.kind) {
          case Lit::Bool:
          // Whole numbers other than 0 and 1 are kept as they are: a Boolean field = 5 compiles
          // and is false for each row, since its cells count as 0 or 1.
          case Lit::Int: n.i = lit.i; return add(std::move(n));
          case Lit::Float:
            if (lit.f == 0 || lit.f == 1) {
              n.i = static_cast<std::int64_t>(lit.f);
              return add(std::move(n));
            }
            break;
          case Lit::Text: {
            std::string_view t = text::trim(lit.text);
            if (t == "1" || text::equalsIgnoreCase(t, "true")) {
              n.i = 1;
              return add(std::move(n));
            }
            if (t == "0" || text::equalsIgnoreCase(t, "false")) {
              n.i = 0;
              return add(std::move(n));
            }
            break;
          }
        }
        // Unlike the number types, a Boolean field has no fallback to text, so a literal such as
        // 'maybe' or 0.5 is an error.
        fail(r.start, "Boolean field '" + nameOf(l) + "' cannot be compared with " + r.source);
      }
      case FieldType::String:
      case FieldType::Memo:
        n.kind = NodeKind::TextCmp;
        // Literals of other kinds are compared by their text: a text field = 1.50 looks for
        // "1.50", and = true looks for "1".
        n.text = lit.text;
        n.caseInsensitive = ci_;
        return add(std::move(n));
    }
    fail(opPos, "cannot compare these values");
  }

  // With a literal on the left the result is settled at once. Comparing with negate flips it:
  // 'abc' not like 'a%' matches, so the constant is false.
  int like(const Side& l, const Side& pattern, bool negate, char escape) {
    if (!l.isField) {
      bool v = likeMatch(l.lit.text, pattern.lit.text, ci_, escape);
      return addConst(v != negate);
    }
    Node n;
    n.kind = NodeKind::Like;
    n.field = l.field;
    n.text = pattern.lit.text;
    n.caseInsensitive = ci_;
    n.negate = negate;
    n.escape = escape;
    return add(std::move(n));
  }

  std::string_view src_;
  const std::vector<FieldDef>& fields_;
  bool ci_;
  size_t pos_ = 0;
  Token tok_;
  static constexpr int kMaxDepth = 200;
  int depth_ = 0;
  // Not owned: run holds the expression, and this is used only while run is working.
  FilterExpression* out_ = nullptr;
};

// ---- evaluation ----

namespace {

// A multiple of 64, so each block starts on a fresh output word. One block's bitmap is 64 words,
// or 512 bytes, which is what evalBlock puts on the stack for each nested And or Or.
constexpr std::uint32_t kBlock = 4096;
constexpr size_t kBlockWords = kBlock / 64;

// Bit j of word w is the answer for row first + w * 64 + j. With count 70 the second word gets 6
// answers, and its other bits stay zero.
template <typename Pred>
void fillBits(std::uint32_t first, std::uint32_t count, std::uint64_t* out, Pred pred) {
  std::uint32_t words = (count + 63) / 64;
  for (std::uint32_t w = 0; w < words; ++w) {
    std::uint32_t base = first + w * 64;
    std::uint32_t n = std::min<std::uint32_t>(64, count - w * 64);
    std::uint64_t bits = 0;
    for (std::uint32_t j = 0; j < n; ++j) bits |= static_cast<std::uint64_t>(pred(base + j)) << j;
    out[w] = bits;
  }
}

// The operator is chosen once, outside the row loop, so each loop runs with a single fixed
// comparison.
template <typename T>
void compareColumn(const T* col, CmpOp op, T c, std::uint32_t first, std::uint32_t count, std::uint64_t* out) {
  switch (op) {
    case CmpOp::Eq: fillBits(first, count, out, [=](std::uint32_t r) { return col[r] == c; }); return;
    case CmpOp::Ne: fillBits(first, count, out, [=](std::uint32_t r) { return col[r] != c; }); return;
    case CmpOp::Lt: fillBits(first, count, out, [=](std::uint32_t r) { return col[r] < c; }); return;
    case CmpOp::Gt: fillBits(first, count, out, [=](std::uint32_t r) { return col[r] > c; }); return;
    case CmpOp::Le: fillBits(first, count, out, [=](std::uint32_t r) { return col[r] <= c; }); return;
    case CmpOp::Ge: fillBits(first, count, out, [=](std::uint32_t r) { return col[r] >= c; }); return;
  }
}

// Marks the bits of word w that belong to a row: for count 70, word 0 is all ones and word 1 is
// 0x3F. A full word is handled apart because shifting a 64-bit value by 64 is undefined.
std::uint64_t wordMask(std::uint32_t count, std::uint32_t w) {
  std::uint32_t n = std::min<std::uint32_t>(64, count - w * 64);
  return n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

bool matchNode(const std::vector<Node>& nodes, int index, const std::vector<FilterColumn>& cols,
               std::uint32_t row);

bool genericMatch(const Node& n, const std::vector<FilterColumn>& cols, std::uint32_t row) {
  if (n.a.numeric && n.b.numeric) {
    double x = n.a.isField ? numberAt(cols[static_cast<size_t>(n.a.field)], row) : n.a.number;
    double y = n.b.isField ? numberAt(cols[static_cast<size_t>(n.b.field)], row) : n.b.number;
    return applyOp(n.op, x, y);
  }
  // Two buffers, because both views are in use at once and may each point to a formatted number.
  std::string bx, by;
  std::string_view x = n.a.isField ? textFormAt(cols[static_cast<size_t>(n.a.field)], row, bx)
                                   : std::string_view(n.a.text);
  std::string_view y = n.b.isField ? textFormAt(cols[static_cast<size_t>(n.b.field)], row, by)
                                   : std::string_view(n.b.text);
  if (n.op == CmpOp::Eq) return equalText(x, y, n.caseInsensitive);
  if (n.op == CmpOp::Ne) return !equalText(x, y, n.caseInsensitive);
  return applyOrder(n.op, text::compareText(x, y, n.caseInsensitive));
}

// Tests one row for the kinds without children, on behalf of both matchNode and evalBlock. The
// other kinds are settled by those callers before they get here.
bool leafMatch(const Node& n, const std::vector<FilterColumn>& cols, std::uint32_t row) {
  switch (n.kind) {
    case NodeKind::IntCmp: return applyOp(n.op, cols[static_cast<size_t>(n.field)].ints[row], n.i);
    // The column may hold integers, as when one is compared with 4.5, so the cell is read through
    // numberAt.
    case NodeKind::FloatCmp: return applyOp(n.op, numberAt(cols[static_cast<size_t>(n.field)], row), n.f);
    case NodeKind::BoolCmp:
      return applyOp<std::int64_t>(n.op, bitAt(cols[static_cast<size_t>(n.field)].bits, row) ? 1 : 0, n.i);
    case NodeKind::TextCmp: {
      std::string_view v = textAt(cols[static_cast<size_t>(n.field)], row);
      if (n.op == CmpOp::Eq) return equalText(v, n.text, n.caseInsensitive);
      if (n.op == CmpOp::Ne) return !equalText(v, n.text, n.caseInsensitive);
      return applyOrder(n.op, text::compareText(v, n.text, n.caseInsensitive));
    }
    case NodeKind::Like: {
      std::string buffer;
      std::string_view v = textFormAt(cols[static_cast<size_t>(n.field)], row, buffer);
      return likeMatch(v, n.text, n.caseInsensitive, n.escape) != n.negate;
    }
    case NodeKind::Generic: return genericMatch(n, cols, row);
    case NodeKind::Const:
    case NodeKind::And:
    case NodeKind::Or:
    case NodeKind::Not: break;
  }
  return false;
}

// Walks the tree for one row and stops at the first child that settles an And or an Or.
bool matchNode(const std::vector<Node>& nodes, int index, const std::vector<FilterColumn>& cols,
               std::uint32_t row) {
  const Node& n = nodes[static_cast<size_t>(index)];
  switch (n.kind) {
    case NodeKind::Const: return n.value;
    case NodeKind::And:
      for (int c : n.children)
        if (!matchNode(nodes, c, cols, row)) return false;
      return true;
    case NodeKind::Or:
      for (int c : n.children)
        if (matchNode(nodes, c, cols, row)) return true;
      return false;
    case NodeKind::Not: return !matchNode(nodes, n.children.front(), cols, row);
    case NodeKind::IntCmp:
    case NodeKind::FloatCmp:
    case NodeKind::BoolCmp:
    case NodeKind::TextCmp:
    case NodeKind::Like:
    case NodeKind::Generic: return leafMatch(n, cols, row);
  }
  return false;
}

// Evaluates a block of at most kBlock rows; `out` gets (count + 63) / 64 words.
void evalBlock(const std::vector<Node>& nodes, int index, const std::vector<FilterColumn>& cols,
               std::uint32_t first, std::uint32_t count, std::uint64_t* out) {
  // The bits past count in the last word must be zero in each result, because a parent node
  // combines whole words and the caller receives them as they are.
  const Node& n = nodes[static_cast<size_t>(index)];
  std::uint32_t words = (count + 63) / 64;
  switch (n.kind) {
    case NodeKind::Const:
      for (std::uint32_t w = 0; w < words; ++w) out[w] = n.value ? wordMask(count, w) : 0;
      return;
    case NodeKind::And:
    case NodeKind::Or: {
      bool isAnd = n.kind == NodeKind::And;
      // The first child writes straight into out, and the later ones go through tmp and are merged
      // in. An And or Or must therefore have at least one child.
      evalBlock(nodes, n.children.front(), cols, first, count, out);
      std::array<std::uint64_t, kBlockWords> tmp;
      for (size_t c = 1; c < n.children.size(); ++c) {
        std::uint64_t any = 0;
        // Collects the rows that a further child could still change: those still true for And,
        // those still false for Or. When none is left in the block, the remaining children are
        // skipped.
        for (std::uint32_t w = 0; w < words; ++w) any |= isAnd ? out[w] : ~out[w] & wordMask(count, w);
        if (any == 0) return;  // nothing left to decide
        evalBlock(nodes, n.children[c], cols, first, count, tmp.data());
        for (std::uint32_t w = 0; w < words; ++w) out[w] = isAnd ? out[w] & tmp[w] : out[w] | tmp[w];
      }
      return;
    }
    case NodeKind::Not:
      evalBlock(nodes, n.children.front(), cols, first, count, out);
      // The complement also sets the bits past the last row, so they are masked off again.
      for (std::uint32_t w = 0; w < words; ++w) out[w] = ~out[w] & wordMask(count, w);
      return;
    case NodeKind::IntCmp:
      compareColumn(cols[static_cast<size_t>(n.field)].ints, n.op, n.i, first, count, out);
      return;
    case NodeKind::FloatCmp: {
      const FilterColumn& c = cols[static_cast<size_t>(n.field)];
      if (c.type == FieldType::Float) {
        compareColumn(c.floats, n.op, n.f, first, count, out);
        return;
      }
      const std::int64_t* ints = c.ints;
      double f = n.f;
      CmpOp op = n.op;
      fillBits(first, count, out, [=](std::uint32_t r) { return applyOp(op, static_cast<double>(ints[r]), f); });
      return;
    }
    case NodeKind::BoolCmp: {
      const std::uint64_t* bits = cols[static_cast<size_t>(n.field)].bits;
      // "= true" and "<> false" both want the set bits, and the other two pairings want the clear
      // ones, so whole words are copied or inverted. They are taken from first >> 6 without
      // shifting, so first must be a multiple of 64.
      if ((n.op == CmpOp::Eq || n.op == CmpOp::Ne) && (n.i == 0 || n.i == 1)) {
        bool wantSet = (n.i == 1) == (n.op == CmpOp::Eq);
        for (std::uint32_t w = 0; w < words; ++w) {
          std::uint64_t v = bits[(first >> 6) + w];
          out[w] = (wantSet ? v : ~v) & wordMask(count, w);
        }
        return;
      }
      // Orderings such as < 1, and constants other than 0 and 1, go row by row.
      fillBits(first, count, out, [&](std::uint32_t r) { return leafMatch(n, cols, r); });
      return;
    }
    case NodeKind::TextCmp: {
      const FilterColumn& c = cols[static_cast<size_t>(n.field)];
      if (n.op == CmpOp::Eq || n.op == CmpOp::Ne) {
        bool eq = n.op == CmpOp::Eq;
        std::string_view k = n.text;
        bool ci = n.caseInsensitive;
        fillBits(first, count, out, [&](std::uint32_t r) {
          const TextRef& t = c.texts[r];
          // A different length already means unequal, which settles most = and <> tests without
          // reading the arena: the answer is false for = and true for <>.
          if (t.length != k.size()) return !eq;
          return equalText(std::string_view(c.arena + t.offset, t.length), k, ci) == eq;
        });
        return;
      }
      fillBits(first, count, out, [&](std::uint32_t r) { return leafMatch(n, cols, r); });
      return;
    }
    case NodeKind::Like:
    case NodeKind::Generic:
      fillBits(first, count, out, [&](std::uint32_t r) { return leafMatch(n, cols, r); });
      return;
  }
}

}  // namespace

// Defined at this point because Node is complete here, which constructing and destroying a vector
// of nodes needs.
FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;

std::unique_ptr<FilterExpression> FilterExpression::compile(std::string_view text, const std::vector<FieldDef>& fields,
                                                            bool caseInsensitive) {
  return FilterCompiler(text, fields, caseInsensitive).run();
}

// Looks at the root only. "p or true" still has an Or as its root and gives false, so a false
// answer does not mean that some row fails.
bool FilterExpression::matchesAll() const {
  const Node& n = nodes_[static_cast<size_t>(root_)];
  return n.kind == NodeKind::Const && n.value;
}

bool FilterExpression::matches(const std::vector<FilterColumn>& columns, std::uint32_t row) const {
  return matchNode(nodes_, root_, columns, row);
}

// Bit 0 of out[0] is row first, and out needs room for (count + 63) / 64 words. A count of 5000
// runs as blocks of 4096 and 904 rows, the second writing from word 64 on. A count of 0 writes
// nothing.
void FilterExpression::evaluate(const std::vector<FilterColumn>& columns, std::uint32_t first, std::uint32_t count,
                                std::uint64_t* out) const {
  for (std::uint32_t done = 0; done < count; done += kBlock) {
    std::uint32_t n = std::min(kBlock, count - done);
    evalBlock(nodes_, root_, columns, first + done, n, out + done / 64);
  }
}

}  // namespace qm
