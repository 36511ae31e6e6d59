/*
 * Tokenizes one PHP file and prints the tokens as text or JSON. The callback passes the parsed
 * options to runTokens, which reads the whole file, runs the tokenizer under a time limit and
 * converts the result to UTF-8 only when it prints. Nothing is printed until the tokenizer has
 * finished, so a run that hits the limit leaves stdout empty.
 */
#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/output_format.h"
#include "php/php_code_tokenizer.h"
#include "php/token_list.h"
#include "support/file_reading.h"
#include "support/text.h"

namespace qm::cli {

namespace {

struct TokensOptions {
  std::string file;
  int maxTime = php::PHPCodeTokenizer::kDefaultMaxTime;
  OutputFormat format = OutputFormat::Text;
};

nlohmann::ordered_json tokensJson(const php::TokenList& list) {
  nlohmann::ordered_json tokens = nlohmann::ordered_json::array();
  for (int32_t i = 0; i < list.count(); ++i) {
    const php::Token* t = list.getByIndex(i);
    // The content has to be converted here, token by token: dump throws on strings that are not
    // valid UTF-8, which a Windows-1252 byte above 127 usually is not.
    tokens.push_back({{"line", t->lineNr},
                      {"column", t->charNr},
                      {"type", std::string(t->typeName())},
                      {"content", text::cp1252ToUtf8(t->content.view())}});
  }
  return tokens;
}

int runTokens(const TokensOptions& options) {
  std::string bytes;
  std::string error;
  if (!readFileBytes(options.file, bytes, error)) throw commandError("tokens", options.file + ": " + error);
  php::PHPCodeTokenizer tokenizer;
  // The limit must be set before execute, which is the call it ends.
  tokenizer.setMaxTime(options.maxTime);
  php::TokenList list;
  try {
    tokenizer.execute(bytes, list);
  } catch (const php::MaxTimeExceededError& e) {
    // A timeout is reported with the exit code for findings, not as a command error, so scripts
    // can tell it from an unreadable file.
    throw CliError(options.file + ": " + e.what(), {}, kExitFindings);
  }
  // Sources are Windows-1252; the terminal gets UTF-8.
  if (options.format == OutputFormat::Json)
    std::cout << tokensJson(list).dump(2) << "\n";
  else
    std::cout << text::cp1252ToUtf8(list.getAsString());
  return kExitOk;
}

}  // namespace

void registerTokensCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("tokens", "Print the token list of one PHP file");
  auto options = std::make_shared<TokensOptions>();
  cmd->add_option("FILE", options->file, "PHP file")->required();
  // PositiveNumber rejects 0 and negative values during parsing, so runTokens does not check the
  // limit again.
  cmd->add_option("--max-time", options->maxTime, "Tokenizer time limit in milliseconds")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  addFormatOption(*cmd, options->format);
  cmd->footer(
      "One line per token: line, column and type, each padded to 8 characters, then the "
      "content. JSON: an array of the tokens, each with line, column, type and content. A file that "
      "takes longer than the time limit prints FILE: Max time exceeded on stderr and exits with 1.");
  cmd->callback([&context, options] { context.exitCode = runTokens(*options); });
}

}  // namespace qm::cli
