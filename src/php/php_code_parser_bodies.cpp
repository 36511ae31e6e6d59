// Function headers and bodies: arguments, result types and the statements of a body.

#include <algorithm>
#include <limits>

#include "php/php_code_parser_run.h"
#include "php/php_code_parser_util.h"

namespace qm::php {

namespace {

// Counts one nesting level for as long as the guard lives. The destructor also runs when a parse
// error unwinds the stack, so functionDepth_ is right again whichever way parseFunction is left.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  // A reference, so the counter has to outlive the guard.
  int& depth_;
};

// TokenType::Double is not covered here: readFunctionCall tests for it separately, because it
// marks a static call.
bool isArrowType(TokenType type) { return type == TokenType::Arrow || type == TokenType::QArrow; }

// Looks at the character alone, so a sign counts like an operator: the "-" in "-$x" is arithmetic
// too.
bool isArithmetic(char c) { return c == '/' || c == '+' || c == '-' || c == '*'; }

// A lone "!" counts as a comparison as well. The text is compared through a view, so asking copies
// nothing.
bool isComparison(const Token* token) {
  if (token->type != TokenType::Char && token->type != TokenType::Cop) return false;
  const std::string_view c(token->content.data(), token->content.size());
  return c == "==" || c == "!=" || c == "===" || c == "!==" || c == "<" || c == "<=" ||
         c == ">" || c == ">=" || c == "!";
}

constexpr int32_t kPrefetchDistance = 16;

// Caps at the upper end only. The running sums are kept in 64 bits and narrowed here, so a huge
// body gives the largest int32_t instead of wrapping to a negative number.
int32_t clampToInt32(int64_t value) {
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// The slot is remembered by index and not by reference, because a closure appended to the same
// list may make the vector reallocate.
void ParserRun::parseFunctionInto(std::vector<CSFunction>& functions, const Token* keyword,
                                  bool isMethod, bool isInterfaceMethod) {
  // Closures met while parsing append to the block's function list, so the function is
  // parsed outside the list and moved into its slot, keeping the order of appearance.
  const size_t slot = functions.size();
  // The placeholder claims the function's place before its body is read, so closures found inside
  // it come after it in the list.
  functions.emplace_back(std::string(), keyword->lineNr, keyword->charNr);
  CSFunction function = std::move(functions[slot]);
  try {
    parseFunction(function, isMethod, isInterfaceMethod);
  } catch (...) {
    // What was read up to the fault goes back into the slot: execute() promises that everything
    // recorded before a fault stays in the space.
    functions[slot] = std::move(function);
    throw;
  }
  functions[slot] = std::move(function);
}

// Expects the list's cursor on the function keyword and moves it through the header and the body.
// A function with a body leaves the cursor on its closing brace, from where an enclosing parseBody
// goes on.
void ParserRun::parseFunction(CSFunction& function, bool isMethod, bool isInterfaceMethod) {
  const Token* keyword = list_.current();
  // Closures recurse through parseBody, dispatchBodyToken and parseFunctionInto back to here, so
  // this limit bounds the native stack. With 200 functions open, the next one raises the error
  // before the guard counts it.
  if (functionDepth_ >= PHPCodeParser::kMaxFunctionNesting) {
    raiseError(PHPCodeParser::kTooDeepMessage, keyword);
  }
  DepthGuard guard(functionDepth_);
  // The metadata also gives the start token, from which the token and line counts of the function
  // are measured.
  const CSMetaData meta = parseMetaData(keyword);
  function.access = meta.access;
  function.hasAccessModifier = meta.hasAccessModifier;
  function.isStatic = meta.isStatic;
  function.isFinal = meta.isFinal;
  function.docComment = meta.docComment;
  function.isAbstract = meta.isAbstract;
  const Token* startToken = meta.startToken;

  Token* token = requireNext();
  if (isChar(token, '&')) {
    token = requireNext();
    // "function &(...)" is a closure returning by reference, not a function named "&(".
    if (!isChar(token, '(')) function.name = "&" + token->content;
  } else if (token->isWord()) {
    function.name = token->content;
  }
  // Without a name the current token must already be the "(" of a closure. A method has to have a
  // name, so there the same form is a fault.
  if (function.name.empty()) {
    if (!isChar(token, '(')) raiseError("Name or ( expected", token);
    function.isAnonymous = true;
    if (isMethod) raiseError("Method has no name", token);
  }
  parseArguments(function);

  token = requireNext();
  if (isChar(token, ':')) {
    token = requireNext();
    function.resultType = token->content;
    // A nullable type comes as two tokens: "?" and "int" are joined to "?int".
    if (token->content == "?") {
      token = requireNext();
      function.resultType += token->content;
    }
  }
  auto finishWithoutBody = [&](const Token* last) {
    function.tokenCount = getTokenCount(startToken, last);
    function.lineCount = last->lineNr - startToken->lineNr + 1;
  };
  // These declarations have no body, so searching for a "{" would run into the code that follows
  // them.
  if (isInterfaceMethod || function.isAbstract) {
    finishWithoutBody(token);
    return;
  }
  // Passes over a closure's "use (...)"; a ";" before any "{" means there is no body.
  while (!isChar(token, '{')) {
    if (isChar(token, ';')) {
      finishWithoutBody(token);
      return;
    }
    token = getNext();
    // The tokens ran out before a "{" or ";", so there is no current token to report and the last
    // one of the list stands in.
    if (!token) raiseError("Error parsing function " + function.name, list_.getLast());
  }
  parseBody(function, startToken, token);
}

// Works whether the cursor is on the function's name or already on the "(" of a closure, since the
// loop looks for nothing but variables and the ")". Types and modifiers are passed over here and
// picked up by readArgument, which walks back from the variable.
void ParserRun::parseArguments(CSFunction& function) {
  for (Token* token = requireNext(); !isChar(token, ')'); token = requireNext()) {
    spend(1, token);
    if (token->type == TokenType::Var) readArgument(function, token);
  }
}

// Walks back from the variable over type parts and promotion modifiers and ends at the first other
// token, normally the "," or "(" before the argument. For "private Foo\Bar $x" split into single
// tokens, it collects Bar, "\" and Foo, then sees "private" and marks a promoted property.
void ParserRun::readArgument(CSFunction& function, const Token* variable) {
  function.argumentList.emplace_back(variable->content, variable->lineNr, variable->charNr);
  CSArgument& argument = function.argumentList.back();
  // True while the part seen last was a plain name. Two names with no "\" or "|" between them, as
  // in "Foo Bar $x", cannot be one type and raise an error.
  bool argumentWordFound = false;
  std::vector<const Token*> typeParts;
  for (const Token* t = prev(variable); t; t = prev(t)) {
    spend(1, t);
    const bool typePart = (t->isWord() || isChar(t, '\\') || isChar(t, '|')) &&
                          !t->isWord({"public", "protected", "private", "readonly"});
    if (typePart) {
      const bool isWord = t->type == TokenType::Word;
      if (isWord && argumentWordFound) raiseError("Wrong argument type", t);
      argumentWordFound = isWord;
      typeParts.push_back(t);
    } else if (t->isKeyWord({"private", "protected", "public"})) {
      argument.isPromotedProperty = true;
      argument.propertyAccess = t->content;
    } else if (t->isKeyWord("readonly")) {
      // "readonly" promotes the argument on its own, without an access modifier beside it.
      argument.isPromotedProperty = true;
      argument.isReadOnlyProperty = true;
    } else {
      break;
    }
  }
  // The parts were gathered from right to left, so they are joined in reverse to restore the
  // source order.
  for (auto part = typeParts.rbegin(); part != typeParts.rend(); ++part) {
    argument.varType += (*part)->content;
  }
  const Token* after = next(variable);
  if (after && isChar(after, '=')) {
    // Looking at the next token did not move the cursor. This step puts it on the "=", where
    // parseArgumentDefault expects it.
    getNext();
    parseArgumentDefault(argument);
  }
}

void ParserRun::parseArgumentDefault(CSArgument& argument) {
  Token* token = requireNext();
  // Copies tokens up to and including the closing character. A brace or semicolon on the way means
  // the literal was never closed, and raising there keeps the scan from swallowing the function's
  // body.
  auto appendUpTo = [&](char closing) {
    for (token = requireNext();; token = requireNext()) {
      spend(1, token);
      if (isChar(token, '{') || isChar(token, '}') || isChar(token, ';')) {
        raiseError("Unexpected token in function arguments: " + token->content, token);
      }
      argument.defaultValue += token->getContent();
      if (isChar(token, closing)) return;
    }
  };
  if (token->isKeyWord("array")) {
    token = requireNext();
    if (!isChar(token, '(')) raiseError("Unexpected token in function argument type: array", token);
    argument.defaultValue = "array(";
    appendUpTo(')');
    return;
  }
  if (isChar(token, '[')) {
    argument.defaultValue = "[";
    appendUpTo(']');
    return;
  }
  // Names, strings, numbers, a leading minus and a leading "\" can start a plain default value;
  // anything else is a fault.
  if (!(token->isWord() || token->isString() || token->isNumber() || isChar(token, '-') ||
        isChar(token, '\\'))) {
    raiseError("Unexpected token in function arguments", token);
  }
  argument.defaultValue = token->getContent();
  // Reads ahead without moving the cursor, which stays on the value's first token. The loop in
  // parseArguments then passes over the rest and still meets the "," or ")" itself.
  for (const Token* t = next(token);; t = next(t)) {
    if (!t) raiseUnexpectedEnd();
    if (isChar(t, ')') || isChar(t, ',')) break;
    spend(1, t);
    argument.defaultValue += t->content;
  }
  // For a default of "Status::ACTIVE" the type becomes "Status". A value without "::" leaves
  // defaultType as it is.
  const size_t separator = argument.defaultValue.rfind("::");
  if (separator != std::string::npos) argument.defaultType = argument.defaultValue.substr(0, separator);
}

// Walks from the opening brace to its partner by counting braces, gathering the size figures and
// handing tokens worth recording to dispatchBodyToken. A closure met on the way moves the cursor
// to its own closing brace, so its inner tokens do not enter this function's brace figures or
// surface. collectBodyTokens then goes over the whole range by index, closures included.
void ParserRun::parseBody(CSFunction& function, const Token* startToken, const Token* openBrace) {
  CSScope& scope = function.scope;
  int64_t openBrackets = 1;
  int64_t tokenSurface = 0;
  int64_t blockBracketTokenCount = 0;
  const Token* closing = nullptr;
  // Most calls are a word with "(" after it, which the facts count: room for them at once
  // spares the list its growth.
  const int32_t matching = factsAt(openBrace->index).match;
  // An opening brace without a partner gets no reservation; the walk below reports that fault.
  if (matching > openBrace->index) {
    // Both values are running counts from the start of the block, so their difference is the
    // number of calls between the two braces.
    const int32_t calls = factsAt(matching).wordCallsBefore - factsAt(openBrace->index).wordCallsBefore;
    scope.functionCallList.reserve(scope.functionCallList.size() + static_cast<size_t>(calls));
  }
  while (getNext()) {
    const int32_t i = list_.getIndex();
    // The tokens lie far apart in a large list; fetching ahead hides the wait for them.
    if (i + kPrefetchDistance < list_.count()) __builtin_prefetch(tokenAt(i + kPrefetchDistance));
    spendAt(1, i);
    const char c = factsAt(i).ch;
    // Each token adds the depth it stands at, with both braces of a block counted at the depth
    // outside it. The body "{ a; { b; } }" gives 1+1+1 for "a", ";" and "{", 2+2 for "b" and ";",
    // 1 for the inner "}" and 0 for the last one: 8 in all.
    tokenSurface += openBrackets;
    if (c == '{') {
      ++scope.openBrackets;
      ++openBrackets;
      // The count starts afresh at every "{", nested ones included. For the block "{ b; }" it
      // reaches 3 by the closing brace: the "{", "b" and ";".
      blockBracketTokenCount = 0;
    }
    // The function's own brace is not counted, so a body without inner blocks has a maximum of 0.
    scope.maxOpenBrackets = std::max(scope.maxOpenBrackets, clampToInt32(openBrackets - 1));
    if (c == '}') {
      --tokenSurface;
      // Depth 2 before the decrement means that this brace closes a block standing directly in the
      // body.
      if (openBrackets == 2) {
        scope.maxBlockBracketTokenCount =
            std::max(scope.maxBlockBracketTokenCount, clampToInt32(blockBracketTokenCount));
        ++scope.bracketBlockCount;
      }
      --openBrackets;
    }
    ++blockBracketTokenCount;
    // The body's own closing brace ends the walk before the dispatch below.
    if (openBrackets == 0) {
      const Token* token = tokenAt(i);
      function.tokenCount = getTokenCount(startToken, token);
      function.lineCount = token->lineNr - startToken->lineNr + 1;
      closing = token;
      break;
    }
    if (mayRecord(i)) dispatchBodyToken(function, i);
  }
  // Stored before the check for a missing closing brace, so that the figure is kept with the
  // partly read function.
  scope.tokenSurface = clampToInt32(tokenSurface);
  if (!closing) raiseError("Error parsing function " + function.name, openBrace);
  collectBodyTokens(scope, openBrace, closing);
}

// Inlined: asked for every token of every body.
[[gnu::always_inline]] inline bool ParserRun::mayRecord(int32_t i) const {
  // A cheap first test on the facts alone, which spares most tokens the call to dispatchBodyToken.
  // It must let through whatever that method records: a new kind of token or word handled there
  // but refused here would be lost without an error.
  const TokenFacts& facts = factsAt(i);
  switch (facts.type) {
    case TokenType::Char:
      return facts.ch == '?';
    case TokenType::Cmt:
      return true;
    case TokenType::Keyword:
      // A keyword called as a member ("Foo::new()") is a call; "class" is never called.
      return facts.word != ParserWord::None || (nextIs(i, '(') && followsMemberAccess(i));
    case TokenType::Word:
      return facts.word != ParserWord::None || nextIs(i, '(');
    default:
      return false;
  }
}

// Sorts one token that mayRecord let through. The order of the tests matters: member names are
// settled first, so that "$a->list()" or "Foo::new()" is not taken for a language construct, and
// the plain call comes last, for words no earlier branch has claimed.
void ParserRun::dispatchBodyToken(CSFunction& function, int32_t i) {
  CSScope& scope = function.scope;
  const TokenFacts& facts = factsAt(i);
  switch (facts.type) {
    case TokenType::Char:
      if (facts.ch == '?') parseTernaryOperator(scope, tokenAt(i));
      return;
    case TokenType::Cmt:
      scope.commentList.push_back(makeComment(*tokenAt(i)));
      return;
    case TokenType::Word:
    case TokenType::Keyword:
      break;
    default:
      return;
  }
  const ParserWord word = facts.word;
  const bool isKeyword = facts.type == TokenType::Keyword;
  // A method called by a keyword's name ("Foo::new()", "$a->list()") is a call like any;
  // any other name ends up there anyway.
  if ((isKeyword || word != ParserWord::None) && isMemberName(i)) {
    if (nextIs(i, '(')) parseFunctionCall(scope, tokenAt(i));
    return;
  }
  if (isKeyword && word == ParserWord::New) {
    parseObjectCreate(scope, tokenAt(i));
  } else if (isKeyword && word == ParserWord::Function) {
    // Functions met inside a body go to the block's list and not into the enclosing function. This
    // is the growth that parseFunctionInto guards its slot against.
    parseFunctionInto(space_.functionList, tokenAt(i), false, false);
  } else if (word == ParserWord::Try || word == ParserWord::Catch || word == ParserWord::Finally ||
             word == ParserWord::Throw || word == ParserWord::TriggerError) {
    parseErrorHandling(scope, tokenAt(i));
  } else if (word == ParserWord::Return) {
    parseReturnStatement(function, tokenAt(i));
  } else if (word == ParserWord::Else) {
    // Each branch counts once. In "if … else if … else" the first "if", the first "else" and the
    // last "else" count, while the "if" right after "else" does not: 3 in all.
    ++scope.ifCount;
  } else if (word == ParserWord::If) {
    if (!(i > 0 && factsAt(i - 1).isWord(ParserWord::Else))) ++scope.ifCount;
    // The condition of an "else if" is still recorded, though its "if" added nothing to the count.
    parseIfConditions(scope, tokenAt(i));
  } else if (isKeyword && (word == ParserWord::Foreach || word == ParserWord::While ||
                           word == ParserWord::For)) {
    if (word == ParserWord::Foreach) ++scope.foreachCount;
    if (word == ParserWord::While) ++scope.whileCount;
    if (word == ParserWord::For) ++scope.forCount;
    parseLoop(scope, tokenAt(i));
  } else if (isKeyword && word == ParserWord::Switch) {
    ++scope.switchCount;
  } else if (isKeyword && (word == ParserWord::Print || word == ParserWord::Echo)) {
    const Token* token = tokenAt(i);
    // These need no parentheses, so there are no arguments to read: the entry holds the keyword
    // and its position.
    scope.functionCallList.emplace_back(token->content, token->lineNr, token->charNr);
  } else if (!isKeyword) {
    // The class name in "new Foo(...)" looks like a call too, but parseObjectCreate has already
    // recorded it.
    if (nextIs(i, '(') && !(i > 0 && factsAt(i - 1).isKeyWord(ParserWord::New))) {
      parseFunctionCall(scope, tokenAt(i));
    }
  }
}

// Gathers the strings and variables between the two braces and counts the tokens. The range takes
// in nested closures, so a variable in a closure is recorded for the closure and for each function
// around it.
void ParserRun::collectBodyTokens(CSScope& scope, const Token* openBrace, const Token* closeBrace) {
  // Starts at -2 because the loop also counts the two braces: "{ a; }" gives 2. Comments are left
  // out of the count.
  int64_t tokenCount = -2;
  // Charged for the whole range at once. Nested bodies are walked again for every function around
  // them, so this work grows with depth as well as with length.
  spend(closeBrace->index - openBrace->index + 1, closeBrace);
  // The body was just walked, so finding the strings and variables first is cheap and spares
  // the lists their growth.
  std::vector<int32_t>& found = collected_;
  found.clear();
  size_t strings = 0;
  for (int32_t i = openBrace->index; i <= closeBrace->index; ++i) {
    const TokenType type = factsAt(i).type;
    const bool isString = type == TokenType::SqStr || type == TokenType::DqStr ||
                          type == TokenType::HereDoc || type == TokenType::NowDoc;
    if (isString || type == TokenType::Var) found.push_back(i);
    strings += isString;
    tokenCount += type != TokenType::Cmt;
  }
  scope.stringList.reserve(scope.stringList.size() + strings);
  // What is not a string in the found list is a variable. "$this" is among them though it is not
  // recorded, so the room may be slightly more than needed.
  scope.varList.reserve(scope.varList.size() + found.size() - strings);
  // Tokens and texts lie far apart in a large list; fetching ahead hides the wait for them.
  constexpr size_t kTokenAhead = 8;
  // Smaller than the distance for tokens, because a token has to have arrived before the pointer
  // to its text can be read from it.
  constexpr size_t kTextAhead = 4;
  for (size_t k = 0; k < found.size(); ++k) {
    if (k + kTokenAhead < found.size()) __builtin_prefetch(tokenAt(found[k + kTokenAhead]));
    if (k + kTextAhead < found.size()) {
      __builtin_prefetch(tokenAt(found[k + kTextAhead])->content.data());
    }
    const int32_t i = found[k];
    const Token* t = tokenAt(i);
    if (factsAt(i).type == TokenType::Var) {
      if (t->content != "$this") addVar(scope, t);
      continue;
    }
    CSString& str = scope.stringList.emplace_back(std::string(), t->lineNr, t->charNr);
    str.type = t->typeName();
    str.value = t->content;
  }
  scope.tokenCount = clampToInt32(tokenCount);
}

void ParserRun::addVar(CSScope& scope, const Token* variable) {
  // Built in its place; a fault leaves the list as it was.
  CSVar& var = scope.varList.emplace_back(variable->content, variable->lineNr, variable->charNr);
  // readVar gets the new entry by reference, so nothing it calls may add to varList: a
  // reallocation would leave that reference dangling.
  try {
    readVar(var, variable);
  } catch (...) {
    scope.varList.pop_back();
    throw;
  }
}

// Finds where the variable's record begins and ends. A plain variable runs to the end of its
// statement, an array access to its last "]".
void ParserRun::readVar(CSVar& var, const Token* variable) {
  var.value = var.name;
  const int32_t at = variable->index;
  if (at > 0 && factsAt(at - 1).isKeyWord(ParserWord::Global)) {
    const Token* before = tokenAt(at - 1);
    // The record then begins at the "global" keyword instead of at the variable.
    var.isGlobal = true;
    var.lineNr = before->lineNr;
    var.charNr = before->charNr;
  }
  if (!nextIs(at, '[')) {
    const Token* stop = findStatementStop(at + 1);
    if (!stop) raiseUnexpectedEnd();
    setLast(var, stop);
    return;
  }
  var.isArray = true;
  var.arrayDimension = 1;
  // For "$a['x'][1]" the walk starts at 'x', meets "]" with "[" after it, raises the dimension to
  // 2 and goes on at 1; the second "]" has no "[" after it and ends the record.
  int32_t last = at + 1;
  for (int32_t i = at + 2;;) {
    if (i >= list_.count()) raiseUnexpectedEnd();
    spendAt(1, i);
    last = i;
    const char c = factsAt(i).ch;
    // A statement end or a brace inside the index means that the bracket was not closed; the
    // record ends there instead of running through the rest of the block.
    if (c == ';' || c == '{' || c == '}') break;
    if (c == ']') {
      if (!nextIs(i, '[')) break;
      ++var.arrayDimension;
      // Steps over the "]" and the "[" that opens the next dimension.
      i += 2;
      continue;
    }
    if (c == '[') {
      // An index may hold brackets of its own, as in "$a[$b[0]]". Jumping to the partner keeps the
      // inner "]" from being taken for the end of the outer access.
      const int32_t inner = factsAt(i).match;
      if (inner < 0) raiseUnexpectedEnd();
      last = inner;
      i = inner + 1;
      continue;
    }
    ++i;
  }
  setLast(var, tokenAt(last));
}

void ParserRun::parseFunctionCall(CSScope& scope, const Token* nameToken) {
  // Built in its place; a fault leaves the list as it was.
  CSFunctionCall& call =
      scope.functionCallList.emplace_back(nameToken->content, nameToken->lineNr, nameToken->charNr);
  try {
    readFunctionCall(call, nameToken);
  } catch (...) {
    scope.functionCallList.pop_back();
    throw;
  }
}

// Classifies the call by the token before its name, moves its position to the start of the
// expression and leaves the end and the nested calls to readCallArguments.
void ParserRun::readFunctionCall(CSFunctionCall& call, const Token* nameToken) {
  const int32_t t0 = nameToken->index - 1;
  if (t0 < 0) raiseUnexpectedEnd();
  const TokenType before = factsAt(t0).type;
  if (isArrowType(before)) {
    call.isMethod = true;
    // A ")" before the arrow means that the object is itself the result of a call, as for c in
    // "$a->b()->c()".
    call.isChained = prevIs(t0, ')');
    call.hasNullSaveOperator = before == TokenType::QArrow;
    call.isInternCall = t0 > 0 && tokenAt(t0 - 1)->content == "$this";
  } else if (before == TokenType::Double) {
    call.isMethod = true;
    call.isStatic = true;
    call.isInternCall = t0 > 0 && tokenAt(t0 - 1)->isWord("parent");
    call.lineContent = lineContent(nameToken);
  }
  // The call's position is the first token of its expression.
  const int32_t stop = findPrevExpressionStop(t0);
  // When the token before the name is itself the stop, the name begins the expression and its own
  // position stands.
  if (stop < t0) {
    const Token* first = list_.getByIndex(stop + 1);
    call.lineNr = first->lineNr;
    call.charNr = first->charNr;
  }
  readCallArguments(call, nameToken);
}

// Finds the closing parenthesis and whether the arguments hold further calls or closures. The
// facts answer this without a walk unless a function keyword stands among the arguments or the
// parenthesis has no partner.
void ParserRun::readCallArguments(CSFunctionCall& call, const Token* nameToken) {
  const int32_t open = nameToken->index + 1;
  const int32_t close = open < list_.count() ? factsAt(open).match : -1;
  if (close >= 0) {
    // The difference of two running counts covers the tokens after "(" and before ")". For
    // "f(g($x))" it finds one call, for "f($x)" none.
    const auto between = [&](int32_t TokenFacts::*count) {
      return factsAt(close).*count - factsAt(open + 1).*count;
    };
    // Without a closure the arguments' parentheses balance, so the bracket tables give what
    // the scan below would find.
    if (between(&TokenFacts::functionKeywordsBefore) == 0) {
      call.hasFunctionCall = between(&TokenFacts::wordCallsBefore) > 0;
      setLast(call, tokenAt(close));
      return;
    }
  }
  // Starts from the name, so the call's own "(" brings the depth to 1; a word before a "(" at a
  // greater depth is a nested call.
  int32_t depth = 0;
  for (const Token* t = nameToken;;) {
    t = next(t);
    if (!t) raiseError("unexpected end of function call 2", list_.getLast());
    spend(1, t);
    if (t->isKeyWord("function") && !isMemberName(t->index)) {
      call.hasAnonymousFunction = true;
      // Jumps to the end of the closure, so that calls and parentheses in its body do not count
      // for this call.
      t = findClosingBracketToken(t);
      if (!t) raiseError("unexpected end of function call 2", list_.getLast());
      continue;
    }
    if (isChar(t, '(')) {
      ++depth;
      const Token* before = prev(t);
      if (depth > 1 && before && before->type == TokenType::Word) call.hasFunctionCall = true;
    } else if (isChar(t, ')')) {
      --depth;
      if (depth == 0) {
        setLast(call, t);
        return;
      }
    }
  }
}

// Shared by "if" and the loops. The "(" must follow the keyword directly, or the caller's message
// is raised. Callers store the condition after this returns, so a fault leaves no half-read entry
// in their lists.
void ParserRun::readCondition(CSCondition& condition, const Token* keyword,
                              const char* unexpectedChar) {
  const int32_t count = list_.count();
  const int32_t open = keyword->index + 1;
  if (open >= count) raiseError("unexpected end of loop", list_.getLast());
  if (factsAt(open).ch != '(') raiseError(unexpectedChar, tokenAt(open));
  // A condition without "and" or "or" is one condition; each logical operator adds another.
  condition.count = 1;
  int32_t depth = 1;
  int32_t t = open;
  while (depth > 0) {
    ++t;
    if (t >= count) raiseError("unexpected end of loop", list_.getLast());
    spendAt(1, t);
    const char c = factsAt(t).ch;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    setCondition(t, condition);
  }
  setLast(condition, tokenAt(t));
  // Comments may stand between the ")" and the "{", so they are skipped before deciding whether
  // the body is braced.
  int32_t after = t + 1;
  while (after < count && factsAt(after).type == TokenType::Cmt) ++after;
  condition.hasBrackets = after < count && factsAt(after).ch == '{';
}

void ParserRun::parseIfConditions(CSScope& scope, const Token* ifToken) {
  CSIfCondition condition(std::string(), ifToken->lineNr, ifToken->charNr);
  readCondition(condition, ifToken, "unexpected char in loop condition");
  scope.ifConditionList.push_back(std::move(condition));
}

// Records the loop's condition and tells a plain "while" from the end of a do-while, which is
// renamed to "do_while". By then dispatchBodyToken has already counted it in whileCount.
void ParserRun::parseLoop(CSScope& scope, const Token* loopToken) {
  CSLoopCondition condition(loopToken->content, loopToken->lineNr, loopToken->charNr);
  readCondition(condition, loopToken, "unexpected char");
  // "do { ... } while (...);" and "do statement; while (...);" are one do-while loop.
  if (!condition.hasBrackets && loopToken->isKeyWord("while")) {
    const Token* before = prev(loopToken);
    const Token* doToken = nullptr;
    if (before && isChar(before, '}')) {
      // In "do { $i++; } while ($i < 3);" the "}" leads to its "{", and the token before that is
      // the "do".
      const Token* open = matching(before);
      doToken = open ? prev(open) : nullptr;
    } else if (before && isChar(before, ';') && before->index > 0) {
      // The statement that ";" ends is an unbraced do's body when a "do" stands in it: at its
      // start, or after a case label, an "if (...)" or an "else".
      const int32_t stop = findPrevExpressionStop(before->index - 1);
      spend(before->index - stop, before);
      for (int32_t i = before->index - 1; i > stop && !doToken; --i) {
        const Token* t = list_.getByIndex(i);
        if (isKeyWordNamed(t, "do")) doToken = t;
      }
    }
    // After a braced block the token found may be anything that can stand before a "{", so it
    // still has to be checked.
    if (doToken && doToken->isKeyWord("do")) condition.name = "do_while";
  }
  scope.loopConditionList.push_back(std::move(condition));
}

// Adds one token's share to the figures. In "$a && count($b) > 3" the "&&" raises count to 2,
// while the "(" after a word and the ">" add 2 to the complexity.
void ParserRun::setCondition(int32_t i, CSCondition& condition) const {
  const TokenFacts& facts = factsAt(i);
  const char c = facts.ch;
  if (c == '(') {
    if (i > 0 && factsAt(i - 1).type == TokenType::Word) ++condition.complexity;
  } else if (facts.type == TokenType::Lop || facts.isKeyWord(ParserWord::And) ||
             facts.isKeyWord(ParserWord::Or)) {
    ++condition.count;
  } else if (c == '=') {
    ++condition.complexity;
    condition.hasAssign = true;
  } else if (facts.type == TokenType::Inc || facts.type == TokenType::Dec) {
    ++condition.complexity;
  } else if (facts.type == TokenType::Char && c != '\0') {
    // Other single characters add nothing here; arithmetic and "." are weighed by the separate
    // test below, so they are not counted twice.
    if (c == '<' || c == '>' || c == '!') ++condition.complexity;
  } else if ((facts.type == TokenType::Cop || facts.type == TokenType::Char) &&
             isComparison(tokenAt(i))) {
    ++condition.complexity;
  }
  if (isArithmetic(c)) {
    ++condition.complexity;
    condition.hasNumericalExpression = true;
  } else if (c == '.') {
    ++condition.complexity;
    condition.hasStringExpression = true;
  }
}

// Sorts the returned value as void, var, property, value or expression. "return $a;" is a var
// named "$a", "return $this->x;" a property named "$this", and "return $a + 1;" becomes an
// expression without a name.
void ParserRun::parseReturnStatement(CSFunction& function, const Token* returnToken) {
  CSReturnStatement statement(std::string(), returnToken->lineNr, returnToken->charNr);
  const int32_t count = list_.count();
  const int32_t first = returnToken->index + 1;
  if (first >= count) raiseUnexpectedEnd();
  const TokenFacts& firstFacts = factsAt(first);
  if (firstFacts.ch == ';' || firstFacts.ch == '}') {
    statement.returnType = "void";
    function.returnStatementList.push_back(std::move(statement));
    return;
  }
  statement.returnType = "value";
  if (firstFacts.type == TokenType::Var) {
    statement.returnType =
        first + 1 < count && isArrowType(factsAt(first + 1).type) ? "property" : "var";
    statement.name = tokenAt(first)->content;
  }
  // An expression is no longer a single variable, so the name taken from its first token is
  // dropped.
  auto toExpression = [&] {
    statement.returnType = "expression";
    statement.name.clear();
  };
  auto mark = [&](int32_t i) {
    const TokenFacts& facts = factsAt(i);
    if (facts.isWord(ParserWord::New)) {
      // Sets its flag and leaves the return type alone, unlike the operators and closures below.
      if (!isMemberName(i)) statement.hasObjectCreate = true;
      return;
    }
    if (facts.isKeyWord(ParserWord::Function)) {
      if (isMemberName(i)) return;
      statement.hasAnonymousFunction = true;
    } else if (facts.ch == '=') {
      statement.hasAssign = true;
    } else if (isArithmetic(facts.ch)) {
      statement.hasNumericalExpression = true;
    } else if (facts.ch == '.') {
      statement.hasStringExpression = true;
    } else {
      return;
    }
    toExpression();
  };
  // Marks a range that the main loop then jumps over, so operators inside parentheses or a closure
  // still set their flags.
  auto markRange = [&](int32_t from, int32_t to) {
    spendAt(to - from + 1, from);
    for (int32_t i = from; i <= to; ++i) mark(i);
  };
  int32_t last = first;
  for (int32_t t = first;; ++t) {
    if (t >= count) raiseUnexpectedEnd();
    spendAt(1, t);
    last = t;
    const TokenFacts& facts = factsAt(t);
    if (facts.ch == ';' || facts.ch == '}') break;
    // Tested before anything else, because the ";" and "}" in a closure's body would otherwise end
    // the statement.
    if (facts.isKeyWord(ParserWord::Function) && !isMemberName(t)) {
      toExpression();
      statement.hasAnonymousFunction = true;
      const Token* close = findClosingBracketToken(tokenAt(t));
      if (!close) raiseError("Unexpected end of return statement", list_.current());
      markRange(t, close->index);
      last = close->index;
      t = close->index;
      continue;
    }
    if (facts.ch == '(' && factsAt(t - 1).isWord()) {
      toExpression();
      if (t >= 2 && isArrowType(factsAt(t - 2).type)) {
        statement.hasMethodCall = true;
      } else {
        statement.hasFunctionCall = true;
      }
      const int32_t close = facts.match;
      if (close < 0) raiseError("Unexpected end of return statement", list_.current());
      markRange(t, close);
      last = close;
      // The loop's own increment then goes on behind the closing parenthesis.
      t = close;
      continue;
    }
    mark(t);
  }
  setLast(statement, tokenAt(last));
  function.returnStatementList.push_back(std::move(statement));
}

// Records a "new" with its class name, the variable it is assigned to and its extent. In "$a = new
// Foo()" the position moves to "$a"; in "$this->a = new Foo()" it moves to "$this" and varName
// stays empty.
void ParserRun::parseObjectCreate(CSScope& scope, const Token* newToken) {
  CSObjectCreate create(std::string(), newToken->lineNr, newToken->charNr);
  create.hasParentheses = true;
  auto moveTo = [&](const Token* t) {
    create.lineNr = t->lineNr;
    create.charNr = t->charNr;
  };
  const Token* before = prev(newToken);
  if (before && isChar(before, '=')) {
    const Token* target = prev(before);
    if (target && target->type == TokenType::Var) {
      create.varName = target->content;
      moveTo(target);
    } else if (target && target->type == TokenType::Word) {
      const Token* arrow = prev(target);
      const Token* object = arrow && arrow->type == TokenType::Arrow ? prev(arrow) : nullptr;
      if (object) moveTo(object);
    }
  } else if (before && before->isKeyWord("return")) {
    moveTo(before);
  }
  std::string name;
  const Token* t = next(newToken);
  // Gathers the parts of the name, which may also come from a variable or property, as in "new
  // $this->cls(...)". It stops on the first token that is no part of it, and the code below
  // decides by that token.
  for (;; t = next(t)) {
    if (!t) raiseError("unexpected end of create", list_.getLast());
    spend(1, t);
    const bool namePart = t->isWord() || t->type == TokenType::Var || isChar(t, '\\') ||
                          t->type == TokenType::Arrow || t->type == TokenType::Double;
    if (!namePart) break;
    name += t->content;
  }
  create.name = resolveName(name);
  if (isChar(t, '(')) {
    const Token* close = findClosingParenthesesToken(t);
    if (!close) raiseUnexpectedEnd();
    setLast(create, close);
  } else {
    // Without parentheses the record ends at the token after the name: the ";" in "new Foo;".
    create.hasParentheses = false;
    setLast(create, t);
  }
  scope.objectCreateList.push_back(std::move(create));
}

void ParserRun::parseTernaryOperator(CSScope& scope, const Token* questionMark) {
  CSTernaryOperator ternary("?", questionMark->lineNr, questionMark->charNr);
  // The walk back finds where the code begins; it is never cut, so the code's beginning is
  // exact. A walk that reaches the previous "?" outside parenthesis mode would go on as that
  // one's did, so it takes over its beginning: a chain of ternaries costs linear time.
  int32_t begin = questionMark->index;
  // Set once a ")" is met on the way back. From then on variables no longer end the walk, but the
  // next "(" does. For "($a > 1) ? 2 : 3;" it passes "$a", stops at "(" and the code reads
  // "($a>1)?2:3;".
  bool parenthesisMode = false;
  for (int32_t t = questionMark->index - 1; t >= 0; --t) {
    const TokenFacts& facts = factsAt(t);
    if (facts.ch == '{' || facts.ch == ';') break;
    if (!parenthesisMode && t == lastTernary_.questionIndex) {
      begin = std::min(lastTernary_.beginIndex, t);
      break;
    }
    spendAt(1, t);
    begin = t;
    if (facts.ch == ')') parenthesisMode = true;
    if (!parenthesisMode && facts.type == TokenType::Var) break;
    if (parenthesisMode && facts.ch == '(') break;
  }
  // Remembered for the next "?", whose walk back may reach this one.
  lastTernary_ = {questionMark->index, begin};
  // The code runs on to the first ";". A long one is kept whole while the block's allowance
  // for long texts lasts, else cut after kMaxRecordedText characters. Reading a short one is
  // work bounded per ternary; only the tokens beyond are counted against the budget.
  std::string code;
  for (int32_t i = begin; i < list_.count(); ++i) {
    const Token* t = list_.getByIndex(i);
    if (static_cast<size_t>(i - begin) >= kMaxRecordedText) spend(1, t);
    // The allowance is asked for when this token would take the text past the limit. If it is
    // refused, the token is added first and the text then cut to exactly kMaxRecordedText
    // characters.
    if (code.size() + t->content.size() > kMaxRecordedText && !spendTextAllowance(t->content.size())) {
      code.append(t->content.data(), t->content.size());
      code.resize(kMaxRecordedText);
      break;
    }
    code.append(t->content.data(), t->content.size());
    // The closing ";" belongs to the code. If the tokens run out first, the text simply ends there
    // and no error is raised.
    if (i > questionMark->index && factsAt(i).ch == ';') break;
  }
  ternary.code = std::move(code);
  scope.ternaryOperatorList.push_back(std::move(ternary));
}

void ParserRun::parseErrorHandling(CSScope& scope, const Token* token) {
  CSErrorHandling handling(token->content, token->lineNr, token->charNr);
  // These two are statements with an end to record; "try", "catch" and "finally" are kept with
  // their position alone.
  if (token->isWord({"throw", "trigger_error"})) {
    const Token* stop = findStatementStop(token->index + 1);
    if (!stop) raiseUnexpectedEnd();
    setLast(handling, stop);
  }
  scope.errorHandlingList.push_back(std::move(handling));
}

}  // namespace qm::php
