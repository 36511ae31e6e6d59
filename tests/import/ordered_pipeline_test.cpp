/*
 * Checks that OrderedPipeline hands items to the consumer in index order, however many jobs
 * produce them, and that a run can end early. Producer calls may overlap on several threads, so
 * their counters are atomic, while the consumer appends to a plain vector and so relies on its
 * calls not overlapping.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "import/ordered_pipeline.h"

using qm::import::OrderedPipeline;

TEST(OrderedPipelineTest, ConsumesInIndexOrderWhateverTheJobCountAndWindow) {
  struct Case {
    int jobs;
    size_t window;
  };
  for (const Case c : {Case{1, 1}, Case{2, 1}, Case{4, 3}, Case{8, 64}}) {
    std::vector<std::string> seen;
    std::atomic<size_t> maxAhead{0};
    std::atomic<size_t> consumed{0};
    std::atomic<size_t> produced{0};
    OrderedPipeline<std::string> pipeline(c.jobs, c.window);
    size_t n = pipeline.run(
        200,
        [&](size_t i) {
          // Uneven work so later items often finish first.
          std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 300));
          size_t ahead = ++produced - consumed.load();
          size_t prev = maxAhead.load();
          // Raises maxAhead to ahead. A failed exchange reloads prev, so the loop ends once
          // another thread has stored a value at least as large.
          while (ahead > prev && !maxAhead.compare_exchange_weak(prev, ahead)) {
          }
          return "item" + std::to_string(i);
        },
        [&](size_t i, std::string& s) {
          EXPECT_EQ(s, "item" + std::to_string(i));
          seen.push_back(s);
          ++consumed;
          return true;
        },
        nullptr);
    EXPECT_EQ(n, 200u);
    ASSERT_EQ(seen.size(), 200u) << c.jobs;
    EXPECT_EQ(seen.back(), "item199");
    // Produced but not consumed never exceeds the window plus the item each worker holds.
    EXPECT_LE(maxAhead.load(), c.window + static_cast<size_t>(c.jobs) + 1) << c.jobs;
  }
}

TEST(OrderedPipelineTest, StopsWhenTheConsumerSaysSoOrTheFlagIsSetAndRethrowsItsError) {
  for (int jobs : {1, 4}) {
    OrderedPipeline<int> pipeline(jobs, 8);
    auto produce = [](size_t i) { return static_cast<int>(i); };
    // The consumer refuses item 9, but that item still counts: 0 to 9 makes 10.
    EXPECT_EQ(pipeline.run(100, produce, [](size_t i, int&) { return i < 9; }, nullptr), 10u);

    std::atomic<bool> stop{false};
    // The flag is raised while item 4 is consumed, and the run returns 5 although the consumer
    // itself asked to go on.
    size_t n = pipeline.run(100, produce, [&](size_t i, int&) { stop = i == 4; return true; }, &stop);
    EXPECT_EQ(n, 5u);

    // An error thrown by the consumer at item 3 reaches the caller of run. This is the third run
    // on the same pipeline, so the two early ends before it must leave it usable.
    EXPECT_THROW(pipeline.run(100, produce,
                              [](size_t i, int&) -> bool {
                                if (i == 3) throw std::runtime_error("write failed");
                                return true;
                              },
                              nullptr),
                 std::runtime_error);
  }
}
