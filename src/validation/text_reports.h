#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "validation/report_writer.h"

namespace qm::validation {

// Reports in line-based text: the grouped text for people, the CSV export and GitHub's
// workflow commands.

// Results grouped by file, each with line:column, set and rule labels and message; the last
// line counts results, files and ignored results.
void writeTextReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                     std::ostream& out);
// The result export: "Group;Rule;Info;Node path;Line;Char" plus the file status and the
// ignore mark, rows preceded by CR LF, fields with ";", a quote or a line break quoted.
void writeCsvReport(const std::vector<ValidationFinding>& findings, std::ostream& out);
// One "::error file=...,line=...,col=...,title=...::message" line per result.
void writeGithubReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                       std::ostream& out);

// Escaping of GitHub workflow commands: the message escapes "%", CR and LF; a property
// value also ":" and ",".
std::string githubData(std::string_view value);
std::string githubProperty(std::string_view value);

}  // namespace qm::validation
