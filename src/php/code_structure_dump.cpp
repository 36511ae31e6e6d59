/*
 * Turns a parsed CSFile into one string, as indented text or as JSON, by running a single walk
 * over two interchangeable writers. ModelVisitor fixes the order of the fields, drops those at
 * their default value and calls the DumpWriter it was given, so a writer decides on layout alone.
 * Begin and end calls must be paired and nested, because one writer derives its indentation from
 * them and the other its open containers. Each public function creates a fresh writer, walks the
 * file once and then takes the result, which is complete only when the outermost object has been
 * closed.
 */
#include "php/code_structure_dump.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "support/text.h"

namespace qm::php {

namespace {

// Converts to UTF-8 before the JSON library sees the value, because its dump() throws on byte
// sequences that are not valid UTF-8. The result includes the surrounding quotes, and a line break
// inside the value becomes an escape, so a multi-line text still takes one line of the dump.
std::string quoted(const std::string& value) {
  return nlohmann::json(text::cp1252ToUtf8(value)).dump();
}

// Receives the fields of the model in order; the visitors below skip unset fields.
class DumpWriter {
 public:
  virtual ~DumpWriter() = default;
  // `key` is empty for an element of a list.
  virtual void beginObject(std::string_view key, std::string_view kind, const std::string& name,
                           int32_t lineNr, int32_t charNr) = 0;
  virtual void endObject() = 0;
  virtual void beginList(std::string_view key) = 0;
  virtual void endList() = 0;
  virtual void text(std::string_view key, const std::string& value) = 0;
  virtual void number(std::string_view key, int64_t value) = 0;
  virtual void flag(std::string_view key) = 0;
  // The end position of a statement ("lastLineNr", "lastCharNr").
  virtual void last(int32_t lineNr, int32_t charNr) = 0;
  virtual void textList(std::string_view key, const std::vector<std::string>& values) = 0;
};

// Keeps no record of what is open, only how deep it is. With the file at depth 0, its fields are
// indented by 2 spaces, the entries of its spaceList by 4 and the fields of those entries by 6.
class TextDumpWriter : public DumpWriter {
 public:
  void beginObject(std::string_view key, std::string_view kind, const std::string& name,
                   int32_t lineNr, int32_t charNr) override {
    indent();
    // A list element has no key and starts with its kind, as in CSClass "Foo" @3:1, while a keyed
    // object reads scope: CSScope. The name and the position are each left out when unset.
    if (!key.empty()) out_.append(key).append(": ");
    out_.append(kind);
    if (!name.empty()) out_.append(" ").append(quoted(name));
    if (lineNr != 0 || charNr != 0) out_.append(" @" + position(lineNr, charNr));
    out_ += '\n';
    ++depth_;
  }
  // Nothing is printed for the end of an object or list; the drop in indentation is the only sign.
  // An end call without its begin would make the depth negative, which indent() would turn into a
  // huge size.
  void endObject() override { --depth_; }
  void beginList(std::string_view key) override {
    indent();
    out_.append(key).append(":\n");
    ++depth_;
  }
  void endList() override { --depth_; }
  void text(std::string_view key, const std::string& value) override {
    line(key, quoted(value));
  }
  void number(std::string_view key, int64_t value) override { line(key, std::to_string(value)); }
  void flag(std::string_view key) override { line(key, "true"); }
  void last(int32_t lineNr, int32_t charNr) override { line("last", "@" + position(lineNr, charNr)); }
  // Puts the whole list on one line, each value quoted by itself, so a comma inside a value cannot
  // be mistaken for a separator. The values A and B under implementList give implementList: ["A",
  // "B"].
  void textList(std::string_view key, const std::vector<std::string>& values) override {
    std::string joined = "[";
    for (size_t i = 0; i < values.size(); ++i) {
      if (i > 0) joined += ", ";
      joined += quoted(values[i]);
    }
    line(key, joined + "]");
  }

  // Moves the buffer out instead of copying it, so call it once, after the walk.
  std::string take() { return std::move(out_); }

 private:
  static std::string position(int32_t lineNr, int32_t charNr) {
    return std::to_string(lineNr) + ":" + std::to_string(charNr);
  }
  void indent() { out_.append(static_cast<size_t>(depth_) * 2, ' '); }
  void line(std::string_view key, const std::string& value) {
    indent();
    out_.append(key).append(": ").append(value) += '\n';
  }

