/*
 * Builds the summary page from hand-filled SummaryPageData and checks its HTML. Without a valid
 * snapshot the page holds just the no-data sentence; with one it shows the data box, and with
 * hasDatabase set the count boxes as well. The first test compares the whole page, while the
 * others look for fragments, so markup outside those can change.
 */
#include <gtest/gtest.h>

#include <string>

#include "import/summary_html_builder.h"

using namespace qm::import;

TEST(SummaryHtmlBuilderTest, WithoutAValidSnapshotShowsOnlyTheNoDataSentence) {
  SummaryPageData data;
  data.hasDatabase = true;
  data.dir = "/srv/shop";
  // A negative font height is taken by its size: -12 gives 12px for the text and 14px for h1.
  std::string page = SummaryHtmlBuilder(data).execute("Arial", -12);
  EXPECT_EQ(page,
            "<html><head><style>* {background-color:#fff;font-size:12px;font-family:Arial;}"
            "h1 {margin: 0; padding:0; font-size:14px;}"
            "pre,fieldset {border:1px solid #c0c0c0;padding:10px;font-family:monospace;}"
            "fieldset { margin-bottom:5px;padding-top:15px }"
            ".box { margin:15px;padding:15px;border: 1px solid #E0E0E0; border-radius:15px }</style></head>"
            "<body>No data found, click on button \"Create Snapshot\" to import the project data<br></body></html>");
}

TEST(SummaryHtmlBuilderTest, DataBoxEscapesValuesAndListsTrimmedVendorLines) {
  SummaryPageData data;
  data.hasValidSnapshot = true;
  // The expected fragment runs from the opening to the closing body tag, so with this flag off no
  // count table can slip in unnoticed.
  data.hasDatabase = false;
  data.dir = "/srv/a&b<c>\"d\"";
  data.databaseName = "tsn-0123456789-shop";
  data.endDateTime = "2026-12-31 08:00:00";
  // The text is split at line breaks, trimmed, and blank lines are dropped, so these four pieces
  // become two entries.
  data.vendorDirs = "/vendor\r\n\r\n  /lib/ext  \r\n";
  data.elapsedTime = 3;
  std::string page = SummaryHtmlBuilder(data).execute("Arial", 12);
  EXPECT_NE(page.find("<body><div class=\"box\"><table>"
                      "  <tr>    <td style=\"width:150px\">Directory</td><td><b>/srv/a&amp;b&lt;c&gt;&quot;d&quot;"
                      "</b></td>  </tr>"
                      "  <tr>    <td>Datebase</td><td><b>tsn-0123456789-shop</b></td>  </tr>"
                      "  <tr>    <td>Date</td><td><b>2026-12-31 08:00:00</b></td>  </tr>"
                      "  <tr>    <td>Vendor dirs</td><td><b>/vendor<br>/lib/ext<br></b></td>  </tr>"
                      "  <tr>    <td>Elapsed time</td><td><b>3 sec</b></td>  </tr>"
                      "</table></div><br></body>"),
            std::string::npos)
      << page;
}

TEST(SummaryHtmlBuilderTest, CountBoxesShowTheTotalsAndTheComputedFigures) {
  SummaryPageData data;
  data.hasValidSnapshot = true;
  data.hasDatabase = true;
  // A key can differ from the label it fills: Var supplies the Variable row. A label without a
  // total, such as NameSpace, keeps its row with an empty cell.
  data.totals = {{"Dir", 4}, {"File", 12}, {"Class", 7}, {"Var", 31}};
  data.lineCount = 420;
  data.tokenCount = 5000;
  data.dependencyCount = 9;
  // This makes 10840 bytes, about 10.6 times 1024, shown as 11 kB.
  data.sizeBytes = 10 * 1024 + 600;
  std::string page = SummaryHtmlBuilder(data).execute("Arial", 12);
  for (const char* row : {"<td width=\"150\">Dir</td>    <td>4</td>", "<td width=\"150\">File</td>    <td>12</td>",
                          "<td width=\"150\">NameSpace</td>    <td></td>",
                          "<td width=\"150\">Class</td>    <td>7</td>",
                          "<td width=\"150\">Variable</td>    <td>31</td>",
                          "<td width=\"150\">Line</td>    <td>420</td>",
                          "<td width=\"150\">Token</td>    <td>5000</td>",
                          "<td width=\"150\">Dependency</td>    <td>9</td>",
                          "<td width=\"150\">Size</td>    <td>11 kB</td>"})
    EXPECT_NE(page.find(row), std::string::npos) << row;
  // The single quote stays as it is, so escaped text suits double-quoted attributes but not
  // single-quoted ones.
  EXPECT_EQ(escapeHtml("a&<>\"'"), "a&amp;&lt;&gt;&quot;'");
}
