#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "validation/report_writer.h"

namespace qm::validation {

// Reports in XML: Checkstyle (in the shape PHP_CodeSniffer writes) and JUnit.

void writeCheckstyleReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                           std::ostream& out);
// One test case per file; a file with results fails with one line per result.
void writeJunitReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                      std::ostream& out);

// Text escaped for XML content and attribute values ("&", "<", ">", quotes; tab, CR and LF
// as character references so attribute values keep them). Other control characters, which
// XML 1.0 cannot carry, become "?".
std::string xmlEscape(std::string_view value);

}  // namespace qm::validation
