#pragma once

// Internal to the parser: the state of one parse of one block.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "php/code_structure.h"
#include "php/php_code_parser.h"
#include "php/php_code_parser_util.h"
#include "php/token_list.h"

namespace qm::php {

// Modifiers and doc comment found before a declaration.
struct CSMetaData {
  std::string access = "public";
  bool hasAccessModifier = false;
  bool isStatic = false;
  bool isFinal = false;
  bool isAbstract = false;
  bool isReadOnly = false;
  bool useVarKeyword = false;
  std::string docComment;
  std::string varType;
  const Token* startToken = nullptr;  // earliest modifier or doc comment, else the keyword
};

// The tokens of one block in order, without whitespace, each token's index its position
// here, with the cursor operations of a token list. The tokens are the caller's.
class TokenView {
 public:
  explicit TokenView(std::span<Token* const> tokens) : tokens_(tokens) {}

  Token* first() {
    index_ = 0;
    return current();
  }
  Token* current() const { return tokens_.empty() ? nullptr : tokens_[static_cast<size_t>(index_)]; }
  // No whitespace is left to skip; at the end the cursor stays on the last token.
  Token* next() {
    if (index_ + 1 >= count()) return nullptr;
    return tokens_[static_cast<size_t>(++index_)];
  }
  Token* getPrev(const Token* token) const {
    return token && token->index > 0 ? tokens_[static_cast<size_t>(token->index) - 1] : nullptr;
  }
  Token* getNext(const Token* token) const {
    return token && token->index + 1 < count() ? tokens_[static_cast<size_t>(token->index) + 1]
                                               : nullptr;
  }
  Token* getLast() const { return tokens_.empty() ? nullptr : tokens_.back(); }
  Token* getByIndex(int32_t index) const { return tokens_[static_cast<size_t>(index)]; }
  int32_t count() const { return static_cast<int32_t>(tokens_.size()); }
  int32_t getIndex() const { return index_; }

 private:
  std::span<Token* const> tokens_;
  int32_t index_ = 0;
};

// The words that the body parser looks for, so that a walk over a body compares a byte per
// token instead of reading each token's text.
enum class ParserWord : uint8_t {
  None,
  New,
  Function,
  Try,
  Catch,
  Finally,
  Throw,
  TriggerError,
  Return,
  Else,
  If,
  Foreach,
  While,
  For,
  Switch,
  Print,
  Echo,
  Global,
  Do,
  And,
  Or,
  Use,
};

// The word that a "word" or "keyword" token's content is, folded to lower case.
ParserWord classifyWord(std::string_view content);

// What is known of each token of a block: its bracket partner and the next ";" "{" "}" at or
// after it (positions in the block, -1 for none), and running counts of non-comment tokens,
// "function" keywords and "(" directly after a word over the tokens before it (so a call
// without a closure among its arguments is read in constant time). A block of n tokens has
// n + 1 entries, the last holding the totals.
// The token's kind, its character for a one-character "char" and its word for a "word" or
// "keyword" are copied here, so that walks over a block touch the tokens only for what they
// record.
struct TokenFacts {
  TokenFacts() = default;
  TokenFacts(int32_t codeTokensBefore, int32_t functionKeywordsBefore, int32_t wordCallsBefore,
             TokenType type, char ch, ParserWord word)
      : codeTokensBefore(codeTokensBefore),
        functionKeywordsBefore(functionKeywordsBefore),
        wordCallsBefore(wordCallsBefore),
        type(type),
        ch(ch),
        word(word) {}

  int32_t match = -1;
  int32_t nextStop = -1;
  int32_t codeTokensBefore = 0;
  int32_t functionKeywordsBefore = 0;
  int32_t wordCallsBefore = 0;
  TokenType type = TokenType::Char;
  char ch = '\0';  // isChar(token, ch) holds; '\0' for any other token
  ParserWord word = ParserWord::None;

