// Function headers and bodies: arguments, result types and the statements of a body.

#include <algorithm>
#include <limits>

#include "php/php_code_parser_run.h"
#include "php/php_code_parser_util.h"

namespace qm::php {

namespace {

class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

bool isArrow(const Token* token) {
  return token && (token->type == TokenType::Arrow || token->type == TokenType::QArrow);
}

bool isArithmetic(const Token* token) {
  return isChar(token, '/') || isChar(token, '+') || isChar(token, '-') || isChar(token, '*');
}

bool isComparison(const Token* token) {
  if (token->type != TokenType::Char && token->type != TokenType::Cop) return false;
  const std::string_view c(token->content.data(), token->content.size());
  return c == "==" || c == "!=" || c == "===" || c == "!==" || c == "<" || c == "<=" ||
         c == ">" || c == ">=" || c == "!";
}

int32_t clampToInt32(int64_t value) {
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

}  // namespace

void ParserRun::parseFunction(CSFunction& function, bool isMethod, bool isInterfaceMethod) {
  const Token* keyword = list_.current();
  if (functionDepth_ >= PHPCodeParser::kMaxFunctionNesting) {
    raiseError(PHPCodeParser::kTooDeepMessage, keyword);
  }
  DepthGuard guard(functionDepth_);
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
    if (token->content == "?") {
      token = requireNext();
      function.resultType += token->content;
    }
  }
  auto finishWithoutBody = [&](const Token* last) {
    function.tokenCount = getTokenCount(startToken, last);
    function.lineCount = last->lineNr - startToken->lineNr + 1;
  };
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
    if (!token) raiseError("Error parsing function " + function.name, list_.getLast());
  }
  parseBody(function, startToken, token);
}

void ParserRun::parseArguments(CSFunction& function) {
  for (Token* token = requireNext(); !isChar(token, ')'); token = requireNext()) {
    spend(1, token);
    if (token->type == TokenType::Var) readArgument(function, token);
  }
}

void ParserRun::readArgument(CSFunction& function, const Token* variable) {
  function.argumentList.emplace_back(variable->content, variable->lineNr, variable->charNr);
  CSArgument& argument = function.argumentList.back();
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
      argument.isPromotedProperty = true;
      argument.isReadOnlyProperty = true;
    } else {
      break;
    }
  }
  for (auto part = typeParts.rbegin(); part != typeParts.rend(); ++part) {
    argument.varType += (*part)->content;
  }
  const Token* after = next(variable);
  if (after && isChar(after, '=')) {
    getNext();
    parseArgumentDefault(argument);
  }
}

void ParserRun::parseArgumentDefault(CSArgument& argument) {
  Token* token = requireNext();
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
  if (!(token->isWord() || token->isString() || token->isNumber() || isChar(token, '-') ||
        isChar(token, '\\'))) {
    raiseError("Unexpected token in function arguments", token);
  }
  argument.defaultValue = token->getContent();
  for (const Token* t = next(token);; t = next(t)) {
    if (!t) raiseUnexpectedEnd();
    if (isChar(t, ')') || isChar(t, ',')) break;
    spend(1, t);
    argument.defaultValue += t->content;
  }
  const size_t separator = argument.defaultValue.rfind("::");
  if (separator != std::string::npos) argument.defaultType = argument.defaultValue.substr(0, separator);
}

