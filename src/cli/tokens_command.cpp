#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "php/php_code_tokenizer.h"
#include "php/token_list.h"
#include "support/file_reading.h"
#include "support/text.h"

namespace qm::cli {

namespace {

struct TokensOptions {
  std::string file;
  int maxTime = php::PHPCodeTokenizer::kDefaultMaxTime;
};

int runTokens(const TokensOptions& options) {
  std::string bytes;
  std::string error;
  if (!readFileBytes(options.file, bytes, error)) {
    std::cerr << "quillmark tokens: " << options.file << ": " << error << "\n";
    return kExitUsage;
  }
  php::PHPCodeTokenizer tokenizer;
  tokenizer.setMaxTime(options.maxTime);
  php::TokenList list;
  try {
    tokenizer.execute(bytes, list);
  } catch (const php::MaxTimeExceededError& e) {
    std::cerr << options.file << ": " << e.what() << "\n";
    return kExitFindings;
  }
  // Sources are Windows-1252; the terminal gets UTF-8.
  std::cout << text::cp1252ToUtf8(list.getAsString());
  return kExitOk;
}

}  // namespace

void registerTokensCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("tokens", "Print the token list of one PHP file");
  auto options = std::make_shared<TokensOptions>();
  cmd->add_option("FILE", options->file, "PHP file")->required();
  cmd->add_option("--max-time", options->maxTime, "Tokenizer time limit in milliseconds")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cmd->footer(
      "One line per token: line, column and type, each padded to 8 characters, then the "
      "content. A file that takes longer than the time limit prints FILE: Max time exceeded on "
      "stderr and exits with 1.");
  cmd->callback([&context, options] { context.exitCode = runTokens(*options); });
}

}  // namespace qm::cli
