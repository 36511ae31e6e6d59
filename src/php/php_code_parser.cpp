// The file level: a block walked statement by statement, names and imports, and the token
// helpers that declarations (php_code_parser_declarations.cpp) and bodies
// (php_code_parser_bodies.cpp) share.

#include "php/php_code_parser.h"

#include <utility>
#include <cstring>

#include "php/php_code_parser_run.h"
#include "php/php_code_parser_util.h"
#include "support/text.h"

namespace qm::php {

// Copies only pointers; the tokens stay in the list, which therefore has to live until parsing is
// over. An empty list gives an empty block.
void PHPCodeParser::execute(TokenList& list, CSSpace& space) const {
  std::vector<Token*> tokens;
  tokens.reserve(static_cast<size_t>(list.count()));
  for (int32_t i = 0; i < list.count(); ++i) tokens.push_back(list.getByIndex(i));
  executeTokens(tokens, space);
}

// For callers that have no facts yet: every token is added in order, then finish() yields the
// table that the overload below needs.
void PHPCodeParser::executeTokens(std::span<Token* const> tokens, CSSpace& space) const {
  BlockFactsBuilder facts;
  facts.reserve(tokens.size());
  for (Token* token : tokens) facts.add(token);
  executeTokens(tokens, facts.finish(), space);
}

void PHPCodeParser::executeTokens(std::span<Token* const> tokens, std::vector<TokenFacts> facts,
                                  CSSpace& space) const {
  // The start is reported and the count stored before parsing begins, so both have happened even
  // if the parser throws. The facts must come from these same tokens, because the run looks them
  // up by token index.
  if (onStart) onStart(static_cast<int32_t>(tokens.size()));
  space.tokenCount = static_cast<int32_t>(tokens.size());
  ParserRun run(TokenView(tokens), std::move(facts), space);
  run.parseBlock();
}

namespace {

// Storage kept beyond this is given back: a thread that once parsed a huge file should not
// hold its facts for good.
constexpr size_t kMaxKeptFactsBytes = size_t{128} << 20;

// One store per thread, so it needs no lock. What matters is its capacity, not its content.
thread_local std::vector<TokenFacts> keptFacts;

}  // namespace

namespace {

// Up to eight characters in one number, the first in the lowest byte.
consteval uint64_t packWord(std::string_view w) {
  uint64_t packed = 0;
  // Goes from the last character to the first so that the first ends up lowest: "if" gives 0x66
  // for f, then 0x6669 once i is shifted in.
  for (size_t i = w.size(); i-- > 0;) packed = packed << 8 | static_cast<unsigned char>(w[i]);
  return packed;
}

}  // namespace

// The length alone selects a few candidates, and each is then checked with one integer comparison
// instead of a string comparison. The 13-letter word does not fit into eight bytes and is compared
// as text.
ParserWord classifyWord(std::string_view content) {
  const size_t size = content.size();
  if (size == 13) {
    return text::equalsIgnoreCase(content, "trigger_error") ? ParserWord::TriggerError
                                                            : ParserWord::None;
  }
  // Keeps the copy below within eight bytes and the shift of the mask between 0 and 48 bits; a
  // size of 0 would shift by 64, which is undefined.
  if (size < 2 || size > 8) return ParserWord::None;
  uint64_t packed = 0;
  // On a little-endian machine this puts the first character in the lowest byte, the layout
  // packWord builds. Bytes beyond the word stay zero, and the mask spares them: "IF" is 0x4649,
  // and with 0x2020 added it becomes 0x6669, equal to "if".
  std::memcpy(&packed, content.data(), size);
  // Setting bit 5 folds A-Z to a-z; the sought words are lower-case letters only, which no
  // other character becomes.
  packed |= 0x2020202020202020u >> (8 * (8 - size));
  switch (size) {
    case 2:
      if (packed == packWord("if")) return ParserWord::If;
      if (packed == packWord("do")) return ParserWord::Do;
      if (packed == packWord("or")) return ParserWord::Or;
      break;
    case 3:
      if (packed == packWord("new")) return ParserWord::New;
      if (packed == packWord("for")) return ParserWord::For;
      if (packed == packWord("try")) return ParserWord::Try;
      if (packed == packWord("and")) return ParserWord::And;
      if (packed == packWord("use")) return ParserWord::Use;
      break;
    case 4:
      if (packed == packWord("else")) return ParserWord::Else;
      if (packed == packWord("echo")) return ParserWord::Echo;
      break;
    case 5:
      if (packed == packWord("while")) return ParserWord::While;
      if (packed == packWord("throw")) return ParserWord::Throw;
      if (packed == packWord("catch")) return ParserWord::Catch;
      if (packed == packWord("print")) return ParserWord::Print;
      break;
    case 6:
      if (packed == packWord("return")) return ParserWord::Return;
      if (packed == packWord("switch")) return ParserWord::Switch;
      if (packed == packWord("global")) return ParserWord::Global;
      break;
    case 7:
      if (packed == packWord("foreach")) return ParserWord::Foreach;
      if (packed == packWord("finally")) return ParserWord::Finally;
      break;
    case 8:
      if (packed == packWord("function")) return ParserWord::Function;
      break;
    default:
      break;
  }
  return ParserWord::None;
}

std::vector<TokenFacts> takeFactsStorage() {
  std::vector<TokenFacts> facts = std::move(keptFacts);
  // Leaves the store definitely empty, so a second take on this thread before anything is recycled
  // gets a fresh vector. The vector handed out is cleared but keeps its capacity, which is the
  // point of reusing it.
  keptFacts = {};
  facts.clear();
  return facts;
}

size_t keptFactsStorageBytes() { return keptFacts.capacity() * sizeof(TokenFacts); }

void recycleFactsStorage(std::vector<TokenFacts>&& facts) {
  // Only a larger buffer replaces the kept one, so the store grows to the largest size seen within
  // the limit. A rejected vector is not moved from and stays with the caller.
  if (facts.capacity() <= keptFacts.capacity()) return;
  if (facts.capacity() * sizeof(TokenFacts) > kMaxKeptFactsBytes) return;
  keptFacts = std::move(facts);
}

// The budget grows with the input: 1000 tokens give 256,000 plus 1,000,000 steps. The 64-bit
// factor keeps the product from overflowing for large counts.
ParserRun::ParserRun(TokenView tokens, std::vector<TokenFacts> facts, CSSpace& space)
    : list_(tokens), space_(space), facts_(std::move(facts)) {
  // Generous for any real code; only inputs built to make scans quadratic get near it.
  budget_ = int64_t{256} * list_.count() + 1'000'000;
  textAllowance_ = int64_t{64} * list_.count() + 1'000'000;
}

// Walks the block with the cursor in list_, and token has to follow it. The tests after the first
// chain are separate ifs, so a token reached by one branch is still offered to those below.
// Running out of tokens ends the block quietly after getNext(), whereas requireNext() throws.
void ParserRun::parseBlock() {
  Token* token = list_.first();
  while (token) {
    if (isMemberName(token->index)) {
      token = getNext();
      continue;
    }
    if (token->type == TokenType::Cmt) {
      space_.commentList.push_back(makeComment(*token));
    } else if (token->type == TokenType::ShortOpenTag) {
      space_.hasShortOpenTag = true;
    } else if (token->type == TokenType::CloseTag) {
      space_.closeTag = CSCloseTag{token->lineNr, token->charNr};
    } else if (token->isKeyWord("declare")) {
      token = getNext();
      if (!token) return;
      if (isChar(token, '(')) {
        token = getNext();
        if (!token) return;
      }
      if (token->content == "strict_types") space_.hasDeclareStrictTypes = true;
    }

    if (token->isKeyWord("namespace")) {
      token = getNext();
      if (!token) return;
      // Only a name starts a namespace: "namespace {" and "namespace\f()" change nothing.
      if (token->isWord()) {
        std::string name = token->content;
        // Looks ahead before consuming, so the cursor stops on the last part of the name. A later
        // namespace statement replaces the stored name.
        for (const Token* n = next(token); n && (n->isWord() || isChar(n, '\\')); n = next(token)) {
          token = getNext();
          name += token->content;
        }
        space_.nameSpace = std::move(name);
        token = getNext();
        if (!token) return;
      }
    }

    if (token->isKeyWord("use")) {
      token = requireNext();
      space_.useSourceList.emplace_back(std::string(), token->lineNr, token->charNr);
      CSUseSource& use = space_.useSourceList.back();
      // For "use App\Model\User as U" the path collects every piece, name is overwritten by each
      // word and ends as User, and the loop stops at "as" so that U becomes the alias.
      while ((token->isWord() || isChar(token, '\\')) && !token->isWord("as")) {
        if (token->isWord()) use.name = token->content;
        use.path += token->content;
        token = requireNext();
      }
      if (token->isKeyWord("as")) {
        token = getNext();
        if (!token) return;
        if (token->isWord()) use.alias = token->content;
      }
    }

    if (token->isKeyWord("define")) {
      const Token* nameToken = nullptr;
      const Token* valueToken = nullptr;
      // The first string is taken as the name and the second as the value; further strings are
      // ignored. Without a second string nothing is recorded. The constant gets the position of
      // its value, and a missing semicolon ends in an error.
      while (!isChar(token, ';')) {
        token = requireNext();
        if (!token->isString()) continue;
        if (!nameToken) {
          nameToken = token;
        } else if (!valueToken) {
          valueToken = token;
        }
      }
      if (valueToken) {
        CSConst constant(nameToken->content, valueToken->lineNr, valueToken->charNr);
        constant.value = valueToken->content;
        space_.constList.push_back(std::move(constant));
      }
    }

    if (token->isKeyWord("function")) {
      parseFunctionInto(space_.functionList, token, false, false);
      // The callee has moved the cursor, so token is stale and has to be read again; the same
      // holds after each type declaration below.
      token = list_.current();
    }
    const Token* before = prev(token);
    if (token->isKeyWord("class") && !(before && before->type == TokenType::Double)) {
      // The entry is added before it is parsed, at the position of the keyword, so it stays in the
      // list even if parsing throws. The reference passed on holds only while nothing else is
      // appended to this list.
      space_.classList.emplace_back(std::string(), token->lineNr, token->charNr);
      parseClass(space_.classList.back());
      token = list_.current();
    }
    if (token->isKeyWord("interface")) {
      space_.interfaceList.emplace_back(std::string(), token->lineNr, token->charNr);
      parseInterface(space_.interfaceList.back());
      token = list_.current();
    }
    if (token->isKeyWord("trait")) {
      space_.traitList.emplace_back(std::string(), token->lineNr, token->charNr);
      parseTrait(space_.traitList.back());
      token = list_.current();
    }
    if (token->isKeyWord("enum")) {
      space_.enumList.emplace_back(std::string(), token->lineNr, token->charNr);
      parseEnum(space_.enumList.back());
      token = list_.current();
    }
    token = getNext();
  }
}

// Only peeks and never moves the cursor; the caller learns from last where the name ended. If no
// name starts here, the result is empty and last is left untouched. A trailing backslash is not
// consumed: for "A\B\" the name is A\B and last is B.
std::string ParserRun::readQualifiedName(const Token* first, const Token*& last) const {
  std::string name;
  const Token* word = first;
  if (isChar(first, '\\')) {
    word = next(first);
    if (!word || !word->isWord()) return {};
    name = "\\";
  } else if (!first->isWord()) {
    return {};
  }
  name += word->content;
  last = word;
  for (;;) {
    const Token* separator = next(last);
    if (!separator || !isChar(separator, '\\')) break;
    const Token* part = next(separator);
    if (!part || !part->isWord()) break;
    name += '\\';
    name += part->content;
    last = part;
  }
  return name;
}

std::string ParserRun::resolveName(std::string_view name) {
  // Imports are complete whenever a name is resolved: a use statement is read in one go.
  imports_.sync(space_);
  return imports_.getSourcePathByName(space_, name);
}

// Moves forward only: a target at or behind the cursor leaves it in place, and the end of the
// tokens stops the loop.
void ParserRun::moveTo(const Token* token) {
  while (list_.getIndex() < token->index && getNext()) {
  }
}

void ParserRun::raiseError(const std::string& msg, const Token* token) const {
  throw PHPCodeParserError(msg, token);
}

// There is no current token at the end, so the error points at the last one.
void ParserRun::raiseUnexpectedEnd() const { raiseError("unexpected end", list_.getLast()); }

Token* ParserRun::requireNext() {
  Token* token = getNext();
  if (!token) raiseUnexpectedEnd();
  return token;
}

int32_t ParserRun::getTokenCount(const Token* startToken, const Token* endToken) const {
  if (endToken->index < startToken->index) return 0;
  // Subtracts running totals, counting both ends: from index 3 to 5 it takes entry 6 minus entry
  // 3. The table therefore needs one entry more than there are tokens.
  return facts_[static_cast<size_t>(endToken->index) + 1].codeTokensBefore -
         facts_[static_cast<size_t>(startToken->index)].codeTokensBefore;
}

Token* ParserRun::matching(const Token* token) const {
  const int32_t partner = facts_[static_cast<size_t>(token->index)].match;
  return partner < 0 ? nullptr : list_.getByIndex(partner);
}

Token* ParserRun::findClosingParenthesesToken(const Token* startToken) const {
  return isChar(startToken, '(') ? matching(startToken) : nullptr;
}

// Accepts a start before the block and searches forward for its first opening brace. Each step is
// charged to the budget, as repeated searches over long stretches could add up; the jump to the
// partner is a plain lookup.
Token* ParserRun::findClosingBracketToken(const Token* startToken) {
  int32_t open = startToken->index;
  while (open < list_.count() && factsAt(open).ch != '{') {
    ++open;
    spend(1, startToken);
  }
  if (open >= list_.count()) return nullptr;
  const int32_t partner = factsAt(open).match;
  return partner < 0 ? nullptr : tokenAt(partner);
}

Token* ParserRun::findClosingSquareToken(const Token* startToken) const {
  return isChar(startToken, '[') ? matching(startToken) : nullptr;
}

Token* ParserRun::findStatementStop(int32_t i) const {
  if (i < 0 || i >= list_.count()) return nullptr;
  const int32_t stop = facts_[static_cast<size_t>(i)].nextStop;
  return stop < 0 ? nullptr : list_.getByIndex(stop);
}

// Returns the nearest stop at or before i, or -1. The last answer is reused: if the question at 10
// gave 7, a question at 14 checks only 14 to 11 and falls back to 7. A question before 10 starts
// afresh.
int32_t ParserRun::findPrevExpressionStop(int32_t i) {
  auto isExpressionStop = [&](int32_t at) {
    const TokenFacts& facts = factsAt(at);
    return facts.ch == ';' || facts.ch == '{' || facts.ch == '}' ||
           facts.type == TokenType::OpenTag || facts.type == TokenType::ShortOpenTag;
  };
  // Tokens at or before the previous question were looked at then.
  const int32_t known = i >= stopQueryIndex_ ? stopQueryIndex_ : -1;
  int32_t answer = known >= 0 ? stopQueryAnswer_ : -1;
  for (int32_t at = i; at > known; --at) {
    if (isExpressionStop(at)) {
      answer = at;
      break;
    }
  }
  stopQueryIndex_ = i;
  stopQueryAnswer_ = answer;
  return answer;
}

std::string ParserRun::lineContent(const Token* token) {
  const int32_t lineNr = token->lineNr;
  // Many items may ask for the same line, so the last one built is kept and rebuilt only when the
  // line number changes.
  if (lineNr != cachedLineNr_) {
    // Tokens are in text order, so the line's tokens form one run around the token.
    int32_t first = token->index;
    while (first > 0 && tokenAt(first - 1)->lineNr == lineNr) --first;
    cachedLine_.clear();
    for (int32_t i = first; i < list_.count() && tokenAt(i)->lineNr == lineNr; ++i) {
      cachedLine_ += tokenAt(i)->content;
    }
    cachedLineNr_ = lineNr;
  }
  // Short lines are free; longer ones draw on the allowance and are cut to the limit once it is
  // refused.
  if (cachedLine_.size() <= kMaxRecordedText || spendTextAllowance(cachedLine_.size())) {
    return cachedLine_;
  }
  return cachedLine_.substr(0, kMaxRecordedText);
}

bool ParserRun::spendTextAllowance(size_t length) {
  if (static_cast<int64_t>(length) > textAllowance_) {
    // A refusal also empties the allowance: with 500 left, asking for 600 fails, and so does a
    // later request for 100.
    textAllowance_ = 0;
    return false;
  }
  textAllowance_ -= static_cast<int64_t>(length);
  return true;
}

}  // namespace qm::php
