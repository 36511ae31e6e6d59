/*
 * Registers --format on a command; the IsMember check runs before the callback, so its fallback to
 * Text is reached by "text" alone.
 */
#include "cli/output_format.h"

namespace qm::cli {

CLI::Option* addFormatOption(CLI::App& command, OutputFormat& format) {
  return command
      .add_option_function<std::string>(
          "--format", [&format](const std::string& name) { format = name == "json" ? OutputFormat::Json : OutputFormat::Text; },
          "Output format: text (the default) or json")
      ->check(CLI::IsMember({"text", "json"}))
      ->type_name("FORMAT");
}

}  // namespace qm::cli
