// Tokenizing and parsing one file through the file driver, one thread, on generated PHP text
// of 10 KB, 1 MB and 10 MB. "bytes_per_second" is the throughput, "s_per_byte" should not
// grow with size, and "peak_bytes_per_source_byte" is the most heap in use while a file is
// tokenized and parsed (its structure and the parser's kept working storage included), per
// byte of source. tokenizeOnly and parseAfterTokenizing split the same work in its two halves
// (check and parse on a list tokenized once, outside the timing).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "php/code_structure.h"
#include "php/php_code_parser_run.h"
#include "php/php_code_to_cs_file_converter.h"
#include "php/php_code_tokenizer.h"
#include "php_tree_generator.h"

namespace {

std::atomic<int64_t> heapInUse{0};
std::atomic<int64_t> heapPeak{0};

void noteAllocation(void* p) {
  const int64_t now = heapInUse += static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = heapPeak.load(std::memory_order_relaxed);
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

[[gnu::noinline]] void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  noteAllocation(p);
  return p;
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  if (!p) return;
  heapInUse -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

const std::string& sourceOfSize(size_t bytes) {
  static std::map<size_t, std::string> cache;
  auto it = cache.find(bytes);
  if (it == cache.end()) {
    it = cache.emplace(bytes, qm::bench::PhpTreeGenerator(42).generateText(bytes)).first;
  }
  return it->second;
}

void setRates(benchmark::State& state, size_t bytes);

void tokenizeAndParse(benchmark::State& state) {
  const std::string& code = sourceOfSize(static_cast<size_t>(state.range(0)));
  int64_t peakExtra = 0;
  size_t functions = 0;
  std::string error;
  for (auto _ : state) {
    // The parser keeps its largest facts storage for the next file; it counts as this
    // file's memory, not as memory in use before it.
    const int64_t before =
        heapInUse.load() - static_cast<int64_t>(qm::php::keptFactsStorageBytes());
    heapPeak.store(heapInUse.load());
    {
      qm::php::CSFile file("bench.php");
      qm::php::PHPCodeToCSFileConverter converter(600'000);
      converter.execute(file, code);
      error = file.errorMsg;
      functions = 0;
      for (const auto& space : file.spaceList) {
        functions += space.functionList.size();
        for (const auto& type : space.classList) functions += type.functionList.size();
      }
      benchmark::DoNotOptimize(file);
    }
    peakExtra = std::max(peakExtra, heapPeak.load() - before);
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  setRates(state, code.size());
  state.counters["peak_bytes_per_source_byte"] =
      static_cast<double>(peakExtra) / static_cast<double>(code.size());
  state.counters["functions"] = static_cast<double>(functions);
  state.counters["source_bytes"] = static_cast<double>(code.size());
}

void setRates(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["s_per_byte"] = benchmark::Counter(
      static_cast<double>(bytes) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void tokenizeOnly(benchmark::State& state) {
  const std::string& code = sourceOfSize(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    qm::php::TokenList tokens;
    qm::php::PHPCodeTokenizer tokenizer;
    tokenizer.setMaxTime(600'000);
    benchmark::DoNotOptimize(tokenizer.execute(code, tokens));
  }
  setRates(state, code.size());
}

void parseAfterTokenizing(benchmark::State& state) {
  const std::string& code = sourceOfSize(static_cast<size_t>(state.range(0)));
  qm::php::TokenList tokens;
  qm::php::PHPCodeTokenizer tokenizer;
  tokenizer.setMaxTime(600'000);
  tokenizer.execute(code, tokens);
  qm::php::PHPCodeToCSFileConverter converter;
  std::string error;
  for (auto _ : state) {
    qm::php::CSFile file("bench.php");
    converter.parseTokens(file, tokens);
    error = file.errorMsg;
    benchmark::DoNotOptimize(file);
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  setRates(state, code.size());
}

// Small files all alike let the branch predictor learn the text; this one walks through 256
// different texts of the given size, as an import of many small files does.
void tokenizeAndParseDistinct(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0));
  static std::vector<std::string> texts;
  if (texts.empty())
    for (uint32_t seed = 1; seed <= 256; ++seed) texts.push_back(qm::bench::PhpTreeGenerator(seed).generateText(bytes));
  size_t next = 0, processed = 0;
  std::string error;
  for (auto _ : state) {
    const std::string& code = texts[next++ % texts.size()];
    qm::php::CSFile file("bench.php");
    qm::php::PHPCodeToCSFileConverter converter(600'000);
    converter.execute(file, code);
    if (!file.errorMsg.empty()) error = file.errorMsg;
    processed += code.size();
    benchmark::DoNotOptimize(file);
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(processed));
  state.counters["s_per_byte"] =
      benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(tokenizeAndParseDistinct)->Arg(10 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(tokenizeAndParse)->Arg(10 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(tokenizeOnly)->Arg(10 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(parseAfterTokenizing)->Arg(10 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
