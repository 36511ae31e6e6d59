// Tokenizing alone, one thread, on generated PHP text of 10 KB, 1 MB and 10 MB. The
// "bytes_per_second" column is the throughput; "s_per_byte" should not grow with size.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "php/php_code_tokenizer.h"
#include "php_tree_generator.h"

namespace {

const std::string& sourceOfSize(size_t bytes) {
  static std::map<size_t, std::string> cache;
  auto it = cache.find(bytes);
  if (it == cache.end()) it = cache.emplace(bytes, qm::bench::PhpTreeGenerator(42).generateText(bytes)).first;
  return it->second;
}

void tokenize(benchmark::State& state) {
  const std::string& code = sourceOfSize(static_cast<size_t>(state.range(0)));
  size_t tokens = 0;
  for (auto _ : state) {
    qm::php::TokenList list;
    qm::php::PHPCodeTokenizer tokenizer;
    tokenizer.setMaxTime(600'000);
    benchmark::DoNotOptimize(tokenizer.execute(code, list));
    tokens = static_cast<size_t>(list.count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
  state.counters["s_per_byte"] = benchmark::Counter(
      static_cast<double>(code.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["source_bytes"] = static_cast<double>(code.size());
}

BENCHMARK(tokenize)->Arg(10 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
