#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string_view>

#include "php/token_list.h"

namespace qm::php {

// Takes a list's tokens while the tokenizer makes them, so that a consumer walks them while
// they are still in the cache: every token that is not a blank "char" (the list's first token
// whatever it is), in list order, each once, in pieces. The tokens stay where they are.
class TokenSink {
 public:
  // Room for n more tokens, which the tokenizer writes from the place returned on.
  virtual Token** room(size_t n) = 0;
  // Hands over the first k tokens written to the last room().
  virtual void take(size_t k) = 0;

 protected:
  ~TokenSink() = default;
};

using PHPCodeTokenizerStartEvent = std::function<void(int32_t tokenCount)>;
using PHPCodeTokenizerProgressEvent = std::function<void(int32_t tokenNumber)>;

// Thrown when tokenizing one text takes longer than the tokenizer's time limit; the message
// is "Max time exceeded".
class MaxTimeExceededError : public std::runtime_error {
 public:
  MaxTimeExceededError() : std::runtime_error("Max time exceeded") {}
};

// Turns the text of one PHP file (Windows-1252 bytes, one byte per character) into tokens.
// The results are those of splitting the text into one "char" token per character and then
// running five merging passes (words and heredoc starts; heredocs, comments and strings;
// operators, tags, variables, numbers and comment runs; keywords; negative numbers). The
// passes run together in one walk over the text, so the work is linear in its size. One
// instance serves one thread at a time.
class PHPCodeTokenizer {
 public:
  static constexpr int32_t kDefaultMaxTime = 500;

  PHPCodeTokenizer() = default;

  // Appends the tokens of `code` to `tokenList` (expected empty) and returns the number of
  // lines of `code`. Throws MaxTimeExceededError when the thread's CPU time spent in this
  // call passes maxTime() milliseconds; the list is then unusable.
  int32_t execute(std::string_view code, TokenList& tokenList);
  // execute() that also hands the tokens to `sink` (none for nullptr) as they come out.
  // With onlyTaken, the list may leave out the tokens the sink is not given (blank "char"
  // tokens), for a caller that reads the tokens through the sink only; their places are not
  // filled, so the list's indices then count the tokens it holds.
  int32_t execute(std::string_view code, TokenList& tokenList, TokenSink* sink,
                  bool onlyTaken = false);

  int32_t maxTime() const { return maxTime_; }
  void setMaxTime(int32_t milliseconds) { maxTime_ = milliseconds; }

  // The PHP keywords, lower case, in catalogue order.
  static std::span<const std::string_view> keyWords();
  static bool isKeyWord(std::string_view lowerWord);

  // Called once after the text is split, with the maximum of the progress scale (100).
  PHPCodeTokenizerStartEvent onStart;
  // Called with 0, then with a rising percentage as the walk gets through the text, and with
  // 100 at the end.
  PHPCodeTokenizerProgressEvent onProgress;

 private:
  friend class TokenizerRun;
  void checkTime() const;
  // Passes a percentage on when it is above the last one passed on.
  void reportProgress(int32_t percent);

  int32_t prevPct_ = 0;
  int64_t startCpuNs_ = 0;
  int32_t maxTime_ = kDefaultMaxTime;
};

}  // namespace qm::php