  bool isWord() const { return type == TokenType::Word || type == TokenType::Keyword; }
  bool isWord(ParserWord w) const { return word == w; }  // set for words and keywords only
  bool isKeyWord(ParserWord w) const { return word == w && type == TokenType::Keyword; }
};

// The facts of a block, in storage that each thread keeps for its next block: the facts of a
// large file fill tens of megabytes, and fresh memory of that size costs more to fault in
// than to fill.
std::vector<TokenFacts> takeFactsStorage();
void recycleFactsStorage(std::vector<TokenFacts>&& facts);
// The bytes that this thread keeps for its next block's facts.
size_t keptFactsStorageBytes();

// Builds a block's facts while its tokens are met in order, so that a caller walking the
// tokens anyway needs no second pass. Each added token's index becomes its position in the
// block.
class BlockFactsBuilder {
 public:
  BlockFactsBuilder() = default;
  // Facts never finished (a list the check rejected) give their storage back.
  ~BlockFactsBuilder() { recycleFactsStorage(std::move(facts_)); }
  BlockFactsBuilder(const BlockFactsBuilder&) = delete;
  BlockFactsBuilder& operator=(const BlockFactsBuilder&) = delete;

  void reserve(size_t tokenCount) {
    if (facts_.capacity() == 0) facts_ = takeFactsStorage();
    facts_.reserve(tokenCount + 1);
  }
  // Returns the token's facts, valid until the next add().
  const TokenFacts& add(Token* token);
  size_t count() const { return facts_.size(); }
  // The facts of the tokens added, then the totals entry.
  std::vector<TokenFacts> finish() {
    facts_.emplace_back(codeTokens_, functionKeywords_, wordCalls_, TokenType::Char, '\0',
                        ParserWord::None);
    return std::move(facts_);
  }

 private:
  void close(std::vector<int32_t>& stack, TokenFacts& facts, int32_t i) {
    if (stack.empty()) return;
    facts.match = stack.back();
    facts_[static_cast<size_t>(stack.back())].match = i;
    stack.pop_back();
  }

  std::vector<TokenFacts> facts_;
  std::vector<int32_t> parens_, braces_, squares_;
  // The running counts for the next token.
  int32_t codeTokens_ = 0;
  int32_t functionKeywords_ = 0;
  int32_t wordCalls_ = 0;
  int32_t waitingForStop_ = 0;  // tokens from here on have not met their next stop yet
  bool previousIsWord_ = false;
};

// Inline: called for every token of a file in the driver's one walk over its list.
inline const TokenFacts& BlockFactsBuilder::add(Token* token) {
  const int32_t i = static_cast<int32_t>(facts_.size());
  token->index = i;
  const TokenType type = token->type;
  const char c = type == TokenType::Char && token->content.size() == 1 ? token->content[0] : '\0';
  const bool isWord = type == TokenType::Word || type == TokenType::Keyword;
  const ParserWord word = isWord ? classifyWord(token->content) : ParserWord::None;
  // Built in place from the values: a copy of a record written field by field just before
  // would wait on those writes.
  TokenFacts& facts =
      facts_.emplace_back(codeTokens_, functionKeywords_, wordCalls_, type, c, word);
  codeTokens_ += isComment(token) ? 0 : 1;
  functionKeywords_ += facts.isKeyWord(ParserWord::Function) ? 1 : 0;
  wordCalls_ += c == '(' && previousIsWord_ ? 1 : 0;
  previousIsWord_ = type == TokenType::Word;
  switch (c) {
    case '(': parens_.push_back(i); break;
    case '{': braces_.push_back(i); break;
    case '[': squares_.push_back(i); break;
    case ')': close(parens_, facts, i); break;
    case '}': close(braces_, facts, i); break;
    case ']': close(squares_, facts, i); break;
    default: break;
  }
  const bool isStop = c == '{' || c == '}' || c == ';';
  if (isStop) {
    for (; waitingForStop_ <= i; ++waitingForStop_) {
      facts_[static_cast<size_t>(waitingForStop_)].nextStop = i;
    }
  }
  return facts;
}

class ParserRun {
 public:
  // facts: the block's, as BlockFactsBuilder gives them.
  ParserRun(TokenView tokens, std::vector<TokenFacts> facts, CSSpace& space);
  ~ParserRun() { recycleFactsStorage(std::move(facts_)); }
  ParserRun(const ParserRun&) = delete;
  ParserRun& operator=(const ParserRun&) = delete;