void ParserRun::parseBody(CSFunction& function, const Token* startToken, const Token* openBrace) {
  CSScope& scope = function.scope;
  int64_t openBrackets = 1;
  int64_t tokenSurface = 0;
  int64_t blockBracketTokenCount = 0;
  const Token* closing = nullptr;
  while (Token* token = getNext()) {
    spend(1, token);
    tokenSurface += openBrackets;
    if (isChar(token, '{')) {
      ++scope.openBrackets;
      ++openBrackets;
      blockBracketTokenCount = 0;
    }
    scope.maxOpenBrackets = std::max(scope.maxOpenBrackets, clampToInt32(openBrackets - 1));
    if (isChar(token, '}')) {
      --tokenSurface;
      if (openBrackets == 2) {
        scope.maxBlockBracketTokenCount =
            std::max(scope.maxBlockBracketTokenCount, clampToInt32(blockBracketTokenCount));
        ++scope.bracketBlockCount;
      }
      --openBrackets;
    }
    ++blockBracketTokenCount;
    if (openBrackets == 0) {
      function.tokenCount = getTokenCount(startToken, token);
      function.lineCount = token->lineNr - startToken->lineNr + 1;
      closing = token;
      break;
    }
    dispatchBodyToken(function, token);
  }
  scope.tokenSurface = clampToInt32(tokenSurface);
  if (!closing) raiseError("Error parsing function " + function.name, openBrace);
  collectBodyTokens(scope, openBrace, closing);
}

void ParserRun::dispatchBodyToken(CSFunction& function, Token* token) {
  CSScope& scope = function.scope;
  switch (token->type) {
    case TokenType::Char:
      if (isChar(token, '?')) parseTernaryOperator(scope, token);
      return;
    case TokenType::Cmt:
      scope.commentList.push_back(makeComment(*token));
      return;
    case TokenType::Word:
    case TokenType::Keyword:
      break;
    default:
      return;
  }
  // Words are compared folded to lower case; the words looked for are short.
  char buffer[16];
  const std::string_view word = lowerWord(*token, buffer);
  const bool isKeyword = token->type == TokenType::Keyword;
  if (isKeyword && word == "new") {
    parseObjectCreate(scope, token);
  } else if (isKeyword && word == "function") {
    parseFunctionInto(space_.functionList, token, false, false);
  } else if (word == "try" || word == "catch" || word == "finally" || word == "throw" ||
             word == "trigger_error") {
    parseErrorHandling(scope, token);
  } else if (word == "return") {
    parseReturnStatement(function, token);
  } else if (word == "else") {
    ++scope.ifCount;
  } else if (word == "if") {
    const Token* before = prev(token);
    if (!(before && before->isWord("else"))) ++scope.ifCount;
    parseIfConditions(scope, token);
  } else if (isKeyword && (word == "foreach" || word == "while" || word == "for")) {
    if (word == "foreach") ++scope.foreachCount;
    if (word == "while") ++scope.whileCount;
    if (word == "for") ++scope.forCount;
    parseLoop(scope, token);
  } else if (isKeyword && word == "switch") {
    ++scope.switchCount;
  } else if (isKeyword && (word == "print" || word == "echo")) {
    scope.functionCallList.emplace_back(token->content, token->lineNr, token->charNr);
  } else if (!isKeyword) {
    const Token* after = next(token);
    const Token* before = prev(token);
    if (after && isChar(after, '(') && !(before && before->isKeyWord("new"))) {
      parseFunctionCall(scope, token);
    }
  }
}

void ParserRun::collectBodyTokens(CSScope& scope, const Token* openBrace, const Token* closeBrace) {
  int64_t tokenCount = -2;
  spend(closeBrace->index - openBrace->index + 1, closeBrace);
  // The body was just walked, so counting first is cheap and spares the lists their growth.
  size_t strings = 0;
  size_t vars = 0;
  for (int32_t i = openBrace->index; i <= closeBrace->index; ++i) {
    const TokenType type = list_.getByIndex(i)->type;
    strings += type == TokenType::SqStr || type == TokenType::DqStr ||
               type == TokenType::HereDoc || type == TokenType::NowDoc;
    vars += type == TokenType::Var;
  }
  scope.stringList.reserve(scope.stringList.size() + strings);
  scope.varList.reserve(scope.varList.size() + vars);
  for (int32_t i = openBrace->index; i <= closeBrace->index; ++i) {
    const Token* t = list_.getByIndex(i);
    if (t->type != TokenType::Cmt) ++tokenCount;
    switch (t->type) {
      case TokenType::SqStr:
      case TokenType::DqStr:
      case TokenType::HereDoc:
      case TokenType::NowDoc: {
        CSString& str = scope.stringList.emplace_back(std::string(), t->lineNr, t->charNr);
        str.type = t->typeName();
        str.value = t->content;
        break;
      }
      case TokenType::Var:
        if (t->content != "$this") addVar(scope, t);
        break;
      default:
        break;
    }
  }
  scope.tokenCount = clampToInt32(tokenCount);
}

