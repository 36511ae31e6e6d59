/*
 * Pins down how a project folder is turned into stored state and back: its canonical path, its
 * database name and the four XML files under .code. The AppProjectNames tests need no project on
 * disk, while in the AppProjectTest ones an AppProject typically saves and a second object,
 * pointed at the same folder, loads. Loads return an empty string for success or a message naming
 * the file, whereas saveProject() throws when the project folder is absent. isDatabaseName()
 * restates the naming rule and is the yardstick for generated names.
 */
#include "project/app_project.h"

#include <algorithm>

#include "project/app_data.h"
#include "rules/code_rule_store_xml.h"
#include "support/file_helper.h"

#include "project_test_dir.h"

namespace qm::project {
namespace {

class AppProjectTest : public ProjectTestDir {
 protected:
  // Creates the folder but no .code below it, so a test decides when the first save happens. An
  // existing folder is accepted, which lets a test reopen the same project with a second object.
  AppProject projectAt(const std::string& name) {
    std::filesystem::create_directories(root_ / name);
    AppProject p;
    p.setDir(path(name));
    return p;
  }
};

// "tsn-", ten lower-case hex digits, "-", then up to 20 of a-z, 0-9, "_" and "-".
bool isDatabaseName(const std::string& name) {
  // The size test must come first, because it guarantees that index 14 and offset 15 exist.
  // "tsn-", ten digits and a dash make 15, and 20 more make 35. With an empty suffix the last
  // range is empty and passes.
  if (name.size() < 15 || name.size() > 35 || name.rfind("tsn-", 0) != 0 || name[14] != '-') return false;
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  auto kept = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; };
  return std::all_of(name.begin() + 4, name.begin() + 14, hex) && std::all_of(name.begin() + 15, name.end(), kept);
}

// The suffix is the last path component in lower case, without the characters outside the allowed
// set, cut at 20. "My Shop!" loses the blank and the "!", the 26 letters stop at "t", and both
// bytes of the accented letter go, leaving "caf". "!!! ###" leaves nothing, and the name then ends
// at its dash.
TEST(AppProjectNames, DatabaseNameFromTheLastComponent) {
  struct Case {
    const char* dir;
    const char* name;
    const char* suffix;
  } cases[] = {
      {"/home/u/My Shop!", "My Shop!", "myshop"},
      {"/x/Abcdefghijklmnopqrstuvwxyz", "Abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
      {"/x/!!! ###", "!!! ###", ""},
      {"/x/a_b-C.9", "a_b-C.9", "a_b-c9"},
      {"/x/caf\xC3\xA9", "caf\xC3\xA9", "caf"},
  };
  for (const auto& c : cases) {
    AppProject p;
    p.setDir(c.dir);
    EXPECT_EQ(p.getName(), c.name);
    const std::string db = p.createDataBaseName();
    EXPECT_TRUE(isDatabaseName(db)) << db;
    EXPECT_EQ(db.substr(15), c.suffix) << c.dir;
    EXPECT_LE(db.size(), 35u);
  }
  EXPECT_NE(AppProject::createId(), AppProject::createId());
}

// The third case has 21 characters after the dash, 36 in all, which is one too many. Upper-case
// hex digits are refused, not lowered.
TEST(AppProjectNames, OnlyWellFormedNamesAreKept) {
  struct Case {
    const char* stored;
    bool kept;
  } cases[] = {
      {"tsn-0123456789-shop", true},
      {"tsn-0123456789-", true},
      {"tsn-0123456789-abcdefghijklmnopqrstu", false},
      {"tsn-ABCDEF0123-shop", false},
      {"tsn-0123456789-x`; DROP DATABASE y", false},
      {"tsn-0123456789-../../etc", false},
      {"shop", false},
      {"", false},
  };
  for (const auto& c : cases) {
    AppProject p;
    p.setDir("/x/shop");
    p.setDataBaseName(c.stored);
    const std::string name = p.getDataBaseName();
    EXPECT_EQ(name == c.stored, c.kept) << c.stored;
    EXPECT_TRUE(isDatabaseName(name)) << name;
    // A second call must not generate again, or the project would change its database from one
    // call to the next.
    EXPECT_EQ(p.getDataBaseName(), name) << "the new name is kept";
  }
}

// Extra slashes, "." and ".." are resolved, a relative path counts from the current directory, and
// "/" keeps its slash.
TEST(AppProjectNames, DirIsCanonical) {
  struct Case {
    const char* given;
    const char* canonical;
  } cases[] = {{"/a/b/", "/a/b"}, {"/a/./b/../c//", "/a/c"}, {"/", "/"}};
  for (const auto& c : cases) EXPECT_EQ(canonicalProjectDir(c.given), c.canonical) << c.given;
  EXPECT_EQ(canonicalProjectDir("."), std::filesystem::current_path().string());
  AppProject p;
  p.setDir("/srv/shop/");
  EXPECT_EQ(p.dir(), "/srv/shop");
  EXPECT_EQ(p.getStorageDir(), "/srv/shop/.code");
  EXPECT_EQ(p.getProjectFileName(), "/srv/shop/.code/project.xml");
  EXPECT_EQ(p.getStructureFileName(), "/srv/shop/.code/structure.xml");
  EXPECT_EQ(p.getValidationConfigFileName(), "/srv/shop/.code/coderules.xml");
  EXPECT_EQ(p.getIgnoreFileName(), "/srv/shop/.code/ignore.xml");
}

TEST(AppProjectNames, SmallHelpers) {
  // "&" has to be escaped before "<" and ">", or the "&lt;" made from "<" would turn into
  // "&amp;lt;".
  EXPECT_EQ(AppProject::setContentValue("a<b>&lt;"), "a&lt;b&gt;&amp;lt;");
  // Decoding needs the reverse order: with "&amp;" first, "&amp;lt;" would end up as "<". Blanks
  // just inside the tags are trimmed.
  EXPECT_EQ(AppProject::getContentValue("<x> a&lt;b&gt;&amp;lt; </x>", "x"), "a<b>&lt;");
  for (const char* t : {"1", "true", "TRUE", "True"}) EXPECT_TRUE(AppProject::stringToBoolean(t)) << t;
  // The text is not trimmed here, so " 1" is false.
  for (const char* f : {"0", "", "yes", " 1"}) EXPECT_FALSE(AppProject::stringToBoolean(f)) << f;
  EXPECT_EQ(AppProject::booleanToString(true), "1");
  EXPECT_EQ(AppProject::booleanToString(false), "0");
  AppProject p;
  // A line of blanks is dropped, but a line that is kept keeps its own blanks, hence the trailing
  // one in "/lib/ext ".
  p.vendorDirs = "/vendor\r\n  \r\n/lib/ext \r\n";
  EXPECT_EQ(p.getSubDirs(), (std::vector<std::string>{"/vendor", "/lib/ext "}));
  EXPECT_EQ(AppProject::getAllFileExtensions(), (std::vector<std::string>{"php", "md", "txt"}));
}

TEST_F(AppProjectTest, SaveWritesTheExactFileAndLoadReadsItBack) {
  AppProject p = projectAt("shop");
  p.setDataBaseName("tsn-0123456789-shop");
  p.vendorDirs = "/vendor\r\n/lib/ext";
  p.maxTokenizerTime = 750;
  p.maxFileSize = 900;
  p.includeCode = true;
  p.phpExtensions = "inc<x>";
  p.docExtensions = "&lt;kept";
  ASSERT_EQ(p.saveProject(), "");
  EXPECT_EQ(readBytes("shop/.code/project.xml"),
            "<project>\r\n"
            "  <database_name>tsn-0123456789-shop</database_name>\r\n"
            "  <vendor_dirs>/vendor\r\n/lib/ext</vendor_dirs>\r\n"
            "  <max_parsing_time>750</max_parsing_time>\r\n"
            "  <max_file_size>900</max_file_size>\r\n"
            "  <include_code>1</include_code>\r\n"
            "  <php_file_extensions>inc&lt;x&gt;</php_file_extensions>\r\n"
            "  <doc_file_extensions>&amp;lt;kept</doc_file_extensions>\r\n"
            "</project>\r\n");

  AppProject q;
  q.setDir(path("shop"));
  int fired = 0;
  q.onChangedEvent = [&] { ++fired; };
  ASSERT_EQ(q.loadProject(), "");
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(q.dataBaseName(), "tsn-0123456789-shop");
  EXPECT_EQ(q.vendorDirs, "/vendor\r\n/lib/ext");
  // The saved file has no element for this flag; it follows from vendor_dirs having content.
  EXPECT_TRUE(q.useVendorSubdir);
  EXPECT_EQ(q.getSubDirs(), (std::vector<std::string>{"/vendor", "/lib/ext"}));
  EXPECT_EQ(q.maxTokenizerTime, 750);
  EXPECT_EQ(q.maxFileSize, 900);
  EXPECT_TRUE(q.includeCode);
  EXPECT_EQ(q.phpExtensions, "inc<x>");
  EXPECT_EQ(q.docExtensions, "&lt;kept");
}

// A limit counts from 11 up: 11 is taken, while 10 gives 500. 99999999999 does not fit in 32 bits
// and also gives 500. For include_code the trimmed text must be "1"; "true" reads as false here
// although stringToBoolean() accepts it. Element names match in either case.
TEST_F(AppProjectTest, ReadingRulesForLimitsAndFlags) {
  struct Case {
    const char* children;
    std::int32_t maxTime;
    bool includeCode;
  } cases[] = {
      {"<max_parsing_time>5</max_parsing_time><include_code>true</include_code>", 500, false},
      {"<max_parsing_time>abc</max_parsing_time><include_code>1</include_code>", 500, true},
      {"<include_code> 1 </include_code>", 500, true},
      {"<max_parsing_time> 20 </max_parsing_time>", 20, false},
      {"<max_parsing_time>11</max_parsing_time>", 11, false},
      {"<max_parsing_time>10</max_parsing_time>", 500, false},
      {"<max_parsing_time>99999999999</max_parsing_time>", 500, false},
      {"<MAX_PARSING_TIME>30</MAX_PARSING_TIME>", 30, false},
  };
  for (const auto& c : cases) {
    AppProject p;
    ASSERT_TRUE(p.fromXml(std::string("<project><database_name>tsn-0123456789-x</database_name>") + c.children +
                          "</project>"));
    EXPECT_EQ(p.maxTokenizerTime, c.maxTime) << c.children;
    EXPECT_EQ(p.maxFileSize, 500) << c.children;
    EXPECT_EQ(p.includeCode, c.includeCode) << c.children;
    EXPECT_FALSE(p.useVendorSubdir);
  }
}

TEST_F(AppProjectTest, NewProjectStartsWithLimitsOf500) {
  AppProject p;
  EXPECT_EQ(p.maxTokenizerTime, 500);
  EXPECT_EQ(p.maxFileSize, 500);
  EXPECT_FALSE(p.includeCode);
  EXPECT_FALSE(p.useVendorSubdir);
}

// A name with "TSN-" in capitals counts as malformed and is replaced, not lowered. The other
// settings must survive the extra save.
TEST_F(AppProjectTest, MissingOrMalformedDatabaseNameIsReplacedAndSavedOnce) {
  // The application object reads the name in the change event, as every command does: the
  // new name must reach the file all the same.
  for (const char* stored : {"", "<database_name></database_name>", "<database_name>shop</database_name>",
                             "<database_name>tsn-0123456789-a;drop</database_name>",
                             "<database_name>TSN-0123456789-shop</database_name>"}) {
    writeBytes("shop/.code/project.xml",
               std::string("<project>\r\n  ") + stored + "\r\n  <vendor_dirs>/vendor</vendor_dirs>\r\n</project>\r\n");
    AppData app(path("config.ini"));
    AppProject& p = app.project();
    p.setDir(path("shop"));
    ASSERT_EQ(p.loadProject(), "") << stored;
    const std::string name = p.getDataBaseName();
    EXPECT_TRUE(isDatabaseName(name)) << stored;
    const std::string saved = readBytes("shop/.code/project.xml");
    EXPECT_NE(saved.find("<database_name>" + name + "</database_name>"), std::string::npos) << stored;
    EXPECT_NE(saved.find("<vendor_dirs>/vendor</vendor_dirs>"), std::string::npos) << stored;

    // A second application object plays the next start of the program. Had the new name stayed in
    // memory, the project would be given yet another database here.
    AppData later(path("config.ini"));
    later.project().setDir(path("shop"));
    ASSERT_EQ(later.project().loadProject(), "");
    EXPECT_EQ(later.project().getDataBaseName(), name) << "the same root keeps its database: " << stored;
    EXPECT_EQ(readBytes("shop/.code/project.xml"), saved) << "a valid name is not saved again: " << stored;
  }
}

TEST_F(AppProjectTest, MissingOrDamagedFiles) {
  AppProject missing = projectAt("none");
  int fired = 0;
  missing.onChangedEvent = [&] { ++fired; };
  EXPECT_EQ(missing.loadProject(), "");
  EXPECT_EQ(fired, 1);
  // Loading a folder that was never saved is no error and must leave nothing behind.
  EXPECT_FALSE(std::filesystem::exists(path("none/.code")));

  const std::string truncated = "<project>\r\n  <database_name>tsn-0123456789-shop</database_name>\r\n  <vendor_d";
  writeBytes("cut/.code/project.xml", truncated);
  AppProject cut;
  cut.setDir(path("cut"));
  cut.onChangedEvent = [&] { ++fired; };
  const std::string message = cut.loadProject();
  EXPECT_NE(message.find(path("cut/.code/project.xml")), std::string::npos) << message;
  // Both objects share the counter, so a value still at 1 means that the failed load fired no
  // event.
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(readBytes("cut/.code/project.xml"), truncated) << "a damaged file is left for the user";
}

TEST_F(AppProjectTest, SaveCreatesOneFolderLevelOnly) {
  AppProject p = projectAt("shop");
  EXPECT_FALSE(AppProject::isProjectDir(path("shop")));
  ASSERT_EQ(p.saveProject(), "");
  EXPECT_TRUE(AppProject::isProjectDir(path("shop")));
  // No name was set before, so the save itself must have supplied one.
  EXPECT_TRUE(isDatabaseName(p.dataBaseName()));

  AppProject noRoot;
  noRoot.setDir(path("no/such/root"));
  // The .code folder is made inside an existing project folder, but the folders above it are not
  // created.
  EXPECT_THROW(noRoot.saveProject(), std::runtime_error);
}

// Writes `text` as .code/`name` of the project.
void writeStored(AppProject& p, const std::string& name, const std::string& text) {
  // Callers save the project first, which creates .code. A failed ASSERT returns from this helper
  // alone, and the calling test runs on.
  ASSERT_EQ(KxFileHelper::strToFile(text, p.getStorageDir() + "/" + name), "");
}

TEST_F(AppProjectTest, ProjectOwnsItsTablesAndTheirFilesRoundTrip) {
  AppProject p = projectAt("shop");
  ASSERT_EQ(p.saveProject(), "");
  // A new project: no coderules.xml yet keeps the table as it is, then saves it.
  EXPECT_EQ(p.loadValidationConfig(), "");
  EXPECT_EQ(p.dataSetValidationRule().recordCount(), 0);
  p.dataSetValidationRule().setRuleValue("method", "max_line_count", 300);
  p.dataSetNodeDef().createRoot();
  // Parent 1 is the root created just before. The returned id has to survive the round trip,
  // because the reopened table is searched by it.
  const int src = p.dataSetNodeDef().addNodeDef("dir", 1, "src");
  p.dataSetIgnore().add("src/a&b.php", "file", "max_line_count");
  ASSERT_EQ(p.saveValidationConfig(), "");
  ASSERT_EQ(p.saveStructure(), "");
  ASSERT_EQ(p.saveIgnore(), "");

  AppProject reopened = projectAt("shop");
  ASSERT_EQ(reopened.load(), "");
  // One rule was set above, yet 114 rows come back: the others are defaults, such as 1000 for
  // "file", with the stored 300 kept among them.
  EXPECT_EQ(reopened.dataSetValidationRule().recordCount(), 114);
  EXPECT_EQ(reopened.dataSetValidationRule().getRuleValue("method", "max_line_count", 0), 300);
  EXPECT_EQ(reopened.dataSetValidationRule().getRuleValue("file", "max_line_count", 0), 1000);
  ASSERT_TRUE(reopened.dataSetNodeDef().gotoId(src));
  EXPECT_EQ(reopened.dataSetNodeDef().getPath(), "/root/src");
  ASSERT_EQ(reopened.dataSetIgnore().recordCount(), 1);
  reopened.dataSetIgnore().first();
  EXPECT_EQ(reopened.dataSetIgnore().fieldByName("file_name").asString(), "src/a&b.php");
}

// The ignore file is valid throughout, so its row count shows how far load() got: 1 after success,
// 0 when the structure or the rules stopped it. That proves it is read after both.
TEST_F(AppProjectTest, LoadRunsTheFilesInOrderAndStopsAtTheFirstMessage) {
  AppProject p = projectAt("shop");
  ASSERT_EQ(p.saveProject(), "");
  writeStored(p, "ignore.xml", "  <list>\r\n    <item file_name=\"a.php\" group_name=\"file\" rule_name=\"x\">\r\n"
                               "    </item>\r\n  </list>\r\n");
  const std::string badRules = "<config><group name=\"file\"><rule name=\"max_line_count\">many</rule></group></config>";
  const std::string badStructure = "<structure><nodes><node id=\"1\" parent_id=\"0\" />"
                                   "<node id=\"x\" parent_id=\"1\" /></nodes></structure>";
  struct Case {
    const char* name;
    std::string structure;
    std::string rules;
    const char* messageNames;  // the file the message names, "" for success
    int ignoreRows;            // rows of the ignore table after the load
  };
  const Case cases[] = {
      {"all good", "", "<config></config>", "", 1},
      {"bad rule value", "", badRules, "coderules.xml", 0},
      {"bad node id", badStructure, "<config></config>", "structure.xml", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeStored(p, "structure.xml", c.structure);
    writeStored(p, "coderules.xml", c.rules);
    // A fresh object for each case, so rows loaded by an earlier one cannot be counted.
    AppProject opened = projectAt("shop");
    const std::string message = opened.load();
    if (*c.messageNames == '\0') {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find(c.messageNames), std::string::npos) << message;
    }
    EXPECT_EQ(opened.dataSetIgnore().recordCount(), c.ignoreRows);
  }
}

// A file cut off anywhere (a crash, a full disk of an older version) never makes a load
// throw: it loads, or the message names the file.
TEST_F(AppProjectTest, FilesCutOffAnywhereLoadOrNameTheFile) {
  AppProject p = projectAt("shop");
  p.vendorDirs = "/vendor\r\n/lib/ext";
  ASSERT_EQ(p.saveProject(), "");
  rules::loadDefaultCodeRules(p.dataSetValidationRule());
  p.dataSetNodeDef().createRoot();
  const int src = p.dataSetNodeDef().addNodeDef("dir", 1, "src");
  const int file = p.dataSetNodeDef().addNodeDef("file", src, "[Name].php");
  p.dataSetNodeDef().addNodeDef("class", file, "[Name]");
  p.dataSetNodeParam().add("Name", true, {"Shop", "Cart"});
  p.dataSetIgnore().add("src/Shop.php", "file", "max_line_count");
  ASSERT_EQ(p.saveValidationConfig(), "");
  ASSERT_EQ(p.saveStructure(), "");
  ASSERT_EQ(p.saveIgnore(), "");

  for (const char* name : {"project.xml", "structure.xml", "coderules.xml", "ignore.xml"}) {
    const std::string stored = ".code/" + std::string(name);
    const std::string whole = readBytes("shop/" + stored);
    // Limits a larger file to a few hundred cuts: 1000 bytes give a step of 5, while below 400
    // bytes the step is 1 and each position is tried. Without max(), a file under 200 bytes would
    // give step 0 and an endless loop.
    const size_t step = std::max<size_t>(1, whole.size() / 200);
    for (size_t cut = 0; cut < whole.size(); cut += step) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
      writeBytes("shop/" + stored, whole.substr(0, cut));
      AppProject opened = projectAt("shop");
      std::string message;
      ASSERT_NO_THROW(message = opened.load());
      // An empty message is allowed, since a cut can leave something that still loads, as the
      // empty structure.xml does in the test above.
      if (!message.empty()) {
        EXPECT_NE(message.find(name), std::string::npos) << message;
      }
    }
    // Puts the whole file back, so the next one is cut while the others are intact and a message
    // can be traced to a single file.
    writeBytes("shop/" + stored, whole);
  }
}

}  // namespace
}  // namespace qm::project
