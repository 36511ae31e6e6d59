#include "php/php_code_to_cs_file_converter.h"

#include <chrono>
#include <exception>
#include <span>
#include <vector>

#include "php/php_code_parser_util.h"
#include "support/text.h"

namespace qm::php {

PHPCodeToCSFileConverter::PHPCodeToCSFileConverter(int32_t maxTime) {
  tokenizer_.setMaxTime(maxTime);
}

void PHPCodeToCSFileConverter::wireTokenizerEvents() {
  // Wired per run and only when listened to: the tokenizer does per-token progress work
  // whenever it has a listener.
  tokenizer_.onStart = nullptr;
  tokenizer_.onProgress = nullptr;
  if (onStart) {
    tokenizer_.onStart = [this](int32_t tokenCount) {
      onStart(tokenCount, PHPCodeToCSFileConverterSet::Tokenize);
    };
  }
  if (onProgress) {
    tokenizer_.onProgress = [this](int32_t tokenNumber) {
      onProgress(tokenNumber, PHPCodeToCSFileConverterSet::Tokenize);
    };
  }
}

void PHPCodeToCSFileConverter::execute(CSFile& csFile, std::string_view code) {
  const auto started = std::chrono::steady_clock::now();
  if (!text::trim(code).starts_with("<?")) {
    csFile.errorMsg = "No PHP opening tag was found on the first line.";
    return;
  }
  wireTokenizerEvents();
  TokenList tokens;
  try {
    csFile.lineCount = tokenizer_.execute(code, tokens);
  } catch (const std::exception& e) {
    csFile.errorMsg = e.what();
    return;
  }
  if (!parseTokens(csFile, tokens)) return;
  const auto elapsed = std::chrono::steady_clock::now() - started;
  csFile.elapsedMilliseconds = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

bool PHPCodeToCSFileConverter::parseTokens(CSFile& csFile, TokenList& tokens) {
  parser_.onStart = nullptr;
  if (onStart) {
    parser_.onStart = [this](int32_t tokenCount) {
      onStart(tokenCount, PHPCodeToCSFileConverterSet::Parse);
    };
  }
  // One pass over the whole list keeps what the cursor would visit (whitespace skipped, the
  // first token kept); the check and every block's parse work on that in place.
  std::vector<Token*> visited;
  visited.reserve(static_cast<size_t>(tokens.count()));
  for (int32_t i = 0; i < tokens.count(); ++i) {
    Token* token = tokens.getByIndex(i);
    if (i == 0 || !isBlankToken(token)) visited.push_back(token);
  }
  std::string message = validator_.execute(visited);
  if (!message.empty()) {
    csFile.errorMsg = std::move(message);
    return false;
  }
  const size_t count = visited.size();
  for (size_t i = 0; i < count && csFile.errorMsg.empty(); ++i) {
    const Token* open = visited[i];
    if (!open->isOpenTag()) continue;
    CSSpace& space = csFile.spaceList.emplace_back(std::string(), open->lineNr, open->charNr);
    const size_t begin = i;
    while (i + 1 < count && visited[i]->type != TokenType::CloseTag) ++i;
    try {
      parser_.executeTokens(std::span<Token* const>(visited).subspan(begin, i + 1 - begin), space);
    } catch (const PHPCodeParserError& e) {
      csFile.errorMsg = e.what();
      csFile.errorLineNr = e.lineNr();
      csFile.errorCharNr = e.charNr();
    }
  }
  return true;
}

}  // namespace qm::php
