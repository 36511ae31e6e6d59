/*
 * Checks how a structure definition travels between structure.xml and the node and param tables.
 * Files are loaded into both tables, compared through a text dump of the node rows, and written
 * back, where the output has to equal the input byte for byte. Other tests feed XML strings
 * directly to pin down how ids are renumbered, which nodes are dropped, and which input is
 * refused. A refused load must leave both tables as they were, while a missing file counts as an
 * empty structure.
 */
#include "common/scratch_files.h"
#include "structure/structure_xml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "structure/node_param_list.h"

namespace qm::structure {
namespace {

namespace fs = std::filesystem;

fs::path scratchDir(const std::string& name) { return ::qm::testing::scratchDir("structure", name); }

using ::qm::testing::readBytes;

const fs::path kPlain = fs::path(QM_FIXTURES_DIR) / "structure" / "plain_structure.xml";

// "id parent type name | description | rules effective" per row, in table order.
std::string dump(DataSetNodeDef& t) {
  // Walks the current view, so a filter would hide rows, and leaves the table at its end. Callers
  // that read a field afterwards must first move to a row, for example with gotoId.
  std::string out;
  for (t.first(); !t.eof(); t.next())
    out += t.fieldByName("id").asString() + " " + t.fieldByName("parent_id").asString() + " " +
           t.fieldByName("node_type").asString() + " " + t.fieldByName("name").asString() + " | " +
           t.fieldByName("description").asString() + " | " + t.fieldByName("code_rules_id").asString() +
           " " + t.fieldByName("__code_rules_id").asString() + "\n";
  return out;
}

TEST(StructureXml, EmptyStructureHoldsJustTheRoot) {
  fs::path path = scratchDir("empty") / "structure.xml";
  std::string error;
  ASSERT_TRUE(writeEmptyStructureXml(path.string(), error)) << error;
  EXPECT_EQ(readBytes(path),
            "  <structure>\r\n"
            "    <nodes>\r\n"
            "    <node id=\"1\" parent_id=\"0\" node_type=\"dir\" name=\"root\" description=\"\" "
            "is_required=\"1\" code_rules_id=\"1\" is_unit=\"0\" />\r\n"
            "    </nodes>\r\n"
            "    <params>\r\n"
            "    </params>\r\n"
            "  </structure>\r\n");
  // The folder "none" doesn't exist and is not created; the call returns false and fills in the
  // message.
  EXPECT_FALSE(writeEmptyStructureXml((path.parent_path() / "none" / "structure.xml").string(), error));
  EXPECT_EQ(error, "Error saving file: directory not found.");
}

TEST(StructureXml, PlainFileLoadsAndSavesByteForByte) {
  DataSetNodeDef nodes;
  DataSetNodeParam params;
  ASSERT_EQ(loadStructureFile(kPlain.string(), nodes, params), "");
  // The last two numbers are the stored and the effective rules id. A stored -1 on the file below
  // src takes over the 3 of its parent, giving "-1 3", but the class below that file stays at -1.
  // The -2 of vendor is its own setting and isn't replaced by the 1 of the root.
  EXPECT_EQ(dump(nodes),
            "1 0 dir root |  | 1 1\n"
            "2 1 dir src | Sources | 3 3\n"
            "3 2 file [name]Controller.php |  | -1 3\n"
            "4 3 class [name]Controller |  | -1 -1\n"
            "5 4 method index |  | -1 -1\n"
            "6 4 property total |  | -1 -1\n"
            "7 1 dir vendor |  | -2 -2\n");
  ASSERT_TRUE(nodes.gotoId(4));
  EXPECT_TRUE(nodes.fieldByName("is_final").asBoolean());
  EXPECT_TRUE(nodes.fieldByName("is_required").asBoolean());
  ASSERT_TRUE(nodes.gotoId(6));
  EXPECT_EQ(nodes.fieldByName("access").asString(), "private");
  EXPECT_TRUE(nodes.fieldByName("is_readonly").asBoolean());
  ASSERT_TRUE(nodes.gotoId(2));
  EXPECT_TRUE(nodes.fieldByName("is_unit").asBoolean());
  // Ancestors are listed from the nearest up: src lies under 1, and 1 lies under 0.
  EXPECT_EQ(nodes.fieldByName("__parent_ids").asString(), "1,0");

  params.first();
  EXPECT_EQ(params.fieldByName("name").asString(), "name");
  // The table keeps the values as one text with line breaks; only buildNodeParamList turns it into
  // separate entries.
  EXPECT_EQ(params.fieldByName("values").asString(), "Shop\r\nCart");
  EXPECT_TRUE(params.fieldByName("use_values").asBoolean());
  EXPECT_EQ(params.fieldByName("min_char_count").asInteger(), 3);
  NodeParamList list = buildNodeParamList(params);
  ASSERT_EQ(list.count(), 2);
  ASSERT_NE(list.getByName("name"), nullptr);
  EXPECT_EQ(list.getByName("name")->values, (std::vector<std::string>{"Shop", "Cart"}));
  EXPECT_EQ(list.getByName("version")->maxCharCount, 5);
  // Param names are looked up case-sensitively, so "Name" doesn't find "name".
  EXPECT_EQ(list.getByName("Name"), nullptr);

  // A filtered view of either table still saves everything.
  nodes.setFilter("node_type = 'dir'");
  // With these filters only the dir rows and one of the two params are visible, so a save that
  // walked the visible rows would lose the rest and fail the byte comparison below.
  nodes.setFiltered(true);
  params.setFilter("name = 'version'");
  params.setFiltered(true);
  fs::path out = scratchDir("plain") / "structure.xml";
  ASSERT_EQ(saveStructureFile(out.string(), nodes, params), "");
  EXPECT_EQ(readBytes(out), readBytes(kPlain));
  // Saving has to put the caller's view back: the node filter is still on, and the param table
  // still shows one row.
  EXPECT_TRUE(nodes.filtered());
  EXPECT_EQ(params.recordCount(), 1);
}

TEST(StructureXml, OddNamesAndDescriptionsSurviveARoundTrip) {
  DataSetNodeDef nodes;
  DataSetNodeParam params;
  nodes.createRoot();
  // These texts hold characters that mean something in XML or in attribute syntax. "&amp;" is a
  // literal name here: unless its ampersand is escaped again on writing, it would come back as a
  // plain "&".
  const std::vector<std::string> odd = {"a&b=c", "say \"hi\"", "x<y>z", "end/>", "&amp;", "k=v&w"};
  for (const std::string& name : odd) {
    int id = nodes.addNodeDef("dir", 1, name);
    // addNodeDef gets no description, so the new row is looked up and edited afterwards to carry
    // the same odd text there too.
    ASSERT_TRUE(nodes.gotoId(id));
    nodes.edit();
    nodes.fieldByName("description").setAsString("about " + name);
    nodes.post();
  }
  params.add("p&q", true, {"a=b", "c\"d"});
  // Edits the row just added, relying on add to leave the table on it.
  params.edit();
  params.fieldByName("description").setAsString("<desc> & \"more\"");
  params.post();

  const std::string xml = dataSetToXml(nodes, params);
  EXPECT_NE(xml.find("name=\"a&amp;b=c\""), std::string::npos);
  EXPECT_NE(xml.find("name=\"say &quot;hi&quot;\""), std::string::npos);
  EXPECT_NE(xml.find("name=\"x&lt;y&gt;z\""), std::string::npos);

  DataSetNodeDef loadedNodes;
  DataSetNodeParam loadedParams;
  ASSERT_EQ(structureXmlToDataSet(xml, loadedNodes, loadedParams), "");
  EXPECT_EQ(dump(loadedNodes), dump(nodes));
  loadedParams.first();
  EXPECT_EQ(loadedParams.fieldByName("name").asString(), "p&q");
  EXPECT_EQ(loadedParams.fieldByName("description").asString(), "<desc> & \"more\"");
  // Values given as a list are stored joined with commas, so {"a=b", "c\"d"} reads back as one
  // text.
  EXPECT_EQ(loadedParams.fieldByName("values").asString(), "a=b,c\"d");
  // Writing the loaded tables again must give the same text; an escape applied twice or left
  // undecoded would show up here.
  EXPECT_EQ(dataSetToXml(loadedNodes, loadedParams), xml);
}

TEST(StructureXml, ReadingRules) {
  struct Case {
    const char* name;
    std::string xml;
    std::string expected;
  };
  // The first node becomes id 1 with fixed root fields, and references to its old id follow. In
  // the second case root 7 turns into 1, so the node that was 1 gets the freed 7, and the parent
  // of node 8 changes from 1 to 7. A rules id that is 0 or absent is read as -1. Nodes that can't
  // be reached from the root, such as the pair 2 and 3 that point at each other, are dropped
  // without an error, and so is a node cut off halfway.
  const std::vector<Case> cases = {
      {"the first node is the root whatever it says",
       "<nodes><node id=\"7\" parent_id=\"3\" node_type=\"class\" name=\"x\" description=\"d\" />"
       "<node id=\"8\" parent_id=\"7\" node_type=\"dir\" name=\"src\" code_rules_id=\"0\" /></nodes>",
       "1 0 dir root |  | 1 1\n8 1 dir src |  | -1 1\n"},
      {"a node with id 1 below a root of another id keeps its place",
       "<nodes><node id=\"7\" parent_id=\"0\" /><node id=\"1\" parent_id=\"7\" node_type=\"dir\" name=\"one\" />"
       "<node id=\"8\" parent_id=\"1\" node_type=\"dir\" name=\"two\" /></nodes>",
       "1 0 dir root |  | 1 1\n7 1 dir one |  | -1 1\n8 7 dir two |  | -1 1\n"},
      {"unknown types and missing parents disappear",
       "<nodes><node id=\"1\" parent_id=\"0\" /><node id=\"2\" parent_id=\"1\" node_type=\"doc\" name=\"d\" />"
       "<node id=\"3\" parent_id=\"9\" node_type=\"dir\" name=\"lost\" /></nodes>",
       "1 0 dir root |  | 1 1\n"},
      {"no nodes at all", "<structure></structure>", ""},
      {"a parent cycle is cut off",
       "<nodes><node id=\"1\" parent_id=\"0\" /><node id=\"2\" parent_id=\"3\" node_type=\"dir\" name=\"a\" />"
       "<node id=\"3\" parent_id=\"2\" node_type=\"dir\" name=\"b\" />"
       "<node id=\"4\" parent_id=\"4\" node_type=\"dir\" name=\"c\" /></nodes>",
       "1 0 dir root |  | 1 1\n"},
      {"truncated inside a node",
       "  <structure>\r\n    <nodes>\r\n    <node id=\"1\" parent_id=\"0\" node_type=\"dir\" name=\"root\" />\r\n"
       "    <node id=\"2\" parent_id=\"1\" node_ty",
       "1 0 dir root |  | 1 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataSetNodeDef nodes;
    DataSetNodeParam params;
    // Dropping or renumbering nodes is not an error, so the returned message stays empty in these
    // cases.
    EXPECT_EQ(structureXmlToDataSet(c.xml, nodes, params), "");
    EXPECT_EQ(dump(nodes), c.expected);
  }

  DataSetNodeDef nodes;
  DataSetNodeParam params;
  ASSERT_EQ(structureXmlToDataSet(
                "<params><param name=\"a\" use_values=\"true\"><values>x</values></param>"
                "<param name=\"b\" use_values=\"True\"><values> y </values></param></params>",
                nodes, params),
            "");
  params.first();
  // Only the spelling "True" switches the list on; "true" reads as false.
  EXPECT_FALSE(params.fieldByName("use_values").asBoolean());
  params.next();
  EXPECT_TRUE(params.fieldByName("use_values").asBoolean());
  EXPECT_EQ(params.fieldByName("values").asString(), "y");
}

TEST(StructureXml, BadNodeIdsAreReportedAndLeaveTheTablesAsTheyWere) {
  struct Case {
    const char* name;
    std::string xml;
    std::string message;
  };
  // An id is checked before the tables are touched, and the message names the offending value: the
  // text as read when it isn't a number, or the id that was repeated.
  const std::vector<Case> cases = {
      {"id not a number",
       "<node id=\"1\" parent_id=\"0\" /><node id=\"x2\" parent_id=\"1\" node_type=\"dir\" name=\"a\" />",
       "Error reading \"structure.xml\": node id \"x2\" is not a number"},
      {"parent not a number",
       "<node id=\"1\" parent_id=\"0\" /><node id=\"2\" parent_id=\"\" node_type=\"dir\" name=\"a\" />",
       "Error reading \"structure.xml\": parent id \"\" of node 2 is not a number"},
      {"repeated id",
       "<node id=\"1\" parent_id=\"0\" /><node id=\"2\" parent_id=\"1\" node_type=\"dir\" name=\"a\" />"
       "<node id=\"2\" parent_id=\"1\" node_type=\"dir\" name=\"b\" />",
       "Error reading \"structure.xml\": node id 2 is used more than once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataSetNodeDef nodes;
    DataSetNodeParam params;
    // Both tables start out filled, so that a failing read which had already cleared or partly
    // replaced them would be noticed.
    ASSERT_EQ(loadStructureFile(kPlain.string(), nodes, params), "");
    const std::string before = dump(nodes);
    EXPECT_EQ(structureXmlToDataSet(c.xml, nodes, params), c.message);
    EXPECT_EQ(dump(nodes), before);
    // The faulty XML has no params, so the count of 2 from the plain file shows that this table
    // wasn't emptied either.
    EXPECT_EQ(params.recordCount(), 2);
  }
}

// A file that doesn't exist is a normal start: no message, and old content is cleared. A path that
// exists but can't be read is an error and must not clear anything.
TEST(StructureXml, MissingFileEmptiesTheTables) {
  DataSetNodeDef nodes;
  DataSetNodeParam params;
  nodes.createRoot();
  params.add("p", false, {});
  EXPECT_EQ(loadStructureFile((scratchDir("missing") / "structure.xml").string(), nodes, params), "");
  EXPECT_TRUE(nodes.isEmpty());
  EXPECT_TRUE(params.isEmpty());

  // A folder under the file's name exists yet can't be read as a file, and unlike removed
  // permissions this also works when the tests run as root.
  fs::path folder = scratchDir("unreadable") / "structure.xml";
  fs::create_directory(folder);
  // The first half emptied the table, so it needs a row again for the check that a failed read
  // keeps it.
  nodes.createRoot();
  EXPECT_EQ(loadStructureFile(folder.string(), nodes, params),
            "Error reading \"" + folder.string() + "\": the file can't be read");
  EXPECT_EQ(nodes.recordCount(), 1);
}

}  // namespace
}  // namespace qm::structure
