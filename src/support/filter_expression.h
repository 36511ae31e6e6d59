#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/mem_table.h"

namespace qm {

// Where a text cell lives in its column's byte arena.
struct TextRef {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// Raw read access to one column for a filter pass; the pointers stay valid for the pass.
struct FilterColumn {
  FieldType type = FieldType::Integer;
  const std::int64_t* ints = nullptr;    // AutoInc, Integer
  const double* floats = nullptr;        // Float
  const std::uint64_t* bits = nullptr;   // Boolean, packed 64 per word
  const TextRef* texts = nullptr;        // String, Memo
  const char* arena = nullptr;           // String, Memo
};

// A filter text compiled once against a field list into a small expression tree, then
// evaluated per row or per block of rows without parsing again.
//
// Grammar (keywords in any case):
//   expr       := term { "or" term }
//   term       := factor { "and" factor }
//   factor     := "not" factor | "(" expr ")" | comparison
//   comparison := operand [ op operand | ["not"] "like" text ["escape" char]
//                         | ["not"] "in" "(" literal {"," literal} ")" ]
//   op         := "=" | "<>" | "!=" | "<" | ">" | "<=" | ">="
//   operand    := field name | [field name] | `field name` | 'text' ('' is a quote) | number
//                 | -number | true | false
// A bare operand must be a Boolean field. Boolean fields compare with true/false, 1/0 and
// '1'/'0'; numeric fields compare with numbers and quoted numbers; texts compare
// ASCII case-insensitively when asked. A leading "and" is dropped. An empty text matches all.
// Nesting deeper than 200 levels is refused.
class FilterExpression {
 public:
  // Throws FilterError naming the 1-based position and the problem.
  static std::unique_ptr<FilterExpression> compile(std::string_view text,
                                                   const std::vector<FieldDef>& fields,
                                                   bool caseInsensitive);
  ~FilterExpression();

  bool matchesAll() const;
  // Whether one row passes.
  bool matches(const std::vector<FilterColumn>& columns, std::uint32_t row) const;
  // Sets bit i of out (64 rows per word) for rows first + i, i < count; first is a multiple
  // of 64 and out holds (count + 63) / 64 words.
  void evaluate(const std::vector<FilterColumn>& columns, std::uint32_t first, std::uint32_t count,
                std::uint64_t* out) const;

  struct Node;

 private:
  FilterExpression();
  std::vector<Node> nodes_;
  int root_ = -1;
  friend class FilterCompiler;
};

// ASCII case-insensitive (on request) SQL-style match: % any run, _ one character (one
// UTF-8 sequence); a character after `escape` (when not NUL) matches only itself.
bool likeMatch(std::string_view text, std::string_view pattern, bool caseInsensitive,
               char escape = '\0');

}  // namespace qm
