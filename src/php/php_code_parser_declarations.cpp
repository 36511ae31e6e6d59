// Declarations: classes, interfaces, traits and enums with their headers, members,
// constants and trait uses, and the metadata that stands before a declaration.

#include "php/php_code_parser_run.h"
#include "php/php_code_parser_util.h"
#include "support/text.h"

namespace qm::php {

// Fills the record for one class, interface, trait or enum from the token cursor, which must stand
// on the declaring keyword when a parse method is entered. Modifiers are read first, backwards and
// without moving the cursor; the name, header and body are then consumed forwards. The body walk
// shares that one cursor with its callbacks, so whatever a callback consumes is never offered to
// the walk again. Token and line counts are set last, because they need both the earliest modifier
// and the closing brace.
CSMetaData ParserRun::parseMetaData(const Token* token) const {
  CSMetaData meta;
  const Token* at = token;
  for (;;) {
    meta.startToken = at;
    const Token* before = prev(at);
    if (!before) break;
    if (before->isWord({"public", "private", "protected"})) {
      meta.access = text::toLowerAscii(before->content);
      meta.hasAccessModifier = true;
    } else if (before->isWord("static")) {
      meta.isStatic = true;
    } else if (before->isWord("final")) {
      meta.isFinal = true;
    } else if (before->isWord("abstract")) {
      meta.isAbstract = true;
    } else if (before->isWord("readonly")) {
      meta.isReadOnly = true;
    } else if (before->type == TokenType::Doc) {
      // Going backwards, the first doc comment met is the one nearest the declaration, and it
      // wins. An earlier one is passed over but still moves startToken back.
      if (meta.docComment.empty()) meta.docComment = before->content;
    } else {
      break;
    }
    at = before;
  }
  return meta;
}

// Reads backwards from the variable without moving the cursor. For "private static int $n" it
// meets "int", "static" and "private" in that order, then stops at the first token that is no
// modifier or doc comment. startToken is not set here.
CSMetaData ParserRun::parsePropertyMetaData(const Token* variable) const {
  CSMetaData meta;
  bool first = true;
  for (const Token* t = prev(variable); t; t = prev(t), first = false) {
    if (t->isWord("var")) {
      meta.useVarKeyword = true;
      meta.access = "public";
    } else if (t->isWord({"public", "private", "protected"})) {
      meta.access = t->content;
    } else if (t->isWord("static")) {
      meta.isStatic = true;
    } else if (t->isWord("readonly")) {
      meta.isReadOnly = true;
    } else if (t->isWord("final")) {
      meta.isFinal = true;
    } else if (t->type == TokenType::Doc) {
      // Unlike parseMetaData, this overwrites, so of several doc comments the one farthest from
      // the variable stays.
      meta.docComment = t->content;
    } else if (first) {
      // Only the token directly before the variable can be its type; the same kind of token
      // farther back ends the walk.
      meta.varType = t->content;
    } else {
      break;
    }
  }
  return meta;
}

// Expects the cursor on the variable. Without a default the cursor stays there; with one it ends
// on the ";".
void ParserRun::parseProperty(CSProperty& property) {
  const Token* variable = list_.current();
  const CSMetaData meta = parsePropertyMetaData(variable);
  property.docComment = meta.docComment;
  property.access = meta.access;
  property.isStatic = meta.isStatic;
  property.isReadOnly = meta.isReadOnly;
  property.varType = meta.varType;
  property.isVar = meta.useVarKeyword;
  const Token* after = next(variable);
  if (!(after && isChar(after, '='))) return;
  getNext();
  // The view holds no whitespace, so the pieces are joined without it: "[1, 2]" becomes "[1,2]". A
  // list that ends before the ";" raises an error through requireNext.
  for (Token* token = requireNext(); !isChar(token, ';'); token = requireNext()) {
    property.defaultValue += token->getContent();
  }
}

std::vector<std::string> ParserRun::readNameListUpToBrace(Token*& token) {
  std::vector<std::string> names;
  for (token = getNext(); token && !isChar(token, '{'); token = getNext()) {
    const Token* last = token;
    std::string name = readQualifiedName(token, last);
    // A comma, or any other token that starts no name, yields an empty string and is stepped over.
    if (name.empty()) continue;
    names.push_back(std::move(name));
    // Puts the cursor on the name's final token, so that the parts of a qualified name are not
    // read again as names of their own.
    moveTo(last);
  }
  return names;
}

Token* ParserRun::readTypeHeader(CSTypeObject* implementing, std::string* extendsPath,
                                 std::vector<std::string>* extendsList) {
  Token* token = getNext();
  while (token && !isChar(token, '{')) {
    if (implementing && token->isWord("implements")) {
      for (std::string& name : readNameListUpToBrace(token)) {
        implementing->implementList.push_back(std::move(name));
      }
      // The list reader has already left token on the "{" or at nullptr, so the loop condition
      // must see it as it is; another getNext() would step past the brace.
      continue;
    }
    if (extendsList && token->isWord("extends")) {
      for (std::string& name : readNameListUpToBrace(token)) extendsList->push_back(std::move(name));
      continue;
    }
    if (extendsPath && token->isWord("extends")) {
      token = requireNext();
      const Token* last = token;
      const std::string parent = readQualifiedName(token, last);
      // The token after "extends" starts no name, so it goes through the loop again and a "{"
      // there still ends the header.
      if (parent.empty()) continue;
      *extendsPath = resolveName(parent);
      moveTo(last);
    }
    token = getNext();
  }
  return token;
}

// Needs the cursor on openBrace, which is why the balance starts at 1. Only tokens that this loop
// fetches are counted, so a callback that moves past a "{" must also move past its "}", or the
// walk ends at the wrong brace. Member names are not handed to onToken.
template <typename OnBodyToken>
Token* ParserRun::walkTypeBody(Token* openBrace, OnBodyToken onToken) {
  if (!openBrace) return nullptr;
  int64_t balance = 1;
  while (Token* token = getNext()) {
    if (!isMemberName(token->index)) onToken(token);
    if (isChar(token, '{')) ++balance;
    if (isChar(token, '}')) --balance;
    if (balance == 0) return token;
  }
  return nullptr;
}

void ParserRun::reserveMethods(std::vector<CSFunction>& functions, const Token* openBrace) const {
  if (!openBrace) return;
  const int32_t open = openBrace->index;
  const int32_t close = factsAt(open).match;
  // An unmatched brace has match -1, which also ends here.
  if (close <= open) return;
  // Both counts run from the start of the block, so their difference is what lies between the
  // braces: 2 before the "{" and 5 before the "}" make 3.
  const int32_t keywords = factsAt(close).functionKeywordsBefore - factsAt(open).functionKeywordsBefore;
  functions.reserve(functions.size() + static_cast<size_t>(keywords));
}

void ParserRun::finishType(CSObject& type, const Token* startToken, const Token* closing) const {
  if (!closing) return;
  type.tokenCount = getTokenCount(startToken, closing);
  type.lineCount = closing->lineNr - startToken->lineNr + 1;
}

// Starts with the cursor on "const". The recorded position is that of the value, not of the name,
// and the value is the single token after "=", where the cursor stops.
std::optional<CSConst> ParserRun::readConst() {
  const Token* name = requireNext();
  const Token* after = next(name);
  if (!(after && isChar(after, '='))) return std::nullopt;
  getNext();
  const Token* value = requireNext();
  CSConst constant(name->content, value->lineNr, value->charNr);
  constant.value = value->content;
  return constant;
}

void ParserRun::addUseTrait(std::vector<CSUseTrait>& traits, bool resolve) {
  Token* first = requireNext();
  const Token* last = first;
  std::string name = readQualifiedName(first, last);
  // Falls back to the raw token when no qualified name starts here, so an entry is added either
  // way.
  if (name.empty()) name = first->content;
  moveTo(last);
  if (resolve) name = resolveName(name);
  traits.emplace_back(std::move(name), first->lineNr, first->charNr);
}

void ParserRun::parseClass(CSClass& csClass) {
  // Must come before requireNext(), as it relies on the cursor still being on the keyword.
  const CSMetaData meta = parseMetaData(list_.current());
  csClass.isFinal = meta.isFinal;
  csClass.isReadOnly = meta.isReadOnly;
  csClass.docComment = meta.docComment;
  csClass.isAbstract = meta.isAbstract;
  csClass.name = requireNext()->content;
  Token* openBrace = readTypeHeader(&csClass, &csClass.extends, nullptr);
  reserveMethods(csClass.functionList, openBrace);
  const Token* closing = walkTypeBody(openBrace, [&](Token* token) {
    if (token->isWord("const")) {
      const Token* modifier = prev(token);
      if (std::optional<CSConst> constant = readConst()) {
        constant->access = "public";
        // Only the token directly before "const" is looked at. hasAccessModifier tells a written
        // "public" from the default one.
        if (modifier && modifier->isKeyWord({"private", "protected", "public"})) {
          constant->access = text::toLowerAscii(modifier->content);
          constant->hasAccessModifier = true;
        }
        csClass.constList.push_back(std::move(*constant));
      }
    } else if (token->isWord("use")) {
      addUseTrait(csClass.useTraitList, false);
    } else if (token->type == TokenType::Cmt) {
      csClass.commentList.push_back(makeComment(*token));
    } else if (token->isWord("function")) {
      parseFunctionInto(csClass.functionList, token, true, false);
    } else if (token->type == TokenType::Var) {
      CSProperty property(token->content, token->lineNr, token->charNr);
      parseProperty(property);
      csClass.propertyList.push_back(std::move(property));
    }
  });
  finishType(csClass, meta.startToken, closing);
}

void ParserRun::parseInterface(CSInterface& csInterface) {
  const CSMetaData meta = parseMetaData(list_.current());
  csInterface.docComment = meta.docComment;
  csInterface.name = requireNext()->content;
  // Parents are kept as a list of names as written, not resolved as a class's parent is.
  Token* openBrace = readTypeHeader(nullptr, nullptr, &csInterface.extends);
  reserveMethods(csInterface.functionList, openBrace);
  const Token* closing = walkTypeBody(openBrace, [&](Token* token) {
    if (token->isWord("const")) {
      if (std::optional<CSConst> constant = readConst()) {
        csInterface.constList.push_back(std::move(*constant));
      }
    } else if (token->type == TokenType::Cmt) {
      csInterface.commentList.push_back(makeComment(*token));
    } else if (token->isWord("function")) {
      parseFunctionInto(csInterface.functionList, token, true, true);
    }
  });
  finishType(csInterface, meta.startToken, closing);
}

void ParserRun::parseTrait(CSTrait& csTrait) {
  const CSMetaData meta = parseMetaData(list_.current());
  csTrait.docComment = meta.docComment;
  csTrait.name = requireNext()->content;
  // No header clause is read for a trait; tokens are skipped up to the "{", or to nullptr at the
  // end of the list, which the calls below accept.
  Token* openBrace = getNext();
  while (openBrace && !isChar(openBrace, '{')) openBrace = getNext();
  reserveMethods(csTrait.functionList, openBrace);
  const Token* closing = walkTypeBody(openBrace, [&](Token* token) {
    if (token->isWord("use")) {
      // Trait names are resolved against the imports here, while classes and enums record them as
      // written.
      addUseTrait(csTrait.useTraitList, true);
    } else if (token->type == TokenType::Var) {
      CSProperty property(token->content, token->lineNr, token->charNr);
      parseProperty(property);
      csTrait.propertyList.push_back(std::move(property));
    } else if (token->type == TokenType::Cmt) {
      csTrait.commentList.push_back(makeComment(*token));
    } else if (token->isWord("function")) {
      parseFunctionInto(csTrait.functionList, token, true, false);
    }
  });
  finishType(csTrait, meta.startToken, closing);
}

void ParserRun::parseEnum(CSEnum& csEnum) {
  const CSMetaData meta = parseMetaData(list_.current());
  csEnum.docComment = meta.docComment;
  const Token* name = requireNext();
  csEnum.name = name->content;
  // Looks ahead without moving, so that in an enum without a backing type readTypeHeader still
  // gets the token after the name. For "enum Suit: string" enumType becomes "string".
  const Token* colon = next(name);
  if (colon && isChar(colon, ':')) {
    getNext();
    csEnum.enumType = requireNext()->content;
    csEnum.isBacked = true;
  }
  Token* openBrace = readTypeHeader(&csEnum, nullptr, nullptr);
  reserveMethods(csEnum.functionList, openBrace);
  const Token* closing = walkTypeBody(openBrace, [&](Token* token) {
    if (token->isWord("use")) {
      addUseTrait(csEnum.useTraitList, false);
    } else if (token->isKeyWord("case")) {
      csEnum.valueList.emplace_back(std::string(), token->lineNr, token->charNr);
      // The reference holds only while nothing is added to valueList, which is so until this
      // branch ends.
      CSEnumValue& value = csEnum.valueList.back();
      value.name = requireNext()->content;
      // Consumes the ";" of a plain case. After "=" one value token is taken, and the ";" behind
      // it is left to the walk, which ignores it.
      const Token* after = requireNext();
      if (isChar(after, '=')) {
        value.value = requireNext()->content;
      } else if (!isChar(after, ';')) {
        raiseError("Unexpected end of enum case statement.", after);
      }
    } else if (token->type == TokenType::Cmt) {
      csEnum.commentList.push_back(makeComment(*token));
    } else if (token->isWord("function")) {
      parseFunctionInto(csEnum.functionList, token, true, false);
    }
  });
  finishType(csEnum, meta.startToken, closing);
}

}  // namespace qm::php
