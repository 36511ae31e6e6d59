/*
 * Turns the summary data into one self-contained HTML page, built purely by string concatenation
 * with no database access. The summary builder picks the body from the two flags in its data: a
 * hint to create a snapshot, or the project box followed by the count boxes. The general page
 * builder then wraps that body with the inline style sheet. Text from the snapshot is escaped
 * while the boxes are built, because the wrapping step inserts its content unchanged.
 */
#include "import/summary_html_builder.h"

#include <cstdlib>

#include "support/text.h"

namespace qm::import {

// Works in a single pass over the input, so the "&" of an entity just written is not escaped
// again. Call it once per text: a second call would turn "&lt;" into "&amp;lt;".
std::string escapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Content and font name go in as they are, so the caller escapes beforehand. The sign of the
// height is dropped for the base size: -13 and 13 both give 13px.
std::string HtmlBuilder::execute(const std::string& content, const std::string& fontName, int fontHeight) {
  std::string style = "* {background-color:#fff;font-size:" + std::to_string(std::abs(fontHeight)) +
                      "px;font-family:" + fontName + ";}" + "h1 {margin: 0; padding:0; font-size:" +
                      std::to_string(std::abs(fontHeight - 2)) + "px;}" +
                      "pre,fieldset {border:1px solid #c0c0c0;padding:10px;font-family:monospace;}" +
                      "fieldset { margin-bottom:5px;padding-top:15px }" +
                      ".box { margin:15px;padding:15px;border: 1px solid #E0E0E0; border-radius:15px }";
  return "<html><head><style>" + style + "</style></head><body>" + content + "</body></html>";
}

std::string SummaryHtmlBuilder::execute(const std::string& fontName, int fontHeight) const {
  std::string content;
  if (data_.hasValidSnapshot)
    content = dataBox() + "<br>" + countBoxes();
  else
    content = "No data found, click on button \"Create Snapshot\" to import the project data<br>";
  return HtmlBuilder::execute(content, fontName, fontHeight);
}

std::string SummaryHtmlBuilder::dataBox() const {
  std::string vendors;
  // Blank lines are skipped after trimming, so a trailing line break adds no empty row.
  for (auto line : text::splitLines(data_.vendorDirs)) {
    auto trimmed = text::trim(line);
    if (!trimmed.empty()) vendors += escapeHtml(std::string(trimmed)) + "<br>";
  }
  auto row = [](const std::string& cells) { return "  <tr>" + cells + "  </tr>"; };
  return "<div class=\"box\"><table>" +
         row("    <td style=\"width:150px\">Directory</td><td><b>" + escapeHtml(data_.dir) + "</b></td>") +
         row("    <td>Datebase</td><td><b>" + escapeHtml(data_.databaseName) + "</b></td>") +
         row("    <td>Date</td><td><b>" + escapeHtml(data_.endDateTime) + "</b></td>") +
         row("    <td>Vendor dirs</td><td><b>" + vendors + "</b></td>") +
         row("    <td>Elapsed time</td><td><b>" + std::to_string(data_.elapsedTime) + " sec</b></td>") +
         "</table></div>";
}

std::string SummaryHtmlBuilder::countBoxes() const {
  // Without the database the page still shows the project box, just no counts.
  if (!data_.hasDatabase) return "";
  struct Item {
    const char* label;
    const char* name;
  };
  // A name without a summary row gives an empty cell, while a stored zero shows "0".
  auto value = [this](const char* name) {
    auto it = data_.totals.find(name);
    return it == data_.totals.end() ? std::string() : std::to_string(it->second);
  };
  auto box = [&](std::initializer_list<Item> items) {
    std::string rows;
    for (const auto& item : items)
      rows += std::string("  <tr>") + "    <td width=\"150\">" + item.label + "</td>" + "    <td>" +
              value(item.name) + "</td>" + "  </tr>";
    return "<div class=\"box\"><table>" + rows + "</table></div>";
  };
  auto figureBox = [](std::initializer_list<std::pair<const char*, std::string>> rows) {
    std::string out;
    for (const auto& [label, text] : rows)
      out += std::string("  <tr>") + "    <td width=\"150\">" + label + "</td>" + "    <td>" + text + "</td>" +
             "  </tr>";
    return "<div class=\"box\"><table>" + out + "</table></div>";
  };
  // The second string of each pair must equal a summary row's name exactly; the first is only the
  // label, as with "Variable" and "Var". Adding 512 rounds the size to the nearest kB: 1535 bytes
  // give 1, 1536 give 2.
  return box({{"Dir", "Dir"}, {"File", "File"}, {"NameSpace", "NameSpace"}}) +
         box({{"Class", "Class"}, {"Function", "Function"}, {"Enum", "Enum"}, {"Interface", "Interface"},
              {"Trait", "Trait"}}) +
         box({{"Argument", "Argument"}, {"Const", "Const"}, {"Method", "Method"}, {"Property", "Property"},
              {"String", "String"}, {"Variable", "Var"}}) +
         figureBox({{"Line", std::to_string(data_.lineCount)},
                    {"Token", std::to_string(data_.tokenCount)},
                    {"Dependency", std::to_string(data_.dependencyCount)},
                    {"Size", std::to_string((data_.sizeBytes + 512) / 1024) + " kB"}});
}

}  // namespace qm::import
