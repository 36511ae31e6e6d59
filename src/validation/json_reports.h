#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "validation/report_writer.h"

namespace qm::validation {

// Reports in JSON: our own listing, SARIF 2.1.0 and GitLab Code Quality.

void writeJsonReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                     std::ostream& out);
// One run of the tool "quillmark" with one reportingDescriptor per rule that has results
// and locations relative to the project root (uriBaseId "%SRCROOT%").
void writeSarifReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                      std::ostream& out);
// Code Quality issues with fingerprints that do not depend on the line.
void writeGitlabReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                       std::ostream& out);

// A relative path as a URI reference: every byte outside the unreserved characters and
// "/" percent-encoded.
std::string uriEncodePath(std::string_view path);
// MD5 of set, rule, file and message; a repeat of the same four in one report adds its
// occurrence number, so each issue keeps a fingerprint of its own.
std::string gitlabFingerprint(const ValidationFinding& finding, int occurrence);

}  // namespace qm::validation
