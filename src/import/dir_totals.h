#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "import/snapshot_rows.h"

namespace qm::db {
class DataBase;
}

namespace qm::import {

// The figures of every file at or below one directory.
struct DirTotal {
  std::int64_t size = 0, lines = 0, files = 0, functions = 0, methods = 0, classes = 0, enums = 0, interfaces = 0,
               traits = 0, tokens = 0;
  std::unordered_set<std::string> nameSpaces;
};

// The count columns of the dir rows: each directory sums the files at or below it. The root
// ("/") keeps no totals, as the dir rows of the listing never name it.
class DirTotals {
 public:
  // A directory to total, by its dir row's name ("/src").
  void addDir(const std::string& name);
  // Adds the file's figures to its own directory and to each listed one above it.
  void add(const FileFigures& file);
  // The totals of a directory given to addDir; an empty total for any other.
  const DirTotal& of(const std::string& name) const;

 private:
  std::unordered_map<std::string, DirTotal> totals_;
};

// Reads every file and dir row and writes each dir row's totals.
void writeDirTotals(db::DataBase& db);

}  // namespace qm::import
