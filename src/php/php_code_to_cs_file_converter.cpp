#include "php/php_code_to_cs_file_converter.h"

#include <chrono>
#include <exception>
#include <span>
#include <vector>

#include "php/php_code_parser_run.h"
#include "php/php_code_parser_util.h"
#include "support/text.h"

namespace qm::php {

namespace {

// The token list of the file in work, kept per thread from one file to the next: a fresh
// list for each file would ask the system for fresh pages, and filling those costs more
// than tokenizing into them. A list whose room grew past kKeptListRoom tokens (a file of
// about 14 MB) is given back, so a thread does not hold on to the room of a huge file. A
// driver run from inside another's event on the same thread gets a list of its own.
constexpr size_t kKeptListRoom = size_t{1} << 23;

struct KeptList {
  TokenList list;
  bool inUse = false;
};

KeptList& keptList() {
  thread_local KeptList kept;
  return kept;
}

class TokenListLease {
 public:
  TokenListLease() : kept_(keptList().inUse ? nullptr : &keptList()) {
    if (kept_) kept_->inUse = true;
  }
  ~TokenListLease() {
    if (!kept_) return;
    kept_->list.clear();
    if (kept_->list.room() > kKeptListRoom) kept_->list = TokenList();
    kept_->inUse = false;
  }
  TokenListLease(const TokenListLease&) = delete;
  TokenListLease& operator=(const TokenListLease&) = delete;
  TokenList& get() { return kept_ ? kept_->list : own_; }

 private:
  KeptList* kept_;
  TokenList own_;
};

}  // namespace

void PHPCodeToCSFileConverter::releaseThreadTokenList() {
  KeptList& kept = keptList();
  if (!kept.inUse) kept.list = TokenList();
}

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
  TokenListLease lease;
  TokenList& tokens = lease.get();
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
  // first token kept), checks it and gathers the facts of the first block; the blocks are
  // then parsed on the kept tokens in place. Walks over the list are what costs time once it
  // no longer fits in the caches.
  const size_t listCount = static_cast<size_t>(tokens.count());
  // Whitespace is about every other token of real code; a denser list grows once or twice.
  const size_t expectedVisited = listCount / 2 + 16;
  std::vector<Token*> visited;
  visited.reserve(expectedVisited);
  TokenListCheck check;
  BlockFactsBuilder firstBlock;
  size_t firstBlockBegin = listCount;
  bool firstBlockClosed = false;
  for (size_t i = 0; i < listCount && !check.hasFailed(); ++i) {
    Token* token = tokens.getByIndex(static_cast<int32_t>(i));
    if (i > 0 && isBlankToken(token)) continue;
    visited.push_back(token);
    check.add(token);
    if (firstBlockClosed) continue;
    if (firstBlockBegin == listCount) {
      if (!token->isOpenTag()) continue;
      firstBlockBegin = visited.size() - 1;
      firstBlock.reserve(expectedVisited);
    }
    firstBlock.add(token);
    firstBlockClosed = token->type == TokenType::CloseTag;
  }
  std::string message = check.message();
  if (!message.empty()) {
    csFile.errorMsg = std::move(message);
    return false;
  }
  const std::span<Token* const> all(visited);
  auto parseBlock = [&](size_t begin, size_t end, std::vector<TokenFacts>* facts) {
    const Token* open = visited[begin];
    CSSpace& space = csFile.spaceList.emplace_back(std::string(), open->lineNr, open->charNr);
    try {
      if (facts) {
        parser_.executeTokens(all.subspan(begin, end - begin), std::move(*facts), space);
      } else {
        parser_.executeTokens(all.subspan(begin, end - begin), space);
      }
    } catch (const PHPCodeParserError& e) {
      csFile.errorMsg = e.what();
      csFile.errorLineNr = e.lineNr();
      csFile.errorCharNr = e.charNr();
    }
  };
  size_t i = visited.size();
  if (firstBlockBegin < visited.size()) {
    i = firstBlockBegin + firstBlock.count();
    std::vector<TokenFacts> facts = firstBlock.finish();
    parseBlock(firstBlockBegin, i, &facts);
  }
  // A checked list has nothing after its close tag, so this finds no second block; it keeps
  // the walk right for any list.
  for (; i < visited.size() && csFile.errorMsg.empty(); ++i) {
    if (!visited[i]->isOpenTag()) continue;
    const size_t begin = i;
    while (i + 1 < visited.size() && visited[i]->type != TokenType::CloseTag) ++i;
    parseBlock(begin, i + 1, nullptr);
  }
  return true;
}

}  // namespace qm::php
