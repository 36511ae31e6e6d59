/*
 * Resets and sums the counters gathered while types are converted. A type's totals are cleared
 * before its methods are counted and added to the file's totals afterwards, so a reset between
 * those two steps would lose them.
 */
#include "store/code_totals.h"

#include <algorithm>

namespace qm::store {

void CodeTotals::clear() {
  // Saved first, because assigning a fresh CodeTotals zeroes these three as well; other counters
  // need no mention here to be reset.
  const int32_t consts = constCount;
  const int32_t dependencies = dependencyCount;
  const int32_t related = relatedDependencyCount;
  *this = CodeTotals{};
  constCount = consts;
  dependencyCount = dependencies;
  relatedDependencyCount = related;
}

void CodeTotals::add(const CodeTotals& other) {
  functionCount += other.functionCount;
  methodCount += other.methodCount;
  publicMethodCount += other.publicMethodCount;
  protectedMethodCount += other.protectedMethodCount;
  privateMethodCount += other.privateMethodCount;
  staticMethodCount += other.staticMethodCount;
  logicTokenCount += other.logicTokenCount;
  totalOpenBracketCount += other.totalOpenBracketCount;
  maxNestingDepth = std::max(maxNestingDepth, other.maxNestingDepth);
  ifCount += other.ifCount;
  foreachCount += other.foreachCount;
  whileCount += other.whileCount;
  switchCount += other.switchCount;
  forCount += other.forCount;
  argumentCount += other.argumentCount;
  varCount += other.varCount;
  constCount += other.constCount;
  controlFlowStatementConditionCount += other.controlFlowStatementConditionCount;
  tokenSurface += other.tokenSurface;
}

}  // namespace qm::store
