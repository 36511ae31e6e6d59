#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "php/code_structure.h"
#include "php/token_list.h"

namespace qm::php {

// A fault met while parsing a block: the message and the token at which parsing stopped.
// The token belongs to the parsed list; its position is copied so that it outlives the list.
class PHPCodeParserError : public std::runtime_error {
 public:
  PHPCodeParserError(const std::string& msg, const Token* token)
      : std::runtime_error(msg),
        token_(token),
        lineNr_(token ? token->lineNr : 0),
        charNr_(token ? token->charNr : 0) {}

  const Token* token() const { return token_; }
  int32_t lineNr() const { return lineNr_; }
  int32_t charNr() const { return charNr_; }

 private:
  const Token* token_;
  int32_t lineNr_;
  int32_t charNr_;
};

struct TokenFacts;

using PHPCodeParserStartEvent = std::function<void(int32_t tokenCount)>;
using PHPCodeParserProgressEvent = std::function<void(int32_t tokenNumber)>;

// Reads the tokens of one PHP block (no whitespace tokens) into a CSSpace: imports,
// constants, functions with their bodies, classes, interfaces, traits, enums and comments.
// A hand-written forward scanner that records what it recognises and accepts much that PHP
// would reject. It keeps no state between calls (only working storage that each thread reuses
// for its next block), so one instance may serve one thread at a time and separate instances
// run in parallel.
class PHPCodeParser {
 public:
  // Closures nested deeper than this end the parse with kTooDeepMessage.
  static constexpr int kMaxFunctionNesting = 200;
  static constexpr const char* kTooDeepMessage = "Functions nested too deeply";

  // Parses `list`, the tokens of one block without whitespace, into `space`. Throws
  // PHPCodeParserError on a fault; what was recorded before the fault stays in `space`.
  void execute(TokenList& list, CSSpace& space) const;

  PHPCodeParserStartEvent onStart;        // called with the block's token count
  PHPCodeParserProgressEvent onProgress;  // never called: kept for the driver's wiring

 private:
  friend class PHPCodeToCSFileConverter;
  // The same on a block's tokens taken from a whole file's list (whitespace left out); their
  // index fields are renumbered to the block positions, so that list serves nothing else.
  void executeTokens(std::span<Token* const> tokens, CSSpace& space) const;
  // The same with the block's facts already gathered (BlockFactsBuilder).
  void executeTokens(std::span<Token* const> tokens, std::vector<TokenFacts> facts,
                     CSSpace& space) const;
};

}  // namespace qm::php
