#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "php/code_structure.h"
#include "php/code_structure_dump.h"
#include "php/php_code_to_cs_file_converter.h"
#include "support/file_helper.h"
#include "support/file_reading.h"

namespace qm::cli {

namespace {

struct ParseOptions {
  std::string file;
  bool json = false;
  int maxTime = php::PHPCodeTokenizer::kDefaultMaxTime;
};

int runParse(const ParseOptions& options) {
  std::string bytes;
  std::string error;
  if (!readFileBytes(options.file, bytes, error)) {
    std::cerr << "quillmark parse: " << options.file << ": " << error << "\n";
    return kExitUsage;
  }
  php::CSFile csFile(options.file);
  csFile.md5 = KxFileHelper::md5String(bytes);
  csFile.size = static_cast<int32_t>(bytes.size());
  php::PHPCodeToCSFileConverter converter(options.maxTime);
  converter.execute(csFile, bytes);
  std::cout << (options.json ? php::dumpCodeStructureJson(csFile) : php::dumpCodeStructure(csFile));
  if (csFile.errorMsg.empty()) return kExitOk;
  std::cerr << options.file;
  if (csFile.errorLineNr != 0) std::cerr << ":" << csFile.errorLineNr << ":" << csFile.errorCharNr;
  std::cerr << ": " << csFile.errorMsg << "\n";
  return kExitFindings;
}

}  // namespace

void registerParseCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("parse", "Print the code structure of one PHP file");
  auto options = std::make_shared<ParseOptions>();
  cmd->add_option("FILE", options->file, "PHP file")->required();
  cmd->add_flag("--json", options->json, "Print the code structure as JSON");
  cmd->add_option("--max-time", options->maxTime, "Tokenizer time limit in milliseconds")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cmd->footer(
      "Prints every field that is set. A file that cannot be parsed prints what was read, "
      "then FILE:LINE:COLUMN: MESSAGE on stderr, and exits with 1.");
  cmd->callback([&context, options] { context.exitCode = runParse(*options); });
}

}  // namespace qm::cli
