/*
 * Reads one PHP file, runs the converter on its bytes and prints the resulting CSFile as text or
 * JSON. runParse records the hash and size of the raw bytes first, then passes them to the
 * converter along with the CSFile that the dump reads. A read failure throws before anything is
 * printed; a failure recorded in errorMsg is thrown after the dump.
 */
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/output_format.h"
#include "php/code_structure.h"
#include "php/code_structure_dump.h"
#include "php/php_code_to_cs_file_converter.h"
#include "support/file_helper.h"
#include "support/file_reading.h"

namespace qm::cli {

namespace {

struct ParseOptions {
  std::string file;
  OutputFormat format = OutputFormat::Text;
  int maxTime = php::PHPCodeTokenizer::kDefaultMaxTime;
};

int runParse(const ParseOptions& options) {
  std::string bytes;
  std::string error;
  if (!readFileBytes(options.file, bytes, error)) throw commandError("parse", options.file + ": " + error);
  php::CSFile csFile(options.file);
  csFile.md5 = KxFileHelper::md5String(bytes);
  csFile.size = static_cast<int32_t>(bytes.size());
  php::PHPCodeToCSFileConverter converter(options.maxTime);
  converter.execute(csFile, bytes);
  std::cout << (options.format == OutputFormat::Json ? php::dumpCodeStructureJson(csFile)
                                                    : php::dumpCodeStructure(csFile));
  if (csFile.errorMsg.empty()) return kExitOk;
  std::string where = options.file;
  if (csFile.errorLineNr != 0)
    where += ":" + std::to_string(csFile.errorLineNr) + ":" + std::to_string(csFile.errorCharNr);
  throw CliError(where + ": " + csFile.errorMsg, {}, kExitFindings);
}

}  // namespace

void registerParseCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("parse", "Print the code structure of one PHP file");
  // Shared with the callbacks, which run during parsing, after this function has returned; the
  // bound fields must live that long.
  auto options = std::make_shared<ParseOptions>();
  cmd->add_option("FILE", options->file, "PHP file")->required();
  addFormatOption(*cmd, options->format);
  cmd->add_flag_callback(
      "--json", [options] { options->format = OutputFormat::Json; }, "Same as --format json");
  // PositiveNumber turns away 0 and negative limits before runParse is called.
  cmd->add_option("--max-time", options->maxTime, "Tokenizer time limit in milliseconds")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cmd->footer(
      "Prints every field that is set; JSON gives each object as an object with its kind and fields. A file "
      "that cannot be parsed prints what was read, then FILE:LINE:COLUMN: MESSAGE on stderr, and exits with 1.");
  cmd->callback([&context, options] { context.exitCode = runParse(*options); });
}

}  // namespace qm::cli
