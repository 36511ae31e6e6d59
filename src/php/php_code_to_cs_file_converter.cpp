#include "php/php_code_to_cs_file_converter.h"

#include <chrono>
#include <exception>

#include "php/php_code_parser_util.h"
#include "support/text.h"

namespace qm::php {

PHPCodeToCSFileConverter::PHPCodeToCSFileConverter(int32_t maxTime) {
  tokenizer_.setMaxTime(maxTime);
  tokenizer_.onStart = [this](int32_t tokenCount) {
    if (onStart) onStart(tokenCount, PHPCodeToCSFileConverterSet::Tokenize);
  };
  tokenizer_.onProgress = [this](int32_t tokenNumber) {
    if (onProgress) onProgress(tokenNumber, PHPCodeToCSFileConverterSet::Tokenize);
  };
  parser_.onStart = [this](int32_t tokenCount) {
    if (onStart) onStart(tokenCount, PHPCodeToCSFileConverterSet::Parse);
  };
}

void PHPCodeToCSFileConverter::execute(CSFile& csFile, std::string_view code) {
  const auto started = std::chrono::steady_clock::now();
  if (!text::trim(code).starts_with("<?")) {
    csFile.errorMsg = "No PHP opening tag was found on the first line.";
    return;
  }
  TokenList tokens;
  try {
    csFile.lineCount = tokenizer_.execute(code, tokens);
  } catch (const std::exception& e) {
    csFile.errorMsg = e.what();
    return;
  }
  std::string message = validator_.execute(tokens);
  if (!message.empty()) {
    csFile.errorMsg = std::move(message);
    return;
  }
  // The walk visits what the cursor would (whitespace skipped, the first token kept). Each
  // block is parsed on its tokens in place, so they are not copied; the file's list is only
  // freed afterwards.
  const int32_t count = tokens.count();
  for (int32_t i = 0; i < count && csFile.errorMsg.empty(); ++i) {
    Token* token = tokens.getByIndex(i);
    if (!token->isOpenTag()) continue;
    CSSpace& space = csFile.spaceList.emplace_back(std::string(), token->lineNr, token->charNr);
    std::vector<Token*> block;
    for (; i < count; ++i) {
      token = tokens.getByIndex(i);
      if (isBlankToken(token)) continue;
      block.push_back(token);
      if (token->type == TokenType::CloseTag) break;
    }
    try {
      parser_.executeTokens(std::move(block), space);
    } catch (const PHPCodeParserError& e) {
      csFile.errorMsg = e.what();
      csFile.errorLineNr = e.lineNr();
      csFile.errorCharNr = e.charNr();
    }
  }
  const auto elapsed = std::chrono::steady_clock::now() - started;
  csFile.elapsedMilliseconds = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace qm::php
