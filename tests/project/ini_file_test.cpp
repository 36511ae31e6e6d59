/*
 * Checks lookups in hand-written INI text and the exact bytes that updateFile() puts on disk after
 * edits, including the message it returns when the folder does not exist.
 */
#include "project/ini_file.h"

#include "project_test_dir.h"

namespace qm::project {
namespace {

using IniFileTest = ProjectTestDir;

TEST_F(IniFileTest, ReadsKeysCaseInsensitivelyWithDefaults) {
  writeBytes("a.ini", "; comment\n[Database]\n Host = db.local \nport=3307\nbad=12x\nquoted=\" x \"\n[other]\nhost=no\n");
  IniFile ini(path("a.ini"));
  EXPECT_TRUE(ini.fileExisted());
  EXPECT_EQ(ini.readString("database", "HOST", "d"), "db.local");
  EXPECT_EQ(ini.readString("database", "quoted", "d"), " x ");
  EXPECT_EQ(ini.readString("database", "missing", "d"), "d");
  EXPECT_EQ(ini.readString("nosection", "host", "d"), "d");
  EXPECT_EQ(ini.readInteger("database", "port", 1), 3307);
  // The whole value has to be a number, so "12x" gives the default 1 and not 12.
  EXPECT_EQ(ini.readInteger("database", "bad", 1), 1);
  EXPECT_EQ(ini.readInteger("database", "host", 1), 1);
  EXPECT_EQ(ini.readInteger("database", "missing", 7), 7);
  EXPECT_TRUE(ini.valueExists("DATABASE", "port"));
  EXPECT_FALSE(ini.valueExists("other", "port"));
}

TEST_F(IniFileTest, WritingReplacesOrAddsLinesAndKeepsTheRest) {
  writeBytes("a.ini", "; keep me\r\n[database]\r\nhost=old\r\n\r\n[project]\r\ndir=/x\r\n");
  IniFile ini(path("a.ini"));
  // The section is found regardless of case and its header keeps its spelling. The new port goes
  // right after the host, before the blank line.
  ini.writeString("Database", "host", "new");
  ini.writeInteger("database", "port", 3306);
  ini.writeString("extra", "k", " padded ");
  ASSERT_EQ(ini.updateFile(), "");
  EXPECT_EQ(readBytes("a.ini"),
            "; keep me\r\n[database]\r\nhost=new\r\nport=3306\r\n\r\n[project]\r\ndir=/x\r\n[extra]\r\nk=\" padded \"\r\n");
  IniFile again(path("a.ini"));
  EXPECT_EQ(again.readString("extra", "k", ""), " padded ");
}

TEST_F(IniFileTest, NewFilesAndBadValues) {
  IniFile ini(path("new.ini"));
  EXPECT_FALSE(ini.fileExisted());
  ini.writeString("s", "k", "v");
  // A line break would let the value open a second [database] section. The refused key leaves no
  // trace in the saved file.
  EXPECT_THROW(ini.writeString("s", "evil", "x\n[database]\nhost=h"), std::invalid_argument);
  ASSERT_EQ(ini.updateFile(), "");
  EXPECT_EQ(readBytes("new.ini"), "[s]\r\nk=v\r\n");
  EXPECT_EQ(IniFile(path("nodir/x.ini")).updateFile(), "Error saving file: directory not found.");
}

TEST_F(IniFileTest, OlderWindows1252FilesAreRead) {
  // The byte E9 followed by a line break is not valid UTF-8, so it is read as Windows-1252 and
  // comes back as the two bytes C3 A9.
  writeBytes("a.ini", "[project]\ndir=/home/caf\xE9\n");
  EXPECT_EQ(IniFile(path("a.ini")).readString("project", "dir", ""), "/home/caf\xC3\xA9");
}

}  // namespace
}  // namespace qm::project
