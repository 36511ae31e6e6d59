#include "php/php_code_to_cs_file_converter.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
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

// The driver's one walk over a file's tokens: it keeps what the cursor would visit
// (whitespace skipped, the first token kept), checks it and gathers the facts of the first
// block, so that the blocks are then parsed on the kept tokens in place. Walks over the list
// are what costs time once it no longer fits in the caches; fed by the tokenizer, the walk
// meets each token while it is still in the cache.
class FileTokenWalk final : public TokenSink {
 public:
  // expectedVisited: room to reserve for the kept tokens.
  explicit FileTokenWalk(size_t expectedVisited) : expectedVisited_(expectedVisited) {
    grow(expectedVisited);
  }

  Token** room(size_t n) override {
    if (capacity_ - size_ < n) grow(std::max(size_ + n, 2 * capacity_));
    return visited_.get() + size_;
  }
  void take(size_t k) override {
    const size_t end = size_ + k;
    for (; size_ < end; ++size_) {
      if (check_.hasFailed()) return;
      walk(visited_[size_]);
    }
  }

  void add(Token* token) {
    *room(1) = token;
    take(1);
  }
  bool hasFailed() const { return check_.hasFailed(); }

  // Checks and parses what was walked into csFile; false when the check rejected it.
  // runBlock(tokens, facts or nullptr, space) parses one block.
  template <class RunBlock>
  bool parse(CSFile& csFile, RunBlock runBlock);

 private:
  static constexpr size_t kNone = ~size_t{0};

  // The token at visited_[size_].
  void walk(Token* token) {
    if (firstBlockClosed_ || (firstBlockBegin_ == kNone && !token->isOpenTag())) {
      check_.add(token);
      return;
    }
    if (firstBlockBegin_ == kNone) {
      firstBlockBegin_ = size_;
      firstBlock_.reserve(expectedVisited_);
    }
    // The facts hold what the check looks at, so the token's text is read once.
    const TokenFacts& facts = firstBlock_.add(token);
    check_.add(facts.type, facts.ch, facts.isWord(ParserWord::Function), facts.isWord(ParserWord::Use));
    firstBlockClosed_ = token->type == TokenType::CloseTag;
  }
  // Plain storage: the tokenizer writes into it directly, and nothing needs it zeroed.
  void grow(size_t capacity) {
    std::unique_ptr<Token*[]> bigger(new Token*[capacity]);
    if (size_) std::memcpy(bigger.get(), visited_.get(), size_ * sizeof(Token*));
    visited_ = std::move(bigger);
    capacity_ = capacity;
  }

  size_t expectedVisited_;
  std::unique_ptr<Token*[]> visited_;
  size_t size_ = 0;
  size_t capacity_ = 0;
  TokenListCheck check_;
  BlockFactsBuilder firstBlock_;
  size_t firstBlockBegin_ = kNone;
  bool firstBlockClosed_ = false;
};

template <class RunBlock>
bool FileTokenWalk::parse(CSFile& csFile, RunBlock runBlock) {
  std::string message = check_.message();
  if (!message.empty()) {
    csFile.errorMsg = std::move(message);
    return false;
  }
  const std::span<Token* const> all(visited_.get(), size_);
  auto parseBlock = [&](size_t begin, size_t end, std::vector<TokenFacts>* facts) {
    const Token* open = visited_[begin];
    CSSpace& space = csFile.spaceList.emplace_back(std::string(), open->lineNr, open->charNr);
    try {
      runBlock(all.subspan(begin, end - begin), facts, space);
    } catch (const PHPCodeParserError& e) {
      csFile.errorMsg = e.what();
      csFile.errorLineNr = e.lineNr();
      csFile.errorCharNr = e.charNr();
    }
  };
  size_t i = size_;
  if (firstBlockBegin_ < size_) {
    i = firstBlockBegin_ + firstBlock_.count();
    std::vector<TokenFacts> facts = firstBlock_.finish();
    parseBlock(firstBlockBegin_, i, &facts);
  }
  // A checked list has nothing after its close tag, so this finds no second block; it keeps
  // the walk right for any list.
  for (; i < size_ && csFile.errorMsg.empty(); ++i) {
    if (!visited_[i]->isOpenTag()) continue;
    const size_t begin = i;
    while (i + 1 < size_ && visited_[i]->type != TokenType::CloseTag) ++i;
    parseBlock(begin, i + 1, nullptr);
  }
  return true;
}

}  // namespace

void PHPCodeToCSFileConverter::releaseThreadTokenList() {
  KeptList& kept = keptList();
  if (!kept.inUse) kept.list = TokenList();
}

PHPCodeToCSFileConverter::PHPCodeToCSFileConverter(int32_t maxTime) {
  tokenizer_.setMaxTime(maxTime);
}

void PHPCodeToCSFileConverter::wireTokenizerEvents() {
  // Wired per run and only when listened to: the tokenizer works out a percentage for every
  // line while it has a listener.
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
  wireParserEvents();
  // About one kept token per four bytes of real code; a denser text grows the room once.
  FileTokenWalk walk(code.size() / 4 + 16);
  try {
    csFile.lineCount = tokenizer_.execute(code, tokens, &walk, /*onlyTaken=*/true);
  } catch (const std::exception& e) {
    csFile.errorMsg = e.what();
    return;
  }
  if (!parseWalked(csFile, walk)) return;
  const auto elapsed = std::chrono::steady_clock::now() - started;
  csFile.elapsedMilliseconds = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void PHPCodeToCSFileConverter::wireParserEvents() {
  parser_.onStart = nullptr;
  if (onStart) {
    parser_.onStart = [this](int32_t tokenCount) {
      onStart(tokenCount, PHPCodeToCSFileConverterSet::Parse);
    };
  }
}

template <class Walk>
bool PHPCodeToCSFileConverter::parseWalked(CSFile& csFile, Walk& walk) {
  return walk.parse(csFile, [this](std::span<Token* const> tokens, std::vector<TokenFacts>* facts,
                                   CSSpace& space) {
    if (facts) {
      parser_.executeTokens(tokens, std::move(*facts), space);
    } else {
      parser_.executeTokens(tokens, space);
    }
  });
}

bool PHPCodeToCSFileConverter::parseTokens(CSFile& csFile, TokenList& tokens) {
  wireParserEvents();
  const size_t listCount = static_cast<size_t>(tokens.count());
  // Whitespace is about every other token of real code; a denser list grows once or twice.
  FileTokenWalk walk(listCount / 2 + 16);
  for (size_t i = 0; i < listCount && !walk.hasFailed(); ++i) {
    Token* token = tokens.getByIndex(static_cast<int32_t>(i));
    if (i > 0 && isBlankToken(token)) continue;
    walk.add(token);
  }
  return parseWalked(csFile, walk);
}

}  // namespace qm::php
