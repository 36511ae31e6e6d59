/*
 * Checks the help texts of the rules at three levels: that a text exists, that its HTML fragment
 * is well formed, and that the finished HTML page and the terminal text come out exactly as
 * expected. Existence is tested both from the rule catalogue and from a fixed list of keys. The
 * fragment checks take their keys from the help itself and cut each fragment out of the page built
 * around it. The remaining tests compare whole strings, so a changed wording, line end or style
 * has to be changed here as well. The tests share no state and can run in any order.
 */
#include "rules/rule_help.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "rules/code_rule_spec.h"
#include "support/text.h"

namespace qm::rules {
namespace {

// Content of the document between <div> and </div>.
std::string contentOf(const std::string& document) {
  // The 5 is the length of the opening tag. The search for the closing tag runs from the end, so
  // the whole fragment is kept. The document must contain both tags: the line returned for an
  // unknown rule has neither, and npos + 5 would wrap round to 4 and give a piece of that line.
  const size_t start = document.find("<div>") + 5;
  return document.substr(start, document.rfind("</div>") - start);
}

// A rule added to the catalogue without a help text fails here, and the message names its set. The
// lookup uses the rule name alone, so rules of the same name in different sets, such as
// max_line_count for files and for methods, share one text.
TEST(RuleHelp, EveryRuleOfTheCatalogueHasAText) {
  const CodeRuleSpec spec;
  for (const auto& set : spec.ruleSetList())
    for (const auto& rule : set->ruleList) EXPECT_TRUE(hasRuleHelp(rule->name)) << set->name << "/" << rule->name;
}

// The keys are written out instead of being taken from the catalogue, so a lost text is noticed
// even if no rule asks for it. Each is spelled exactly as it is looked up, unusual spellings
// included; correcting one here would ask for a different key.
TEST(RuleHelp, EveryHelpKeyHasAText) {
  const char* const keys[] = {
      "block_anonymous_argument_types_for_public_method", "block_anonymous_class", "block_anonymous_function",
      "block_anonymous_function_as_argument", "block_anonymous_result_types_for_public_method",
      "block_anonymous_type_for_property", "block_arithmetic_operator_in_condition", "block_assign_in_condition",
      "block_close_tag", "block_command_execute_statements", "block_debug_statements",
      "block_doc_comment_argument_type_declaration", "block_doc_comment_property_type_declaration",
      "block_doc_comment_result_type_declaration", "block_doc_comment_type_declaration", "block_doctype_string",
      "block_extended_exceptions", "block_function_call_as_argument", "block_functions", "block_globals",
      "block_interfaces", "block_magic__call", "block_magic__call_static", "block_magic__get",
      "block_magic__invoke", "block_magic__isset", "block_magic__set", "block_magic__unset",
      "block_method_chaining", "block_multi_dimensional_array", "block_multi_line_string",
      "block_named_arguments", "block_namespaces", "block_null_save_operator", "block_php_close_tag",
      "block_print_statements", "block_promoted_property", "block_property_get_and_set_methods",
      "block_public_methods_in_abstract_class", "block_regexp_functions", "block_result_expresion",
      "block_short_open_tag", "block_static_methods", "block_static_properties", "block_stdclass",
      "block_string_operator_in_condition", "block_ternary_operator", "block_throw_exception", "block_traits",
      "block_trigger_error", "block_try_catch", "block_use_of_constantes", "block_use_of_interfaces",
      "block_use_of_public_class_constantes", "block_use_of_traits", "block_var_create",
      "block_var_property_declaration", "help_start", "manual", "max_argument_count", "max_dependency_count",
      "max_elapsed_milliseconds", "max_file_size", "max_if_complexity", "max_if_condition_count",
      "max_line_count", "max_loop_complexity", "max_method_count", "max_methods", "max_name_word_count",
      "max_open_brackets", "max_parent_count", "max_property_count", "max_public_method_count",
      "max_public_methods", "max_public_properties", "max_public_property_count", "max_segment_count",
      "max_token_count", "max_var_count", "require_abstract_prefix", "require_argument_type",
      "require_class_parentheses", "require_construct", "require_declare_strict_types", "require_description",
      "require_file_type_check", "require_if_statement_brackets", "require_loop_statement_brackets",
      "require_name_format", "require_naming_convention", "require_parent_class_is_abstract",
      "require_property_access_keyword", "require_property_type", "require_result_name", "require_result_type",
      "require_type_declaration", "require_type_keywords_in_short_form", "require_type_postfix",
      "require_visibility_declaration"};
  // The count guards the list itself: a key dropped by accident fails here, and a key added on
  // purpose needs a new count.
  EXPECT_EQ(std::size(keys), 100u);
  for (const char* key : keys) EXPECT_TRUE(hasRuleHelp(key)) << key;
}

TEST(RuleHelp, FragmentsUseOnlyTheirFewTagsAndEscapeTheRest) {
  // The entries leave out the opening bracket because the comparison starts one character after
  // it. Keeping the closing bracket stops b> from matching the start of br>. The link entry ends
  // inside the tag, so href must be the first attribute and its value must stand in double quotes.
  static const char* const tags[] = {"br>", "pre>", "/pre>", "code>", "/code>", "ul>", "/ul>", "li>",
                                     "/li>", "b>", "/b>", "a href=\"", "/a>"};
  const RuleHelp help;
  for (const std::string& key : ruleHelpKeys()) {
    SCOPED_TRACE(key);
    const std::string content = contentOf(help.get(key));
    EXPECT_TRUE(text::isValidUtf8(content));
    EXPECT_FALSE(text::isBlank(content));
    // Each opening bracket has to begin one of the tags. A comparison in sample code such as $a <
    // 1 must therefore be written with an entity, or it is reported with the 20 characters from
    // that point.
    for (size_t at = content.find('<'); at != std::string::npos; at = content.find('<', at + 1)) {
      bool known = false;
      // A bracket at the very end of the text is no problem: at + 1 then equals the length, which
      // compare accepts, and the empty rest matches no tag.
      for (const char* tag : tags) known = known || content.compare(at + 1, std::strlen(tag), tag) == 0;
      EXPECT_TRUE(known) << "unescaped '<' at " << content.substr(at, 20);
    }
    // Four entities are accepted and no others, so a plain ampersand fails, and so does a named
    // entity such as &nbsp;.
    for (size_t at = content.find('&'); at != std::string::npos; at = content.find('&', at + 1)) {
      const std::string_view rest = std::string_view(content).substr(at);
      EXPECT_TRUE(rest.starts_with("&lt;") || rest.starts_with("&gt;") || rest.starts_with("&amp;") ||
                  rest.starts_with("&quot;"))
          << "unescaped '&' at " << rest.substr(0, 20);
    }
    // The line break is left out because it has no closing tag. Only the numbers of opening and
    // closing tags are compared, not their order or nesting.
    for (const char* pair : {"pre", "code", "ul", "li", "b", "a"}) {
      // An opening link carries an attribute, so it is searched for with a space after the name;
      // the other tags end at once.
      const std::string open = "<" + std::string(pair) + (std::string(pair) == "a" ? " " : ">");
      const std::string close = "</" + std::string(pair) + ">";
      size_t opens = 0, closes = 0;
      for (size_t at = content.find(open); at != std::string::npos; at = content.find(open, at + 1)) ++opens;
      for (size_t at = content.find(close); at != std::string::npos; at = content.find(close, at + 1)) ++closes;
      EXPECT_EQ(opens, closes) << pair;
    }
  }
}

// The font height is given as a negative number and appears without its sign. The heading is 3
// pixels larger: -11 gives 11 and 14, -14 gives 14 and 17.
TEST(RuleHelp, DocumentShapeStyleAndTitle) {
  const RuleHelp help({"Arial", -11});
  EXPECT_EQ(help.getStyle(),
            "* {background-color:#fff;font-size:11px;font-family:Arial;}h1 {font-size:14px;}"
            "pre {border:1px solid #c0c0c0;padding:10px;font-family:monospace;}");
  EXPECT_NE(RuleHelp({"Arial", -14}).getStyle().find("font-size:14px;font-family:Arial;}h1 {font-size:17px;}"),
            std::string::npos);
  // Without a title the placeholder {title} stays in the heading. The fragment goes into the page
  // as it is, with its entities and its CR LF line ends.
  EXPECT_EQ(help.get("block_close_tag"),
            "<html><head><style>" + help.getStyle() +
                "</style></head><body style=\"border:1px solid #ddd\"><h1>{title}</h1><div>"
                "Omitting the closing tag '?&gt;' helps you prevent accidental whitespace or newlines from being "
                "added to the end of the file.<br>\r\n<br>\r\n</div></body></html>");
  EXPECT_EQ(contentOf(help.get("require_name_format")),
            "Require that the established formatting of a name is adhered to.<br>\r\n<br>\r\n"
            "Formatting options:<br>\r\n- PascalCase,<br>\r\n- camelCase,<br>\r\n- snake_case,<br>\r\n"
            "- ALL_CAPS.<br>\r\n\r\n");
  // The heading is the caller's, escaped.
  const std::string titled = help.get("block_close_tag", "Block PHP close tag - ?> & \"<b>\"");
  // Each special character is escaped once. If the ampersand were replaced after the brackets, the
  // entities just written would be escaped again and give &amp;gt;.
  EXPECT_NE(titled.find("<h1>Block PHP close tag - ?&gt; &amp; &quot;&lt;b&gt;&quot;</h1>"), std::string::npos);
  // An unknown rule gives a bare sentence instead of a page, and a title passed along with it is
  // not used.
  EXPECT_EQ(help.get("no_such_rule"), "help not found for rule no_such_rule");
  EXPECT_EQ(help.get("no_such_rule", "Title"), "help not found for rule no_such_rule");
  // An empty title has the same effect as none: the placeholder stays. Unlike the title, the
  // content is not escaped, so its tags reach the page unchanged.
  EXPECT_EQ(help.getDocument(nlohmann::json{{"title", ""}, {"content", "<b>x</b>"}}.dump()),
            "<html><head><style>" + help.getStyle() +
                "</style></head><body style=\"border:1px solid #ddd\"><h1>{title}</h1><div><b>x</b></div></body></html>");
}

TEST(RuleHelp, PlainTextForTheTerminal) {
  // The tag <? appears here as plain characters, while an HTML fragment may hold it only with the
  // bracket as an entity. A blank line separates the paragraphs, and the text ends with one line
  // break.
  EXPECT_EQ(ruleHelpText("block_short_open_tag"),
            "Reports the short open tag <?.\n\n"
            "Whether short tags work depends on the server's settings. Always open PHP code with <?php.\n");
  // List items start with a dash and a space, and a long item stays on one line without wrapping.
  EXPECT_EQ(ruleHelpText("require_file_type_check"),
            "Checks that the file name and the types declared in it agree.\n\n"
            "- one type per file: a file declares one class, enum, interface or trait, named like the file "
            "(Cart.php holds Cart).\n"
            "- multiple types using prefix: a file may declare several types, each name starting with the file "
            "name.\n");
  // Sample code is indented by four spaces, and the spaces that line up its comments are kept.
  EXPECT_EQ(ruleHelpText("require_class_parentheses"),
            "Requires parentheses when a class is instantiated, also without arguments.\n\n"
            "    $cart = new Cart;   // reported\n"
            "    $cart = new Cart(); // preferred\n");
  // The sentence is the same as the one for the HTML page, but it has no line break at its end,
  // unlike the real texts.
  EXPECT_EQ(ruleHelpText("nope"), "help not found for rule nope");
}

}  // namespace
}  // namespace qm::rules
