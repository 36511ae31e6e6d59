#pragma once

#include <map>
#include <string>
#include <vector>

namespace qm::import {

// Wraps body content into a page with the summary's style sheet.
class HtmlBuilder {
 public:
  static std::string execute(const std::string& content, const std::string& fontName, int fontHeight);
};

// What the summary page shows; filled from the snapshot by the caller.
struct SummaryPageData {
  bool hasValidSnapshot = false;
  bool hasDatabase = false;
  std::string dir;
  std::string databaseName;
  std::string endDateTime;
  std::string vendorDirs;  // as stored: lines separated by CR LF
  int elapsedTime = 0;
  std::map<std::string, long long> totals;  // summary `name` -> `t_value`
  // The figures of the last box, computed from the snapshot.
  long long lineCount = 0;
  long long tokenCount = 0;
  long long dependencyCount = 0;
  long long sizeBytes = 0;
};

// The summary page of a snapshot. Every value shown is HTML-escaped, so a directory or
// vendor entry holding "<" or "&" cannot break the page.
class SummaryHtmlBuilder {
 public:
  explicit SummaryHtmlBuilder(SummaryPageData data) : data_(std::move(data)) {}
  std::string execute(const std::string& fontName, int fontHeight) const;

 private:
  std::string dataBox() const;
  std::string countBoxes() const;
  SummaryPageData data_;
};

// "&", "<", ">" and the double quote as entities.
std::string escapeHtml(const std::string& text);

}  // namespace qm::import