void ParserRun::addVar(CSScope& scope, const Token* variable) {
  CSVar var(variable->content, variable->lineNr, variable->charNr);
  var.value = variable->content;
  const Token* before = prev(variable);
  if (before && isKeyWordNamed(before, "global")) {
    var.isGlobal = true;
    var.lineNr = before->lineNr;
    var.charNr = before->charNr;
  }
  const Token* after = next(variable);
  if (!(after && isChar(after, '['))) {
    const Token* stop = findStatementStop(variable->index + 1);
    if (!stop) raiseUnexpectedEnd();
    setLast(var, stop);
    scope.varList.push_back(std::move(var));
    return;
  }
  var.isArray = true;
  var.arrayDimension = 1;
  for (int32_t i = after->index + 1;;) {
    if (i >= list_.count()) raiseUnexpectedEnd();
    const Token* t = list_.getByIndex(i);
    spend(1, t);
    setLast(var, t);
    if (isChar(t, ';') || isChar(t, '{') || isChar(t, '}')) break;
    if (isChar(t, ']')) {
      const Token* following = next(t);
      if (!(following && isChar(following, '['))) break;
      ++var.arrayDimension;
      i = following->index + 1;
      continue;
    }
    if (isChar(t, '[')) {
      const Token* inner = findClosingSquareToken(t);
      if (!inner) raiseUnexpectedEnd();
      setLast(var, inner);
      i = inner->index + 1;
      continue;
    }
    ++i;
  }
  scope.varList.push_back(std::move(var));
}

void ParserRun::parseFunctionCall(CSScope& scope, const Token* nameToken) {
  CSFunctionCall call(nameToken->content, nameToken->lineNr, nameToken->charNr);
  const Token* t0 = prev(nameToken);
  if (!t0) raiseUnexpectedEnd();
  if (isArrow(t0)) {
    const Token* object = prev(t0);
    call.isMethod = true;
    call.isChained = object && isChar(object, ')');
    call.hasNullSaveOperator = t0->type == TokenType::QArrow;
    call.isInternCall = object && object->content == "$this";
  } else if (t0->type == TokenType::Double) {
    const Token* object = prev(t0);
    call.isMethod = true;
    call.isStatic = true;
    call.isInternCall = object && object->isWord("parent");
    call.lineContent = lineContent(nameToken->lineNr);
  }
  // The call's position is the first token of its expression.
  const int32_t stop = facts_[static_cast<size_t>(t0->index)].prevExpressionStop;
  if (stop < t0->index) {
    const Token* first = list_.getByIndex(stop + 1);
    call.lineNr = first->lineNr;
    call.charNr = first->charNr;
  }
  readCallArguments(call, nameToken);
  scope.functionCallList.push_back(std::move(call));
}

