/*
 * Drives a KxTagDocument that writes into a KxTagDocumentBuffer and compares the exact text, then
 * feeds such output to the markup reader. The buffer fills in call order, so the expected indents
 * depend on the tags open at that point.
 */
#include "support/tag_writer.h"

#include <gtest/gtest.h>

#include "support/markup_block_reader.h"

namespace qm {
namespace {

TEST(KxTagDocument, FirstTagIsIndentedAndClosedAtTheSameLevel) {
  KxTagDocumentBuffer buffer;
  KxTagDocument doc(buffer);
  // The new tag counts towards its own indent of two spaces per open tag, so even the first starts
  // at two. Closing indents before the count drops.
  doc.openTag("a", {}, true, true);
  EXPECT_EQ(buffer.toString(), "  <a>\r\n");
  doc.closeTag("a", "", true);
  EXPECT_EQ(buffer.toString(), "  <a>\r\n  </a>\r\n");
  EXPECT_EQ(doc.openTagCount(), 0);
}

TEST(KxTagDocument, WritesNestedDocument) {
  KxTagDocumentBuffer buffer;
  KxTagDocument doc(buffer);
  // Written without indent, yet still counted as a level: node, the second open tag, gets four
  // spaces.
  doc.openTag("list", {}, true, false);
  doc.inlineTag("item", {{"file_name", "a.php"}, {"rule_name", "r"}}, true);
  doc.openTag("node", {{"id", "1"}});
  doc.text("hello");
  // Text sits one step deeper than its tag, six spaces for hello; with both flags off the line end
  // stays.
  doc.text("raw", false, false);
  doc.inlineTag("x", {}, false);
  doc.closeTag("node", "end of node");
  doc.closeTag("list", "", false);
  EXPECT_EQ(buffer.toString(),
            "<list>\r\n"
            "  <item file_name=\"a.php\" rule_name=\"r\" />\r\n"
            "    <node id=\"1\">\r\n"
            "      hello\r\n"
            "raw\r\n"
            "<x />"
            "    </node> <!-- end of node -->\r\n"
            "</list>\r\n");
}

TEST(KxTagDocument, AttributeTextPairsAreSplitAtAmpersandAndEquals) {
  // A part with two equals signs is dropped whole and its neighbours survive: a=b=c&d=e leaves
  // only d=e.
  struct Case {
    const char* text;
    TagAttributes pairs;
    const char* written;
  } cases[] = {
      {"x=1&y", {{"x", "1"}, {"y", ""}}, "<t x=\"1\" y=\"\" />"},
      {"a=b=c", {}, "<t />"},
      {"a=b=c&d=e", {{"d", "e"}}, "<t d=\"e\" />"},
      {"", {}, "<t />"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(attributesFromText(c.text), c.pairs) << c.text;
    KxTagDocumentBuffer buffer;
    KxTagDocument(buffer).inlineTag("t", attributesFromText(c.text), false);
    EXPECT_EQ(buffer.toString(), c.written) << c.text;
  }
}

TEST(KxTagDocument, AttributeValuesSurviveTheBlockReader) {
  // One name already holds an entity, whose ampersand must be escaped in turn or reading would
  // change the name.
  const std::vector<std::string> names = {"plain/file.php", "a&b.php", "x=1&y=2", "say \"hi\".php",
                                          "<b>.php", "a/>b", "&lt;kept", "caf\xC3\xA9.php"};
  KxTagDocumentBuffer buffer;
  KxTagDocument doc(buffer);
  doc.openTag("list", {}, true, false);
  for (const std::string& name : names) doc.inlineTag("item", {{"file_name", name}, {"rule_name", "r"}});
  doc.closeTag("list", "", false);

  const std::string list = markup::getFirstBlockByTagname(buffer.toString(), "list");
  const markup::StringArray items = markup::getBlocksByTagname(markup::getContent(list, "", true), "item");
  ASSERT_EQ(items.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(markup::getDecodedAttributeValue(items[i], "file_name"), names[i]);
    EXPECT_EQ(markup::getDecodedAttributeValue(items[i], "rule_name"), "r");
  }
}

TEST(KxTagDocument, ValuesWithoutSpecialCharactersAreWrittenAsGiven) {
  EXPECT_EQ(encodeAttributeValue("src/a-b_c.php 1=2"), "src/a-b_c.php 1=2");
  EXPECT_EQ(encodeAttributeValue("a&\"<>"), "a&amp;&quot;&lt;&gt;");
}

}  // namespace
}  // namespace qm
