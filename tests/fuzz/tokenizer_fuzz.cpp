// libFuzzer target: any bytes must tokenize without a crash, every token must lie inside the
// text in text order, and following the progress (the tokenizer's other road) must not change
// the tokens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "php/php_code_tokenizer.h"
#include "support/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view code(reinterpret_cast<const char*>(data), size);
  qm::php::TokenList list;
  qm::php::PHPCodeTokenizer tokenizer;
  tokenizer.setMaxTime(10'000);
  int32_t lineCount = tokenizer.execute(code, list);
  auto lines = qm::text::splitLines(code);
  if (lineCount != static_cast<int32_t>(lines.size())) std::abort();
  int32_t prevLine = 0, prevChar = 0;
  for (int32_t i = 0; i < list.count(); ++i) {
    const qm::php::Token* t = list.getByIndex(i);
    if (t->index != i || t->lineNr < 1 || t->lineNr > lineCount || t->charNr < 1) std::abort();
    if (t->charNr > static_cast<int32_t>(lines[static_cast<size_t>(t->lineNr - 1)].size())) std::abort();
    if (t->lineNr < prevLine || (t->lineNr == prevLine && t->charNr <= prevChar)) std::abort();
    prevLine = t->lineNr;
    prevChar = t->charNr;
  }
  qm::php::TokenList followed;
  tokenizer.onProgress = [](int32_t) {};
  tokenizer.execute(code, followed);
  if (followed.getAsString() != list.getAsString()) std::abort();
  return 0;
}
