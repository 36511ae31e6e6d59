#pragma once

#include <cstdint>

namespace qm::store {

// Running totals of a file or of one type while its methods are converted; the type rows and
// the file row are filled from them.
struct CodeTotals {
  int32_t functionCount = 0;
  int32_t methodCount = 0;
  int32_t publicMethodCount = 0;
  int32_t protectedMethodCount = 0;
  int32_t privateMethodCount = 0;
  int32_t staticMethodCount = 0;
  int32_t logicTokenCount = 0;
  int32_t totalOpenBracketCount = 0;
  int32_t maxNestingDepth = 0;
  int32_t ifCount = 0;
  int32_t foreachCount = 0;
  int32_t whileCount = 0;
  int32_t switchCount = 0;
  int32_t forCount = 0;
  int32_t argumentCount = 0;
  int32_t varCount = 0;
  int32_t constCount = 0;
  int32_t dependencyCount = 0;
  int32_t relatedDependencyCount = 0;
  int32_t controlFlowStatementConditionCount = 0;
  int32_t tokenSurface = 0;

  // Zeroes every counter except constCount, dependencyCount and relatedDependencyCount.
  void clear();
  // Adds the other's counters, except the two dependency counts; maxNestingDepth becomes
  // the larger of the two.
  void add(const CodeTotals& other);
};

}  // namespace qm::store
