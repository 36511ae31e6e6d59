#include "cli/output_format.h"

#include <map>

namespace qm::cli {

CLI::Option* addFormatOption(CLI::App& command, OutputFormat& format) {
  static const std::map<std::string, OutputFormat> names{{"text", OutputFormat::Text}, {"json", OutputFormat::Json}};
  return command.add_option("--format", format, "Output format: text or json (default: text)")
      ->transform(CLI::CheckedTransformer(names, CLI::ignore_case))
      ->type_name("FORMAT");
}

}  // namespace qm::cli
