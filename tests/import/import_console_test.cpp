/*
 * Drives ImportConsole through the callbacks it attaches to an ImportEvents object and compares
 * the exact text written to a string stream. The two flags tell it whether the output is a
 * terminal and whether to stay quiet. The bar of the running phase is drawn on a terminal only,
 * while messages are printed either way unless quiet is set.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "import/import_console.h"

using namespace qm::import;

TEST(ImportConsoleTest, DrawsBarsOnATerminalAndPrintsOnlyLinesElsewhere) {
  for (bool terminal : {true, false}) {
    std::ostringstream err;
    ImportConsole console(err, terminal, false);
    ImportEvents events;
    console.attach(events);
    events.onStart(ImportPhase::ParseFiles, 6);
    // On a terminal a message erases the bar's line, is printed without its leading blank, and
    // then the bar is drawn again below it.
    events.onMessage(" Number of files with import errors: 1");
    events.onStart(ImportPhase::NodeTree, 10);
    events.onFoundPath(" File count: 6");
    console.finish();
    if (terminal)
      EXPECT_EQ(err.str(),
                "\r\x1b[KRead and parse PHP files [..............................] 0/6"
                "\r\x1b[KNumber of files with import errors: 1\n"
                "\r\x1b[KRead and parse PHP files [..............................] 0/6"
                "\r\x1b[K"
                "\r\x1b[KBuilding node tree [..............................] 0/10"
                "\r\x1b[KFile count: 6\n"
                "\r\x1b[KBuilding node tree [..............................] 0/10"
                "\r\x1b[K");
    else
      EXPECT_EQ(err.str(), "Number of files with import errors: 1\nFile count: 6\n");
  }
}

TEST(ImportConsoleTest, QuietPrintsNothingAndStatsNameEveryFigure) {
  std::ostringstream err;
  ImportConsole console(err, true, true);
  ImportEvents events;
  console.attach(events);
  events.onStart(ImportPhase::ParseFiles, 6);
  events.onMessage(" Number of files with import errors: 1");
  console.finish();
  EXPECT_EQ(err.str(), "");

  ImportStats stats;
  stats.fileCount = 200;
  // 2 MiB in 0.5 s make 4.00 MB/s, and 200 files make 400.0 files/s. The 230 rows are divided by
  // the total time of 1 s instead.
  stats.bytesRead = 2 * 1024 * 1024;
  stats.timeInMsImportFiles = 500;
  stats.totalTimeInMs = 1000;
  stats.rowsWritten = {{"class", 30}, {"file", 200}, {"method", 0}};
  std::string text = ImportConsole::statsText(stats);
  for (const char* part : {"Reading and parsing files: 0.500 s (400.0 files/s, 4.00 MB/s)\n",
                           "Total: 1.000 s (230 rows/s)\n", "Rows written: 230\n  class: 30\n  file: 200\n",
                           "Peak memory: "})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // A table with no rows written is left out of the list.
  EXPECT_EQ(text.find("method"), std::string::npos);
}
