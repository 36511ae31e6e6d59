// Throughput and memory of the in-memory table: append, filter, sort, bytes per cell.
// Run by hand: mem_table_bench [rows]
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/mem_table.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never jumps with wall-clock changes, so a span cannot come out negative.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Ten columns shaped like a statement table of a snapshot: the key and four integers,
// three short texts, two Booleans.
void defineColumns(qm::MemTable& t) {
  // The fill loop in main never writes this column; the lookup phase counts on the table numbering
  // it 1 to rows.
  t.addField("id", qm::FieldType::AutoInc);
  t.addField("file_id", qm::FieldType::Integer);
  t.addField("line_nr", qm::FieldType::Integer);
  t.addField("char_nr", qm::FieldType::Integer);
  t.addField("name", qm::FieldType::String, 255);
  t.addField("object_type", qm::FieldType::String, 1);
  t.addField("namespace", qm::FieldType::String, 255);
  t.addField("is_vendor", qm::FieldType::Boolean);
  t.addField("has_description", qm::FieldType::Boolean);
  t.addField("complexity", qm::FieldType::Integer);
  // Comes after the last addField, and before main asks for field handles.
  t.createDataSet();
}

// Peak resident memory of the process in kB, from /proc.
long peakKilobytes() {
  // VmHWM is the high-water mark, so memory already freed again still counts. The number starts
  // after the six characters of the label; atol skips the blanks and stops at the unit. -1 means
  // no such line could be read.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const char* types[] = {"C", "E", "I", "T", "G"};
  const char* spaces[] = {"App\\Model", "App\\Controller", "Vendor\\Lib\\Util", "-global-"};
  std::vector<std::string> names;
  // 7919 shares no factor with 100000, so all 5000 names differ, and they come out of order: i =
  // 13 gives 102947 % 100000, hence "getValue2947".
  for (int i = 0; i < 5000; ++i) names.push_back("getValue" + std::to_string(i * 7919 % 100000));

  qm::MemTable t("DataSetBench");
  defineColumns(t);
  // Handles are fetched once, which keeps the search by column name out of the append timing.
  qm::Field fFile = t.fieldByName("file_id"), fLine = t.fieldByName("line_nr"), fChar = t.fieldByName("char_nr"),
            fName = t.fieldByName("name"), fType = t.fieldByName("object_type"), fSpace = t.fieldByName("namespace"),
            fVendor = t.fieldByName("is_vendor"), fDesc = t.fieldByName("has_description"),
            fComplexity = t.fieldByName("complexity");

  auto start = Clock::now();
  for (int i = 0; i < rows; ++i) {
    // Unsigned multiplication wraps by definition, so h is scattered yet the same in every run,
    // and match counts stay comparable. Row 1 gets line_nr 1762, char_nr 2 and complexity 1.
    unsigned h = static_cast<unsigned>(i) * 2654435761u;
    t.append();
    // Forty rows in a row share a file: rows 0 to 39 get 1, row 40 gets 2.
    fFile.setAsInteger(i / 40 + 1);
    fLine.setAsInteger(h % 2000 + 1);
    fChar.setAsInteger(h % 80 + 1);
    fName.setAsString(names[h % names.size()]);
    // The shifts pick other bits of h for each column, so type, namespace and the two flags do not
    // simply follow line_nr.
    fType.setAsString(types[(h >> 8) % 5]);
    fSpace.setAsString(spaces[(h >> 12) % 4]);
    fVendor.setAsBoolean((h >> 16) % 4 == 0);
    fDesc.setAsBoolean((h >> 18) % 2 == 0);
    fComplexity.setAsInteger(h % 17);
    t.post();
  }
  double appendSeconds = secondsSince(start);
  const double cells = static_cast<double>(rows) * t.fieldCount();
  // Read before any filter or sort, so it covers the rows alone.
  const size_t bytes = t.memoryUsage();

  const char* filters[] = {
      "is_vendor = false and line_nr > 100 and object_type = 'C'",
      "is_vendor = false and line_nr > 500 and object_type = 'I'",
      "is_vendor = true and line_nr < 1500 and object_type = 'T'",
  };
  std::vector<double> filterSeconds;
  std::vector<int> filterMatches;
  for (const char* f : filters) {
    start = Clock::now();
    t.setFilter(f);
    t.setFiltered(true);
    // Counting inside the timed span makes sure the filter has really been evaluated.
    filterMatches.push_back(t.recordCount());
    filterSeconds.push_back(secondsSince(start));
    t.setFiltered(false);
  }

  start = Clock::now();
  t.setIndexFieldNames("file_id:D;line_nr");
  t.first();
  double sortIntSeconds = secondsSince(start);
  t.setIndexFieldNames("");
  // With a million rows about 200 share each name, so line_nr takes part in the comparison too.
  start = Clock::now();
  t.setIndexFieldNames("name;line_nr");
  t.first();
  double sortTextSeconds = secondsSince(start);

  // Filtering a sorted table reuses the sorted order.
  start = Clock::now();
  // The same expression as the first timed filter, so both times compare directly and both row
  // counts should agree.
  t.setFilter(filters[0]);
  t.setFiltered(true);
  int sortedMatched = t.recordCount();
  double sortedFilterSeconds = secondsSince(start);

  // Key lookups through the index, the way rows are found by id.
  t.setFiltered(false);
  // Chosen before the clock starts, with the filter off so that no id is hidden.
  t.setIndexFieldNames("id");
  const int lookups = 1000000;
  int found = 0;
  start = Clock::now();
  // The product passes the 32-bit range near the end of the loop, hence LL. Keys jump about within
  // 1 to rows: for a million rows, i = 200 looks up 583801.
  for (int i = 0; i < lookups; ++i) found += t.findKey({static_cast<std::int64_t>((i * 7919LL) % rows + 1)});
  double lookupSeconds = secondsSince(start);

  std::printf("rows: %d, columns: %d\n", rows, t.fieldCount());
  std::printf("append:                 %10.0f rows/s (%.3f s)\n", rows / appendSeconds, appendSeconds);
  for (size_t i = 0; i < filterSeconds.size(); ++i)
    std::printf("filter, three terms:    %10.0f rows/s (%.4f s, %d rows pass: %s)\n", rows / filterSeconds[i],
                filterSeconds[i], filterMatches[i], filters[i]);
  std::printf("filter on sorted table: %10.0f rows/s (%.4f s, %d rows pass)\n", rows / sortedFilterSeconds,
              sortedFilterSeconds, sortedMatched);
  std::printf("sort file_id:D;line_nr: %10.0f rows/s (%.3f s)\n", rows / sortIntSeconds, sortIntSeconds);
  std::printf("sort name;line_nr:      %10.0f rows/s (%.3f s)\n", rows / sortTextSeconds, sortTextSeconds);
  std::printf("findKey on id:          %10.0f lookups/s (%d of %d found)\n", lookups / lookupSeconds, found, lookups);
  std::printf("memory after append:    %zu bytes, %.2f bytes per cell\n", bytes, static_cast<double>(bytes) / cells);
  // Boolean bytes are charged to the other eight columns, so this is 1.25 times the per-cell
  // figure.
  std::printf("  per integer or text cell (all bytes over the 8 non-Boolean columns): %.2f\n",
              static_cast<double>(bytes) / (static_cast<double>(rows) * 8));
  // The difference from the figure after append is what filtering, sorting and the id index still
  // hold.
  std::printf("memory with views:      %zu bytes, %.2f bytes per cell\n", t.memoryUsage(),
              static_cast<double>(t.memoryUsage()) / cells);
  std::printf("peak resident memory:   %ld kB\n", peakKilobytes());
  return 0;
}
