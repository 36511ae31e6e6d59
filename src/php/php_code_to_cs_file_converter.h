#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "php/code_structure.h"
#include "php/php_code_parser.h"
#include "php/php_code_tokenizer.h"
#include "php/php_token_list_validator.h"

namespace qm::php {

// Which stage an event of the file driver comes from.
enum class PHPCodeToCSFileConverterSet { Tokenize, Parse };

using PHPCodeToCSFileConverterStartEvent =
    std::function<void(int32_t tokenCount, PHPCodeToCSFileConverterSet action)>;
using PHPCodeToCSFileConverterProgressEvent =
    std::function<void(int32_t tokenNumber, PHPCodeToCSFileConverterSet action)>;

// Turns the text of one PHP file into its code structure: tokenizes it, checks the token
// list and parses every PHP block. A faulty file never throws: its fault ends up in
// CSFile::errorMsg (with the position for parser errors). One instance per thread.
class PHPCodeToCSFileConverter {
 public:
  // maxTime: the tokenizer's time limit in milliseconds.
  explicit PHPCodeToCSFileConverter(int32_t maxTime = PHPCodeTokenizer::kDefaultMaxTime);

  void execute(CSFile& csFile, std::string_view code);
  // The part of execute() after tokenizing: checks `tokens` (the whole file's list) and
  // parses its PHP blocks into csFile. False when the check rejected the list. The tokens'
  // index fields are reused by the parser, so the list serves no cursor operations afterwards.
  bool parseTokens(CSFile& csFile, TokenList& tokens);

  // execute() tokenizes into a token list that the calling thread keeps for its next file
  // (any driver on that thread uses it), which spares fresh memory for every file. The list
  // goes with the thread; a long-lived thread that is done with files can give its room
  // back with this.
  static void releaseThreadTokenList();

  PHPCodeToCSFileConverterStartEvent onStart;
  PHPCodeToCSFileConverterProgressEvent onProgress;

 private:
  void wireTokenizerEvents();
  void wireParserEvents();
  // Checks and parses the tokens a walk kept (see the .cpp).
  template <class Walk>
  bool parseWalked(CSFile& csFile, Walk& walk);

  PHPCodeTokenizer tokenizer_;
  PHPCodeParser parser_;
  PHPTokenListValidator validator_;
};

}  // namespace qm::php
