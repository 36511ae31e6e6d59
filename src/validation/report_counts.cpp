/*
 * Works out the summary figures of a report and words them, along with the note on files that are
 * out of sync.
 */
#include "validation/report_counts.h"

namespace qm::validation {

namespace {

std::string counted(int n, const char* singular, const char* plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

}  // namespace

ReportCounts countFindings(const std::vector<ValidationFinding>& findings, const ReportContext& context) {
  ReportCounts counts;
  counts.results = static_cast<int>(findings.size());
  // Starts with the ignored results left out of the list; those still in it are added in the loop.
  counts.ignored = context.hiddenIgnoredCount;
  const std::string* lastFile = nullptr;
  for (const auto& f : findings) {
    // Findings come sorted by file, so a new name starts a new file.
    if (!lastFile || *lastFile != f.fileName) ++counts.files;
    // Points into the vector instead of copying the name. Only neighbours are compared: a, a, b
    // counts two files, but a, b, a would count three.
    lastFile = &f.fileName;
    if (f.isIgnored) ++counts.ignored;
  }
  return counts;
}

std::string summaryLine(const ReportCounts& counts) {
  return counted(counts.results, "result", "results") + " in " + counted(counts.files, "file", "files") + ", " +
         std::to_string(counts.ignored) + " ignored";
}

std::string fileStatusSuffix(const ValidationFinding& finding) {
  if (!finding.isFileOutOfSync()) return {};
  return " (file " + finding.fileStatus + ")";
}

}  // namespace qm::validation