  void parseBlock();

 private:
  // Declarations.
  void parseClass(CSClass& csClass);
  void parseInterface(CSInterface& csInterface);
  void parseTrait(CSTrait& csTrait);
  void parseEnum(CSEnum& csEnum);
  void parseProperty(CSProperty& property);
  CSMetaData parseMetaData(const Token* token) const;
  CSMetaData parsePropertyMetaData(const Token* variable) const;
  // Walks a type's header up to its "{", reading what is given: "implements" into the
  // type's list, "extends" as a resolved path (classes) or a list of names (interfaces).
  // Returns the "{", or nullptr at the end of the list.
  Token* readTypeHeader(CSTypeObject* implementing, std::string* extendsPath,
                        std::vector<std::string>* extendsList);
  // Reads the names after "extends" or "implements" up to "{", each qualified name as one;
  // leaves `token` on the "{" (nullptr at the end of the list).
  std::vector<std::string> readNameListUpToBrace(Token*& token);
  // Walks a type body after its "{" until the brace balance reaches 0, calling onToken for
  // every token; returns the closing "}" (nullptr when the list ends first).
  template <typename OnBodyToken>
  Token* walkTypeBody(Token* openBrace, OnBodyToken onToken);
  // Room in a type's method list for the "function" keywords of its body (closures among
  // them), so that the list does not move its methods as it grows.
  void reserveMethods(std::vector<CSFunction>& functions, const Token* openBrace) const;
  void finishType(CSObject& type, const Token* startToken, const Token* closing) const;
  // "const NAME = VALUE": only a constant with "=" is recorded.
  std::optional<CSConst> readConst();
  void addUseTrait(std::vector<CSUseTrait>& traits, bool resolve);

  // Functions and bodies.
  void parseFunctionInto(std::vector<CSFunction>& functions, const Token* keyword, bool isMethod,
                         bool isInterfaceMethod);
  void parseFunction(CSFunction& function, bool isMethod, bool isInterfaceMethod);
  void parseArguments(CSFunction& function);
  void readArgument(CSFunction& function, const Token* variable);
  void parseArgumentDefault(CSArgument& argument);
  void parseBody(CSFunction& function, const Token* startToken, const Token* openBrace);
  // False for a body token that dispatchBodyToken would pass over; cheap, from the facts.
  bool mayRecord(int32_t i) const;
  void dispatchBodyToken(CSFunction& function, int32_t i);
  void collectBodyTokens(CSScope& scope, const Token* openBrace, const Token* closeBrace);
  void addVar(CSScope& scope, const Token* variable);
  void readVar(CSVar& var, const Token* variable);
  void parseFunctionCall(CSScope& scope, const Token* nameToken);
  void readFunctionCall(CSFunctionCall& call, const Token* nameToken);
  // From the "(" after a called name to its ")": end position and what the arguments hold.
  void readCallArguments(CSFunctionCall& call, const Token* nameToken);
  void parseIfConditions(CSScope& scope, const Token* ifToken);
  void parseLoop(CSScope& scope, const Token* loopToken);
  void readCondition(CSCondition& condition, const Token* keyword, const char* unexpectedChar);
  void setCondition(int32_t i, CSCondition& condition) const;
  void parseReturnStatement(CSFunction& function, const Token* returnToken);
  void parseObjectCreate(CSScope& scope, const Token* newToken);
  void parseTernaryOperator(CSScope& scope, const Token* questionMark);
  void parseErrorHandling(CSScope& scope, const Token* token);