  std::string out_;
  int depth_ = 0;
};

// Builds the document bottom up: each open object or list waits on a stack and is attached to its
// parent when it closes. The ordered JSON type keeps keys in order of insertion; the default one
// would sort them by name.
class JsonDumpWriter : public DumpWriter {
 public:
  void beginObject(std::string_view key, std::string_view kind, const std::string& name,
                   int32_t lineNr, int32_t charNr) override {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["kind"] = kind;
    if (!name.empty()) object["name"] = text::cp1252ToUtf8(name);
    if (lineNr != 0 || charNr != 0) {
      object["lineNr"] = lineNr;
      object["charNr"] = charNr;
    }
    // The key is stored with the unfinished object because it is needed only in pop(), when the
    // parent is on top again. Until then the parent holds no trace of this child.
    stack_.push_back({std::string(key), std::move(object)});
  }
  void endObject() override { pop(); }
  void beginList(std::string_view key) override {
    stack_.push_back({std::string(key), nlohmann::ordered_json::array()});
  }
  void endList() override { pop(); }
  void text(std::string_view key, const std::string& value) override {
    // Although this method is itself called text, the name before :: is looked up among namespaces
    // and types only, so the call still reaches the text namespace. The write needs an open object
    // on top: indexing a JSON array by a string key throws.
    top()[std::string(key)] = text::cp1252ToUtf8(value);
  }
  void number(std::string_view key, int64_t value) override { top()[std::string(key)] = value; }
  void flag(std::string_view key) override { top()[std::string(key)] = true; }
  // Stores the end position as two separate numbers, unlike the text dump, which writes one line
  // such as last: @12:4.
  void last(int32_t lineNr, int32_t charNr) override {
    top()["lastLineNr"] = lineNr;
    top()["lastCharNr"] = charNr;
  }
  void textList(std::string_view key, const std::vector<std::string>& values) override {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const std::string& value : values) list.push_back(text::cp1252ToUtf8(value));
    top()[std::string(key)] = std::move(list);
  }

  // Before the outermost object is closed, result_ is still null and would be dumped as such. A
  // negative indent makes the library write everything on one line, and the added line break ends
  // the document just as the text dump ends.
  std::string take(int indent) { return result_.dump(indent) + "\n"; }

 private:
  struct Frame {
    std::string key;
    nlohmann::ordered_json value;
  };
  // Needs at least one open frame. The reference is good only until the next push or pop, as
  // either may move or destroy the frame it points into.
  nlohmann::ordered_json& top() { return stack_.back().value; }
  void pop() {
    // The frame is taken off the stack first, so that top() below means the parent. An empty stack
    // means the root has just closed. A parent array takes the value by position and ignores the
    // key; a parent object stores it under the key, where a second child with the same key would
    // replace the first.
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (stack_.empty()) {
      result_ = std::move(frame.value);
    } else if (top().is_array()) {
      top().push_back(std::move(frame.value));
    } else {
      top()[frame.key] = std::move(frame.value);
    }
  }

  std::vector<Frame> stack_;
  nlohmann::ordered_json result_;
};

// Writes only what is set.
class ModelVisitor {
 public:
  explicit ModelVisitor(DumpWriter& w) : w_(w) {}

  // The entry point of the walk. The file is opened without a name or position, as the root
  // object; its name follows as an ordinary field.
  void file(const CSFile& f) {
    w_.beginObject({}, "CSFile", {}, 0, 0);
    text("filename", f.filename);
    number("lineCount", f.lineCount);
    text("md5", f.md5);
    text("errorMsg", f.errorMsg);
    number("errorLineNr", f.errorLineNr);
    number("errorCharNr", f.errorCharNr);
    text("content", f.content);
    number("size", f.size);
    list("spaceList", f.spaceList, &ModelVisitor::space);
    w_.endObject();
  }

