/*
 * Generates example trees from a definition tree and compares them as text. Each definition is
 * expanded once below every example of its parent, and a [param] in its name multiplies the node
 * by the parameter's values, while a {param} only reads a value already chosen. The generator
 * keeps the example nodes in one table and the chosen values in another, linked by the node id.
 * The splitting of a parameter's value text is tested separately.
 */
#include "structure/node_example.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::structure {
namespace {

// "name [type] {param=value ...}" of every example node in tree order, indented by level.
std::string outline(NodeExampleGenerator& generator) {
  // Both tables belong to the generator, and reading them here moves their cursors.
  DataSetNodeExample& example = generator.example();
  DataSetNodeExampleValue& values = generator.values();
  std::string out;
  for (example.first(); !example.eof(); example.next()) {
    const auto id = example.fieldByName("id").asInteger();
    std::string recorded;
    // The value rows are scanned again for each node, since file_id is the only link between a
    // value and its example node.
    for (values.first(); !values.eof(); values.next())
      if (values.fieldByName("file_id").asInteger() == id)
        recorded += " " + values.fieldByName("param_name").asString() + "=" + values.fieldByName("value").asString();
    out += std::string(static_cast<size_t>(example.fieldByName("level").asInteger() - 1) * 2, ' ') +
           example.fieldByName("name").asString() + " [" + example.fieldByName("node_type").asString() + "]" +
           recorded + "\n";
  }
  return out;
}

TEST(ParseValues, SplitsAtEverySeparatorAndDropsEmptyPieces) {
  // The underscore is no separator. The empty piece between \r and \n is dropped, so a Windows
  // line end splits just once.
  EXPECT_EQ(parseValues("a_one\r\nb_two"), (std::vector<std::string>{"a_one", "b_two"}));
  EXPECT_EQ(parseValues(" x, y|z;;w:v\n\n"), (std::vector<std::string>{"x", "y", "z", "w", "v"}));
  EXPECT_TRUE(parseValues(" ,\r\n").empty());
}

TEST(NodeExample, ParametersExpandBelowEveryParentExample) {
  DataSetNodeDef defs;
  DataSetNodeParam params;
  defs.createRoot();
  params.add("Module", true, {"x", "y"});
  params.add("Part", true, {"p", "q"});
  params.add("Name", true, {});
  // add would join the values with commas, so the text with line breaks is written into the row
  // directly to cover that form as well.
  ASSERT_TRUE(params.locate("name", {Value("Name")}));
  params.edit();
  params.fieldByName("values").setAsString("a_one\r\nb_two");
  params.post();
  // Two parameters with two values each give four directories, and the two file names below then
  // give eight files.
  const int module = defs.addNodeDef("dir", 1, "[Module]_[Part]");
  const int file = defs.addNodeDef("file", module, "[Name].php");
  // {file} is the file's name without its extension: below x_p, a_one.php gives the class name x +
  // a_one = xa_one.
  const int cls = defs.addNodeDef("class", file, "{Module}{file}");
  // {type} is the name of the enclosing class, so this becomes getxa_one.
  defs.addNodeDef("method", cls, "get{type}");
  defs.addNodeDef("dir", 1, "[*]");

  NodeExampleGenerator generator;
  EXPECT_EQ(generator.generateExample(defs, params), "");
  // Variants: the first parameter's values vary fastest; the tree order sorts them by name.
  EXPECT_EQ(outline(generator),
            "root [dir]\n"
            "  any_a [dir] *=any_a\n"
            "  any_b [dir] *=any_b\n"
            "  x_p [dir] Module=x Part=p\n"
            "    a_one.php [file] Name=a_one\n"
            "      xa_one [class]\n"
            "        getxa_one [method]\n"
            "    b_two.php [file] Name=b_two\n"
            "      xb_two [class]\n"
            "        getxb_two [method]\n"
            "  x_q [dir] Module=x Part=q\n"
            "    a_one.php [file] Name=a_one\n"
            "      xa_one [class]\n"
            "        getxa_one [method]\n"
            "    b_two.php [file] Name=b_two\n"
            "      xb_two [class]\n"
            "        getxb_two [method]\n"
            "  y_p [dir] Module=y Part=p\n"
            "    a_one.php [file] Name=a_one\n"
            "      ya_one [class]\n"
            "        getya_one [method]\n"
            "    b_two.php [file] Name=b_two\n"
            "      yb_two [class]\n"
            "        getyb_two [method]\n"
            "  y_q [dir] Module=y Part=q\n"
            "    a_one.php [file] Name=a_one\n"
            "      ya_one [class]\n"
            "        getya_one [method]\n"
            "    b_two.php [file] Name=b_two\n"
            "      yb_two [class]\n"
            "        getyb_two [method]\n");
  // Ids follow the generation order, definitions in table order: the "[*]" dirs, then the
  // module dirs x with p, y with p, x with q, y with q.
  DataSetNodeExample& example = generator.example();
  std::vector<std::string> firstDirs;
  // Switches from tree order to id order, which makes the order of generation visible.
  example.setIndexFieldNames("id");
  for (example.first(); !example.eof() && firstDirs.size() < 7; example.next()) {
    firstDirs.push_back(example.fieldByName("name").asString());
    if (firstDirs.size() == 2) {
      // The example's own parent list stops at the root's id, whereas the copied list of the
      // definition keeps the closing 0.
      EXPECT_EQ(example.fieldByName("__parent_ids").asString(), "1");
      EXPECT_EQ(example.fieldByName("file_def_parent_ids").asString(), "1,0");
    }
  }
  EXPECT_EQ(firstDirs, (std::vector<std::string>{"root", "any_a", "any_b", "x_p", "y_p", "x_q", "y_q"}));
  // The first line has 11 characters and the second 14, line ends included, which makes 25. This
  // text form leaves out the recorded values.
  EXPECT_EQ(exampleTreeText(example).substr(0, 25), "root [dir]\n  any_a [dir]\n");
}

TEST(NodeExample, AMissingOrDoubleParamEndsTheGeneration) {
  DataSetNodeDef defs;
  DataSetNodeParam params;
  defs.createRoot();
  defs.addNodeDef("dir", 1, "[Gone]");
  NodeExampleGenerator generator;
  // No row named Gone exists yet. With two rows further down the message is the same, since
  // exactly one is demanded.
  EXPECT_EQ(generator.generateExample(defs, params), "Param count is not equal 1 for param Gone");
  params.add("Gone", true, {"a"});
  params.add("Gone", true, {"b"});
  // The second run on the same generator starts from empty tables, otherwise the outline would
  // show two roots.
  EXPECT_EQ(generator.generateExample(defs, params), "Param count is not equal 1 for param Gone");
  // What was made before the fault stays.
  EXPECT_EQ(outline(generator), "root [dir]\n");
}

}  // namespace
}  // namespace qm::structure
