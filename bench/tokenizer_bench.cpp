// Tokenizing alone, one thread, on generated PHP text of 10 KB, 1 MB and 10 MB. The
// "bytes_per_second" column is the throughput; "s_per_byte" should not grow with size.
//
// The import's file driver tokenizes each file into a token list it keeps per thread and
// clears between files (clear() keeps the list's room). "tokenize" and "tokenizeFiles" do
// the same: one list, cleared and reused from one iteration or file to the next.
// "tokenizeFresh" and "tokenizeFilesFresh" make a new list every time, which is what a
// caller without a kept list pays (fresh pages for every file); the driver gives back a
// list whose room passed 8M tokens (a file of about 14 MB), so beyond that size the fresh
// figures are the import's. "peak_B_per_src_B" counts the heap in use above the level at
// the start, the kept list's reserved room included (pages of it that a text does not
// reach are reserved, not touched).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <map>
#include <string>
#include <vector>

#include "php/php_code_tokenizer.h"
#include "php_tree_generator.h"

namespace {

const std::string& sourceOfSize(size_t bytes) {
  static std::map<size_t, std::string> cache;
  auto it = cache.find(bytes);
  if (it == cache.end()) it = cache.emplace(bytes, qm::bench::PhpTreeGenerator(42).generateText(bytes)).first;
  return it->second;
}

// Heap in use, counted by replacing the global allocation functions; malloc_usable_size
// makes a free subtract exactly what its allocation added.
std::atomic<int64_t> heapInUse{0};
std::atomic<int64_t> heapPeak{0};

void* counted(void* p) {
  if (!p) throw std::bad_alloc();
  const auto size = static_cast<int64_t>(malloc_usable_size(p));
  const int64_t now = heapInUse.fetch_add(size) + size;
  int64_t peak = heapPeak.load(std::memory_order_relaxed);
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

}  // namespace

[[gnu::noinline]] void* operator new(size_t size) { return counted(std::malloc(size ? size : 1)); }

[[gnu::noinline]] void operator delete(void* p) noexcept {
  if (!p) return;
  heapInUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
  std::free(p);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

[[gnu::noinline]] void* operator new(size_t size, std::align_val_t alignment) {
  void* p = nullptr;
  if (posix_memalign(&p, static_cast<size_t>(alignment), size ? size : 1) != 0) p = nullptr;
  return counted(p);
}

void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { operator delete(p); }

namespace {

// The most heap in use above the level at construction, as bytes per source byte.
class PeakMemory {
 public:
  PeakMemory() : before_(heapInUse.load()) { heapPeak.store(before_); }
  double bytesPer(size_t sourceBytes) const {
    return static_cast<double>(heapPeak.load() - before_) / static_cast<double>(sourceBytes);
  }

 private:
  int64_t before_;
};

void tokenizeInto(benchmark::State& state, bool reuseList) {
  const std::string& code = sourceOfSize(static_cast<size_t>(state.range(0)));
  size_t tokens = 0;
  PeakMemory memory;
  qm::php::TokenList kept;
  // The kept list is warm before timing starts, as the one of an import worker is after its
  // first files.
  if (reuseList) qm::php::PHPCodeTokenizer().execute(code, kept);
  for (auto _ : state) {
    qm::php::TokenList fresh;
    qm::php::TokenList& list = reuseList ? kept : fresh;
    list.clear();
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
  state.counters["peak_B_per_src_B"] = memory.bytesPer(code.size());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void tokenize(benchmark::State& state) { tokenizeInto(state, true); }
void tokenizeFresh(benchmark::State& state) { tokenizeInto(state, false); }

BENCHMARK(tokenize)->Arg(10 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(tokenizeFresh)->Arg(10 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// A code base's worth of files of realistic sizes (3,000 files, about 20 MB), one after the
// other on one thread, as one import worker sees them.
void tokenizeFilesInto(benchmark::State& state, bool reuseList) {
  static const std::vector<std::string> files = [] {
    qm::bench::PhpTreeGenerator generator(7);
    std::vector<std::string> out;
    for (int i = 0; i < 3000; ++i) {
      // The same skewed spread of sizes as the tree writer: mostly small files, a few large.
      double u = static_cast<double>((i * 7919) % 1000 + 1) / 1001.0;
      size_t target = static_cast<size_t>((0.2 + u * u * u * 6.0) * 4400);
      out.push_back(generator.generateFile(target, "App\\Module", "Service" + std::to_string(i)));
    }
    return out;
  }();
  size_t bytes = 0;
  size_t largest = 0;
  for (const auto& f : files) {
    bytes += f.size();
    largest = std::max(largest, f.size());
  }
  PeakMemory memory;
  qm::php::TokenList kept;
  if (reuseList) qm::php::PHPCodeTokenizer().execute(*std::max_element(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); }), kept);
  for (auto _ : state) {
    for (const auto& code : files) {
      qm::php::TokenList fresh;
      qm::php::TokenList& list = reuseList ? kept : fresh;
      list.clear();
      qm::php::PHPCodeTokenizer tokenizer;
      benchmark::DoNotOptimize(tokenizer.execute(code, list));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.size()));
  state.counters["source_MB"] = static_cast<double>(bytes) / (1 << 20);
  // Relative to the largest file, since one file is tokenized at a time.
  state.counters["peak_B_per_largest_src_B"] = memory.bytesPer(largest);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void tokenizeFiles(benchmark::State& state) { tokenizeFilesInto(state, true); }
void tokenizeFilesFresh(benchmark::State& state) { tokenizeFilesInto(state, false); }

BENCHMARK(tokenizeFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(tokenizeFilesFresh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
