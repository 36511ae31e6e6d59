/*
 * Compares metrics stored per table row with configured limits and reports the rows above them.
 * Most checks only pick a group, a rule, a table, a column and a message and hand them to
 * checkLimit, which tests whether the rule is used, raises the start event, walks the table and
 * adds the results. The segment check and the two condition checks have loops of their own,
 * because they report rows of a second table or filter on the metric. In each check the start
 * event comes once and before the first result.
 */
#include "rules/size_limit_rules.h"

#include <functional>
#include <string>

#include "rules/php_code_validator.h"
#include "rules/table_row_index.h"

namespace qm::rules::size_limit_rules {

namespace {

using rule_text::toString;

// The common shape of a limit: the group's table unfiltered, every non-vendor row whose
// metric (the column's value, through toMetric) exceeds the limit reported with
// message(metric, limit, name).
template <typename Message, typename ToMetric = std::identity>
void checkLimit(PHPCodeValidator& v, std::string_view groupName, std::string_view rule,
                std::string_view tableGroup, std::string_view metricColumn, Message&& message,
                ToMetric toMetric = {}) {
  // An unused rule still raises its start event, with a null table, so a listener is told of the
  // rule either way. Nothing else of the check runs, not even the table lookup.
  if (v.ruleNotUsed(groupName, rule)) {
    v.raiseOnStartValidationEvent(groupName, rule, nullptr);
    return;
  }
  store::DataSetBase& table = *v.getDataSet(tableGroup);
  // Several checks walk the same table, so a filter left by another one has to be replaced before
  // the walk, or rows would be missed.
  v.filter(table, {});
  v.raiseOnStartValidationEvent(groupName, rule, &table);
  const std::int64_t limit = v.getValueAsInteger(groupName, rule);
  // The column positions are the same for every row, so they are looked up once before the walk.
  const int metricField = table.fieldIndex(metricColumn);
  const int nameField = table.fieldIndex("name");
  v.walk(table, [&](RowId row) {
    // The conversion comes before the comparison, so the limit is in the converted unit and the
    // message shows the very number that was compared.
    const std::int64_t n = toMetric(table.integerAt(row, metricField));
    if (n <= limit) return;
    // The message is built only for rows over the limit; rows within it cost no string work.
    v.addResult(groupName, rule, table, row,
                message(toString(n), toString(limit), table.textAt(row, nameField)));
  });
}

}  // namespace

// The column holds bytes and the limit is in kB, so the value is divided by 1024 first. With a
// limit of 100, a file of 102400 bytes gives 100 and passes, while one of 204800 bytes gives 200
// and is reported as "File size 200kB".
void checkMaxFileSize(PHPCodeValidator& v) {
  checkLimit(
      v, "file", "max_file_size", "file", "size",
      [](const std::string& n, const std::string& limit, std::string_view name) {
        return "File size " + n + "kB of file " + std::string(name) + " exceeded max of " +
               limit + "kB";
      },
      [](std::int64_t bytes) { return rule_text::roundedQuotient(bytes, 1024); });
}

void checkMaxElapsedMilliseconds(PHPCodeValidator& v) {
  checkLimit(v, "file", "max_elapsed_milliseconds", "file",
             "elapsed_milliseconds",
             [](const std::string& n, const std::string& limit, std::string_view name) {
               return "Elapsed parsing time " + n + " of file " + std::string(name) +
                      " exceeded max of " + limit;
             });
}

void checkMaxLineCount(PHPCodeValidator& v, std::string_view groupName) {
  // The message is put together with string concatenation, which needs a std::string here. The
  // lambda may capture the copy by reference, because checkLimit calls it only before it returns.
  const std::string group(groupName);
  // The group name does three jobs: it selects the configured limit, names the table to walk and
  // appears as a word in the message.
  checkLimit(v, groupName, "max_line_count", groupName, "line_count",
             [&](const std::string& n, const std::string& limit, std::string_view name) {
               return "Line count " + n + " of " + group + " " + std::string(name) +
                      " exceeded max of " + limit;
             });
}

void checkMaxTokenCount(PHPCodeValidator& v, std::string_view groupName) {
  const std::string group(groupName);
  // A file counts all its tokens, a method its own.
  std::string_view metric = groupName == "file" ? "total_token_count" : "token_count";
  checkLimit(v, groupName, "max_token_count", groupName, metric,
             [&](const std::string& n, const std::string& limit, std::string_view name) {
               return "Token count " + n + " of " + group + " " + std::string(name) +
                      " exceeded max of " + limit;
             });
}

void checkMaxOpenBrackets(PHPCodeValidator& v) {
  // The text starts with the bare number: a value of 7 with a limit of 5 in method run gives "7
  // exceeded max of 5 in method run".
  checkLimit(v, "method", "max_open_brackets", "method", "max_open_brackets",
             [](const std::string& n, const std::string& limit, std::string_view name) {
               return n + " exceeded max of " + limit + " in method " + std::string(name);
             });
}

void checkMaxVarCount(PHPCodeValidator& v) {
  checkLimit(v, "method", "max_var_count", "method", "var_count",
             [](const std::string& n, const std::string& limit, std::string_view name) {
               return n + " exceeds max of " + limit + " in " + std::string(name);
             });
}

void checkMaxMethods(PHPCodeValidator& v, std::string_view groupName, bool isPublic) {
  const std::string group(groupName);
  const std::string prefix = isPublic ? "Public method" : "Method";
  // isPublic has to switch the rule, the column and the message prefix together; otherwise one
  // count would be compared with the limit of the other.
  checkLimit(v, groupName, isPublic ? "max_public_method_count" : "max_method_count", groupName,
             isPublic ? "public_method_count" : "method_count",
             [&](const std::string& n, const std::string& limit, std::string_view name) {
               return prefix + " of " + n + " exceeds max of " + limit + " in " + group + " " +
                      std::string(name);
             });
}

void checkMaxProperties(PHPCodeValidator& v, std::string_view groupName, bool isPublic) {
  const std::string group(groupName);
  const std::string prefix = isPublic ? "Public property" : "Property";
  // For a class Foo with 12 public properties and a limit of 10 the text is "Public property of 12
  // exceeds max of 10 in class Foo".
  checkLimit(v, groupName, isPublic ? "max_public_property_count" : "max_property_count",
             groupName, isPublic ? "public_property_count" : "property_count",
             [&](const std::string& n, const std::string& limit, std::string_view name) {
               return prefix + " of " + n + " exceeds max of " + limit + " in " + group + " " +
                      std::string(name);
             });
}

void checkMaxDependencyCount(PHPCodeValidator& v, std::string_view groupName) {
  const std::string group(groupName);
  checkLimit(v, groupName, "max_dependency_count", groupName,
             "dependency_count",
             [&](const std::string& n, const std::string& limit, std::string_view name) {
               return "Dependency count " + n + " of " + group + " " + std::string(name) +
                      " exceeded max of " + limit;
             });
}

// The limit is configured under "function_argument" while the rows come from the "method" table,
// so the two group names differ here. The message leaves the name out; the method is identified by
// the row passed along with it.
void checkMaxArgumentCount(PHPCodeValidator& v) {
  // Functions outside classes are not tested: the method table only.
  checkLimit(v, "function_argument", "max_argument_count", "method",
             "argument_count",
             [](const std::string& n, const std::string& limit, std::string_view) {
               return "Argument count " + n + " exceeded max of " + limit;
             });
}

// A namespace over the limit is not reported itself; each of its usage rows is. With a limit of 5,
// a namespace of 6 segments that has three usages gives three results.
void checkMaxSegmentCount(PHPCodeValidator& v) {
  constexpr std::string_view group = "namespace";
  constexpr std::string_view rule = "max_segment_count";
  if (v.ruleNotUsed(group, rule)) {
    v.raiseOnStartValidationEvent(group, rule, nullptr);
    return;
  }
  store::DataSetBase& nameSpaces = *v.getDataSet("namespace");
  v.filter(nameSpaces, {});
  v.raiseOnStartValidationEvent(group, rule, &nameSpaces);
  store::DataSetBase& usages = *v.getDataSet("namespace_usage");
  // Grouped once before the walk, so that finding the usages of a namespace is a lookup and not
  // another pass over the table.
  const TableRowIndex usagesByNameSpace(usages, "namespace_nr");
  const std::int64_t limit = v.getValueAsInteger(group, rule);
  const int idField = nameSpaces.fieldIndex("id");
  const int segmentField = nameSpaces.fieldIndex("segment_count");
  const int usageNameField = usages.fieldIndex("name");
  v.walk(nameSpaces, [&](RowId row) {
    if (nameSpaces.integerAt(row, segmentField) <= limit) return;
    // A namespace without usages gets an empty list and therefore no result.
    for (RowId usage : usagesByNameSpace.rows(nameSpaces.integerAt(row, idField)))
      v.addResult(group, rule, usages, usage, usages.textAt(usage, usageNameField));
  });
}

void maxIfComplexityCount(PHPCodeValidator& v) {
  constexpr std::string_view group = "if_statement";
  constexpr std::string_view rule = "max_if_complexity";
  // Read before the test for use, because a limit of 0 switches the rule off as well.
  const std::int64_t limit = v.getValueAsInteger(group, rule);
  if (v.ruleNotUsed(group, rule) || limit == 0) {
    v.raiseOnStartValidationEvent(group, rule, nullptr);
    return;
  }
  store::DataSetBase& table = v.dataSet("DataSetIfCondition");
  // The filter does the comparison: a limit of 5 gives "complexity > 5". Each row the walk meets
  // is thus already over the limit and needs no further test.
  v.filter(table, "complexity > " + toString(limit));
  v.raiseOnStartValidationEvent(group, rule, &table);
  const int complexityField = table.fieldIndex("complexity");
  const std::string suffix = " exceeded max of " + toString(limit);
  v.walk(table, [&](RowId row) {
    v.addResult(group, rule, table, row,
                "If condition complexity " + toString(table.integerAt(row, complexityField)) +
                    suffix);
  });
}

void maxLoopComplexityCount(PHPCodeValidator& v) {
  constexpr std::string_view group = "loop_statement";
  constexpr std::string_view rule = "max_loop_complexity";
  if (v.ruleNotUsed(group, rule)) {
    v.raiseOnStartValidationEvent(group, rule, nullptr);
    return;
  }
  store::DataSetBase& table = v.dataSet("DataSetLoopCondition");
  // Unlike the check for if conditions, the filter here only drops rows without complexity, and
  // the limit is applied during the walk.
  v.filter(table, "complexity > 0");
  v.raiseOnStartValidationEvent(group, rule, &table);
  const std::int64_t limit = v.getValueAsInteger(group, rule);
  const int complexityField = table.fieldIndex("complexity");
  const std::string suffix = " exceeded max of " + toString(limit);
  v.walk(table, [&](RowId row) {
    const std::int64_t complexity = table.integerAt(row, complexityField);
    // A limit of 0 or less reports nothing, although the start event was raised with the table.
    // With a limit of 3 and complexities of 2, 3 and 5, only the 5 is reported.
    if (limit <= 0 || complexity <= limit) return;
    v.addResult(group, rule, table, row,
                "Loop condition complexity " + toString(complexity) + suffix);
  });
}

}  // namespace qm::rules::size_limit_rules