 private:
  // This helper and the four after it are the filter between model and writer: visitors call them
  // instead of w_ so that unset fields vanish. A reader of the dump therefore cannot tell a
  // missing field from one that is empty, zero or false.
  void text(std::string_view key, const std::string& value) {
    if (!value.empty()) w_.text(key, value);
  }
  void number(std::string_view key, int64_t value) {
    if (value != 0) w_.number(key, value);
  }
  void flag(std::string_view key, bool value) {
    if (value) w_.flag(key);
  }
  void last(int32_t lineNr, int32_t charNr) {
    if (lineNr != 0 || charNr != 0) w_.last(lineNr, charNr);
  }
  void textList(std::string_view key, const std::vector<std::string>& values) {
    if (!values.empty()) w_.textList(key, values);
  }
  template <typename Element>
  void list(std::string_view key, const std::vector<Element>& elements,
            void (ModelVisitor::*visit)(const Element&)) {
    // Returning before beginList keeps the key itself out of the dump when there are no elements.
    // The element type is deduced from both the vector and the visitor, so a visitor has to take
    // exactly the type stored in the list, not a base class of it.
    if (elements.empty()) return;
    w_.beginList(key);
    for (const Element& element : elements) (this->*visit)(element);
    w_.endList();
  }
  // Writes what the model objects share, ahead of each kind's own fields. It leaves the object
  // open, so every visitor that calls it has to finish with end(), or all that follows would land
  // inside this object.
  void begin(std::string_view kind, const CSObject& o) {
    w_.beginObject({}, kind, o.name, o.lineNr, o.charNr);
    text("lineContent", o.lineContent);
    number("tokenCount", o.tokenCount);
    number("lineCount", o.lineCount);
  }
  void end() { w_.endObject(); }