  // Shared operations.
  [[noreturn]] void raiseError(const std::string& msg, const Token* token) const;
  [[noreturn]] void raiseUnexpectedEnd() const;
  Token* getNext() { return list_.next(); }
  // getNext(), raising "unexpected end" when the list ends.
  Token* requireNext();
  Token* prev(const Token* token) const { return list_.getPrev(token); }
  Token* next(const Token* token) const { return list_.getNext(token); }
  // Tokens from start to end inclusive that are not comments; 0 when end lies before start.
  int32_t getTokenCount(const Token* startToken, const Token* endToken) const;
  // The partner of a bracket token ("(" ")" "{" "}" "[" "]"), nullptr when unmatched.
  Token* matching(const Token* token) const;
  Token* findClosingParenthesesToken(const Token* startToken) const;
  // From a token before a body (a "function" keyword): the "}" closing the next "{".
  Token* findClosingBracketToken(const Token* startToken);
  Token* findClosingSquareToken(const Token* startToken) const;
  // The first ";", "{" or "}" at or after index i, nullptr when there is none.
  Token* findStatementStop(int32_t i) const;
  // The last ";", "{", "}" or open tag at or before index i, -1 when there is none. The body
  // walk asks in the order of the tokens, so each token is looked at about once.
  int32_t findPrevExpressionStop(int32_t i);
  // A qualified name starting at `first` ("\" and words alternating); `last` receives its
  // final token. Empty when `first` starts no name.
  std::string readQualifiedName(const Token* first, const Token*& last) const;
  // space_.getSourcePathByName(name) in constant time per import looked at.
  std::string resolveName(std::string_view name);
  // Moves the cursor forward onto `token`.
  void moveTo(const Token* token);
  // The contents of the tokens on the token's line, joined without spaces.
  std::string lineContent(const Token* token);
  // Recorded texts longer than kMaxRecordedText are kept whole while the block's allowance
  // lasts, so that copies of long lines stay linear in the size of the block: takes `length`
  // characters from it, or returns false (and empties it) when they are not left.
  bool spendTextAllowance(size_t length);
  // Counts scanning work; a parse that would take time far beyond its size stops with the
  // time-limit message instead of hanging on pathological input.
  void spend(int64_t steps, const Token* at) {
    budget_ -= steps;
    if (budget_ < 0) raiseError("Max time exceeded", at);
  }
  void spendAt(int64_t steps, int32_t at) {
    budget_ -= steps;
    if (budget_ < 0) raiseError("Max time exceeded", tokenAt(at));
  }
  const TokenFacts& factsAt(int32_t i) const { return facts_[static_cast<size_t>(i)]; }
  Token* tokenAt(int32_t i) const { return list_.getByIndex(i); }
  // A word or keyword right after "->", "?->" or "::" ("class" after "::" aside) names a
  // member; it never starts a statement or a declaration.
  bool isMemberName(int32_t i) const {
    if (!factsAt(i).isWord() || !followsMemberAccess(i)) return false;
    return factsAt(i - 1).type != TokenType::Double || factsAt(i).type != TokenType::Keyword ||
           !isKeyWordNamed(tokenAt(i), "class");
  }
  // The token before position i is "->", "?->" or "::".
  bool followsMemberAccess(int32_t i) const {
    if (i <= 0) return false;
    const TokenType before = factsAt(i - 1).type;
    return before == TokenType::Arrow || before == TokenType::QArrow || before == TokenType::Double;
  }
  // The token after / before position i has these facts; false outside the block.
  bool nextIs(int32_t i, char c) const { return i + 1 < list_.count() && factsAt(i + 1).ch == c; }
  bool prevIs(int32_t i, char c) const { return i > 0 && factsAt(i - 1).ch == c; }

  TokenView list_;
  CSSpace& space_;
  int functionDepth_ = 0;
  int32_t cachedLineNr_ = -1;  // static calls on one line share its content
  std::string cachedLine_;
  int64_t budget_ = 0;
  int64_t textAllowance_ = 0;  // characters that texts longer than kMaxRecordedText may use
  std::vector<TokenFacts> facts_;
  CSImportLookup imports_;
  struct TernaryStart {
    int32_t questionIndex = -1;
    int32_t beginIndex = -1;
  };
  TernaryStart lastTernary_;  // the latest "?" read and where its code begins
  std::vector<int32_t> collected_;  // collectBodyTokens' strings and variables
  int32_t stopQueryIndex_ = -1;     // the latest findPrevExpressionStop question
  int32_t stopQueryAnswer_ = -1;    // and its answer
};

}  // namespace qm::php