void ParserRun::readCallArguments(CSFunctionCall& call, const Token* nameToken) {
  const Token* open = next(nameToken);
  const Token* close = open ? matching(open) : nullptr;
  if (close) {
    const auto between = [&](int32_t TokenFacts::*count) {
      return facts_[static_cast<size_t>(close->index)].*count -
             facts_[static_cast<size_t>(open->index) + 1].*count;
    };
    // Without a closure the arguments' parentheses balance, so the bracket tables give what
    // the scan below would find.
    if (between(&TokenFacts::functionKeywordsBefore) == 0) {
      call.hasFunctionCall = between(&TokenFacts::wordCallsBefore) > 0;
      setLast(call, close);
      return;
    }
  }
  int32_t depth = 0;
  for (const Token* t = nameToken;;) {
    t = next(t);
    if (!t) raiseError("unexpected end of function call 2", list_.getLast());
    spend(1, t);
    if (t->isKeyWord("function")) {
      call.hasAnonymousFunction = true;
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

void ParserRun::readCondition(CSCondition& condition, const Token* keyword,
                              const char* unexpectedChar) {
  const Token* open = next(keyword);
  if (!open) raiseError("unexpected end of loop", list_.getLast());
  if (!isChar(open, '(')) raiseError(unexpectedChar, open);
  condition.count = 1;
  int32_t depth = 1;
  const Token* t = open;
  while (depth > 0) {
    t = next(t);
    if (!t) raiseError("unexpected end of loop", list_.getLast());
    spend(1, t);
    if (isChar(t, '(')) ++depth;
    if (isChar(t, ')')) --depth;
    setCondition(t, condition);
  }
  setLast(condition, t);
  const Token* after = next(t);
  while (after && after->type == TokenType::Cmt) after = next(after);
  condition.hasBrackets = after && isChar(after, '{');
}

void ParserRun::parseIfConditions(CSScope& scope, const Token* ifToken) {
  CSIfCondition condition(std::string(), ifToken->lineNr, ifToken->charNr);
  readCondition(condition, ifToken, "unexpected char in loop condition");
  scope.ifConditionList.push_back(std::move(condition));
}

void ParserRun::parseLoop(CSScope& scope, const Token* loopToken) {
  CSLoopCondition condition(loopToken->content, loopToken->lineNr, loopToken->charNr);
  readCondition(condition, loopToken, "unexpected char");
  // "do { ... } while (...);" and "do statement; while (...);" are one do-while loop.
  if (!condition.hasBrackets && loopToken->isKeyWord("while")) {
    const Token* before = prev(loopToken);
    const Token* doToken = nullptr;
    if (before && isChar(before, '}')) {
      const Token* open = matching(before);
      doToken = open ? prev(open) : nullptr;
    } else if (before && isChar(before, ';') && before->index > 0) {
      // The statement that ";" ends is an unbraced do's body when a "do" stands in it: at its
      // start, or after a case label, an "if (...)" or an "else".
      const int32_t stop = facts_[static_cast<size_t>(before->index - 1)].prevExpressionStop;
      spend(before->index - stop, before);
      for (int32_t i = before->index - 1; i > stop && !doToken; --i) {
        const Token* t = list_.getByIndex(i);
        if (isKeyWordNamed(t, "do")) doToken = t;
      }
    }
    if (doToken && doToken->isKeyWord("do")) condition.name = "do_while";
  }
  scope.loopConditionList.push_back(std::move(condition));
}

void ParserRun::setCondition(const Token* token, CSCondition& condition) const {
  if (isChar(token, '(')) {
    const Token* before = prev(token);
    if (before && before->type == TokenType::Word) ++condition.complexity;
  } else if (token->type == TokenType::Lop || isKeyWordNamed(token, "and") ||
             isKeyWordNamed(token, "or")) {
    ++condition.count;
  } else if (isChar(token, '=')) {
    ++condition.complexity;
    condition.hasAssign = true;
  } else if (isComparison(token) || token->type == TokenType::Inc ||
             token->type == TokenType::Dec) {
    ++condition.complexity;
  }
  if (isArithmetic(token)) {
    ++condition.complexity;
    condition.hasNumericalExpression = true;
  } else if (isChar(token, '.')) {
    ++condition.complexity;
    condition.hasStringExpression = true;
  }
}

void ParserRun::parseReturnStatement(CSFunction& function, const Token* returnToken) {
  CSReturnStatement statement(std::string(), returnToken->lineNr, returnToken->charNr);
  const Token* first = next(returnToken);
  if (!first) raiseUnexpectedEnd();
  if (isChar(first, ';') || isChar(first, '}')) {
    statement.returnType = "void";
    function.returnStatementList.push_back(std::move(statement));
    return;
  }
  statement.returnType = "value";
  if (first->type == TokenType::Var) {
    statement.returnType = isArrow(next(first)) ? "property" : "var";
    statement.name = first->content;
  }
  auto toExpression = [&] {
    statement.returnType = "expression";
    statement.name.clear();
  };
  auto mark = [&](const Token* t) {
    if (t->isWord("new")) {
      statement.hasObjectCreate = true;
      return;
    }
    if (t->isKeyWord("function")) {
      statement.hasAnonymousFunction = true;
    } else if (isChar(t, '=')) {
      statement.hasAssign = true;
    } else if (isArithmetic(t)) {
      statement.hasNumericalExpression = true;
    } else if (isChar(t, '.')) {
      statement.hasStringExpression = true;
    } else {
      return;
    }
    toExpression();
  };
  auto markRange = [&](const Token* from, const Token* to) {
    spend(to->index - from->index + 1, from);
    for (int32_t i = from->index; i <= to->index; ++i) mark(list_.getByIndex(i));
  };
  for (const Token* t = first;; t = next(t)) {
    if (!t) raiseUnexpectedEnd();
    spend(1, t);
    setLast(statement, t);
    if (isChar(t, ';') || isChar(t, '}')) break;
    if (t->isKeyWord("function")) {
      toExpression();
      statement.hasAnonymousFunction = true;
      const Token* close = findClosingBracketToken(t);
      if (!close) raiseError("Unexpected end of return statement", list_.current());
      markRange(t, close);
      setLast(statement, close);
      t = close;
      continue;
    }
    const Token* before = prev(t);
    if (isChar(t, '(') && before && before->isWord()) {
      toExpression();
      if (isArrow(prev(before))) {
        statement.hasMethodCall = true;
      } else {
        statement.hasFunctionCall = true;
      }
      const Token* close = findClosingParenthesesToken(t);
      if (!close) raiseError("Unexpected end of return statement", list_.current());
      markRange(t, close);
      setLast(statement, close);
      t = close;
      continue;
    }
    mark(t);
  }
  function.returnStatementList.push_back(std::move(statement));
}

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
  bool parenthesisMode = false;
  for (const Token* t = prev(questionMark); t; t = prev(t)) {
    if (isChar(t, '{') || isChar(t, ';')) break;
    if (!parenthesisMode && t->index == lastTernary_.questionIndex) {
      begin = std::min(lastTernary_.beginIndex, t->index);
      break;
    }
    spend(1, t);
    begin = t->index;
    if (isChar(t, ')')) parenthesisMode = true;
    if (!parenthesisMode && t->type == TokenType::Var) break;
    if (parenthesisMode && isChar(t, '(')) break;
  }
  lastTernary_ = {questionMark->index, begin};
  // The code runs on to the first ";". A long one is kept whole while the block's allowance
  // for long texts lasts, else cut after kMaxRecordedText characters. Reading a short one is
  // work bounded per ternary; only the tokens beyond are counted against the budget.
  std::string code;
  for (int32_t i = begin; i < list_.count(); ++i) {
    const Token* t = list_.getByIndex(i);
    if (static_cast<size_t>(i - begin) >= kMaxRecordedText) spend(1, t);
    if (code.size() + t->content.size() > kMaxRecordedText && !spendTextAllowance(t->content.size())) {
      code.append(t->content.data(), t->content.size());
      code.resize(kMaxRecordedText);
      break;
    }
    code.append(t->content.data(), t->content.size());
    if (i > questionMark->index && isChar(t, ';')) break;
  }
  ternary.code = std::move(code);
  scope.ternaryOperatorList.push_back(std::move(ternary));
}

void ParserRun::parseErrorHandling(CSScope& scope, const Token* token) {
  CSErrorHandling handling(token->content, token->lineNr, token->charNr);
  if (token->isWord({"throw", "trigger_error"})) {
    const Token* stop = findStatementStop(token->index + 1);
    if (!stop) raiseUnexpectedEnd();
    setLast(handling, stop);
  }
  scope.errorHandlingList.push_back(std::move(handling));
}

}  // namespace qm::php