  void space(const CSSpace& s) {
    begin("CSSpace", s);
    number("tokenCount", s.tokenCount);
    flag("hasDeclareStrictTypes", s.hasDeclareStrictTypes);
    text("nameSpace", s.nameSpace);
    flag("hasShortOpenTag", s.hasShortOpenTag);
    // Tested for presence, not for a non-zero position: a close tag at 0:0 would still produce its
    // object, only without the position. It is the one child here written under a key directly,
    // not as a list element.
    if (s.closeTag) {
      w_.beginObject("closeTag", "CSCloseTag", {}, s.closeTag->lineNr, s.closeTag->charNr);
      w_.endObject();
    }
    list("useSourceList", s.useSourceList, &ModelVisitor::useSource);
    list("constList", s.constList, &ModelVisitor::constant);
    list("functionList", s.functionList, &ModelVisitor::function);
    list("classList", s.classList, &ModelVisitor::csClass);
    list("traitList", s.traitList, &ModelVisitor::trait);
    list("interfaceList", s.interfaceList, &ModelVisitor::interface);
    list("enumList", s.enumList, &ModelVisitor::csEnum);
    list("commentList", s.commentList, &ModelVisitor::comment);
    end();
  }
  void useSource(const CSUseSource& u) {
    begin("CSUseSource", u);
    text("path", u.path);
    text("alias", u.alias);
    end();
  }
  // Serves the constants of a space, a class and an interface alike, so a field added here shows
  // up in all three places.
  void constant(const CSConst& c) {
    begin("CSConst", c);
    text("value", c.value);
    text("access", c.access);
    flag("hasAccessModifier", c.hasAccessModifier);
    end();
  }
  void comment(const CSComment& c) {
    begin("CSComment", c);
    text("value", c.value);
    end();
  }
  void useTrait(const CSUseTrait& u) {
    begin("CSUseTrait", u);
    end();
  }
  void property(const CSProperty& p) {
    begin("CSProperty", p);
    text("access", p.access);
    text("varType", p.varType);
    text("defaultValue", p.defaultValue);
    flag("isStatic", p.isStatic);
    flag("isReadOnly", p.isReadOnly);
    text("docComment", p.docComment);
    flag("isVar", p.isVar);
    end();
  }
  void enumValue(const CSEnumValue& v) {
    begin("CSEnumValue", v);
    text("value", v.value);
    end();
  }
  // Holds the lists common to classes, interfaces, traits and enums. Callers run it after their
  // own scalar fields and before their own lists; moving the call changes the order of the output
  // and so makes dumps differ from earlier ones.
  void typeLists(const CSTypeObject& t) {
    list("functionList", t.functionList, &ModelVisitor::function);
    list("useTraitList", t.useTraitList, &ModelVisitor::useTrait);
    textList("implementList", t.implementList);
    list("commentList", t.commentList, &ModelVisitor::comment);
  }
  void csClass(const CSClass& c) {
    begin("CSClass", c);
    text("extends", c.extends);
    flag("isFinal", c.isFinal);
    flag("isAbstract", c.isAbstract);
    flag("isReadOnly", c.isReadOnly);
    text("docComment", c.docComment);
    typeLists(c);
    list("constList", c.constList, &ModelVisitor::constant);
    list("propertyList", c.propertyList, &ModelVisitor::property);
    end();
  }
  void interface(const CSInterface& i) {
    begin("CSInterface", i);
    textList("extends", i.extends);
    text("docComment", i.docComment);
    typeLists(i);
    list("constList", i.constList, &ModelVisitor::constant);
    end();
  }
  void trait(const CSTrait& t) {
    begin("CSTrait", t);
    text("docComment", t.docComment);
    typeLists(t);
    list("propertyList", t.propertyList, &ModelVisitor::property);
    end();
  }
  void csEnum(const CSEnum& e) {
    begin("CSEnum", e);
    text("docComment", e.docComment);
    flag("isBacked", e.isBacked);
    text("enumType", e.enumType);
    typeLists(e);
    list("valueList", e.valueList, &ModelVisitor::enumValue);
    end();
  }
  void function(const CSFunction& f) {
    begin("CSFunction", f);
    text("access", f.access);
    flag("hasAccessModifier", f.hasAccessModifier);
    flag("isStatic", f.isStatic);
    flag("isFinal", f.isFinal);
    flag("isAbstract", f.isAbstract);
    text("resultType", f.resultType);
    text("docComment", f.docComment);
    flag("isAnonymous", f.isAnonymous);
    list("argumentList", f.argumentList, &ModelVisitor::argument);
    list("returnStatementList", f.returnStatementList, &ModelVisitor::returnStatement);
    // A function's body comes last and as a single nested object, not a list. The visitors under
    // scope() never lead back to function(), so nesting in the dump has a fixed limit.
    scope(f.scope);
    end();
  }
  void argument(const CSArgument& a) {
    begin("CSArgument", a);
    text("varType", a.varType);
    text("defaultValue", a.defaultValue);
    text("defaultType", a.defaultType);
    flag("isPromotedProperty", a.isPromotedProperty);
    flag("isReadOnlyProperty", a.isReadOnlyProperty);
    text("propertyAccess", a.propertyAccess);
    end();
  }
  // The end position comes first among the statement's own fields, straight after what begin()
  // writes, so start and end stand close together.
  void returnStatement(const CSReturnStatement& r) {
    begin("CSReturnStatement", r);
    last(r.lastLineNr, r.lastCharNr);
    text("returnType", r.returnType);
    flag("hasAssign", r.hasAssign);
    flag("hasNumericalExpression", r.hasNumericalExpression);
    flag("hasStringExpression", r.hasStringExpression);
    flag("hasObjectCreate", r.hasObjectCreate);
    flag("hasAnonymousFunction", r.hasAnonymousFunction);
    flag("hasFunctionCall", r.hasFunctionCall);
    flag("hasMethodCall", r.hasMethodCall);
    end();
  }
  // Has to test each field that scope() writes: the eleven numbers and nine lists. A field added
  // there but forgotten here would vanish from the dump whenever it is the only one set.
  static bool isEmpty(const CSScope& s) {
    return s.tokenSurface == 0 && s.tokenCount == 0 && s.openBrackets == 0 &&
           s.maxOpenBrackets == 0 && s.ifCount == 0 && s.switchCount == 0 &&
           s.foreachCount == 0 && s.forCount == 0 && s.whileCount == 0 &&
           s.bracketBlockCount == 0 && s.maxBlockBracketTokenCount == 0 &&
           s.stringList.empty() && s.varList.empty() && s.functionCallList.empty() &&
           s.objectCreateList.empty() && s.ifConditionList.empty() &&
           s.errorHandlingList.empty() && s.ternaryOperatorList.empty() &&
           s.loopConditionList.empty() && s.commentList.empty();
  }
  void scope(const CSScope& s) {
    // Decided before beginObject, since a writer cannot take back an object once it is opened. A
    // function without any body facts thus has no scope entry at all, instead of an empty one.
    if (isEmpty(s)) return;
    w_.beginObject("scope", "CSScope", {}, 0, 0);
    number("tokenSurface", s.tokenSurface);
    number("tokenCount", s.tokenCount);
    number("openBrackets", s.openBrackets);
    number("maxOpenBrackets", s.maxOpenBrackets);
    number("ifCount", s.ifCount);
    number("switchCount", s.switchCount);
    number("foreachCount", s.foreachCount);
    number("forCount", s.forCount);
    number("whileCount", s.whileCount);
    number("bracketBlockCount", s.bracketBlockCount);
    number("maxBlockBracketTokenCount", s.maxBlockBracketTokenCount);
    list("stringList", s.stringList, &ModelVisitor::string);
    list("varList", s.varList, &ModelVisitor::var);
    list("functionCallList", s.functionCallList, &ModelVisitor::functionCall);
    list("objectCreateList", s.objectCreateList, &ModelVisitor::objectCreate);
    list("ifConditionList", s.ifConditionList, &ModelVisitor::ifCondition);
    list("errorHandlingList", s.errorHandlingList, &ModelVisitor::errorHandling);
    list("ternaryOperatorList", s.ternaryOperatorList, &ModelVisitor::ternaryOperator);
    list("loopConditionList", s.loopConditionList, &ModelVisitor::loopCondition);
    list("commentList", s.commentList, &ModelVisitor::comment);
    w_.endObject();
  }
  void string(const CSString& s) {
    begin("CSString", s);
    text("type", s.type);
    text("value", s.value);
    end();
  }
  void var(const CSVar& v) {
    begin("CSVar", v);
    last(v.lastLineNr, v.lastCharNr);
    text("value", v.value);
    number("arrayDimension", v.arrayDimension);
    flag("isArray", v.isArray);
    flag("isGlobal", v.isGlobal);
    end();
  }
  void functionCall(const CSFunctionCall& c) {
    begin("CSFunctionCall", c);
    flag("isStatic", c.isStatic);
    flag("isMethod", c.isMethod);
    flag("isChained", c.isChained);
    flag("hasNullSaveOperator", c.hasNullSaveOperator);
    flag("hasAnonymousFunction", c.hasAnonymousFunction);
    flag("hasFunctionCall", c.hasFunctionCall);
    flag("isInternCall", c.isInternCall);
    last(c.lastLineNr, c.lastCharNr);
    end();
  }
  void objectCreate(const CSObjectCreate& o) {
    begin("CSObjectCreate", o);
    last(o.lastLineNr, o.lastCharNr);
    text("varName", o.varName);
    flag("hasParentheses", o.hasParentheses);
    end();
  }
  // Shared by the two condition types below, which differ only in the kind they print. The thin
  // wrappers are needed because list() passes nothing but the element, which leaves no way to hand
  // over the kind.
  void condition(std::string_view kind, const CSCondition& c) {
    begin(kind, c);
    last(c.lastLineNr, c.lastCharNr);
    number("count", c.count);
    flag("hasAssign", c.hasAssign);
    flag("hasNumericalExpression", c.hasNumericalExpression);
    flag("hasStringExpression", c.hasStringExpression);
    flag("hasBrackets", c.hasBrackets);
    number("complexity", c.complexity);
    end();
  }
  void ifCondition(const CSIfCondition& c) { condition("CSIfCondition", c); }
  void loopCondition(const CSLoopCondition& c) { condition("CSLoopCondition", c); }
  void errorHandling(const CSErrorHandling& e) {
    begin("CSErrorHandling", e);
    last(e.lastLineNr, e.lastCharNr);
    end();
  }
  void ternaryOperator(const CSTernaryOperator& t) {
    begin("CSTernaryOperator", t);
    text("code", t.code);
    end();
  }

  // A reference, not owned: the writer has to outlive the visitor, as the local writers in the two
  // functions below do.
  DumpWriter& w_;
};

}  // namespace

// The visitor is a temporary that ends with this statement, while the writer keeps the finished
// text until take() moves it out.
std::string dumpCodeStructure(const CSFile& file) {
  TextDumpWriter writer;
  ModelVisitor(writer).file(file);
  return writer.take();
}

// Runs the very same walk as the text dump, so a field added to a visitor appears in both formats
// without further work.
std::string dumpCodeStructureJson(const CSFile& file, int indent) {
  JsonDumpWriter writer;
  ModelVisitor(writer).file(file);
  return writer.take(indent);
}

}  // namespace qm::php
