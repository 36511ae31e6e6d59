/*
 * Sums the figures of files up the directory tree in memory, then stores the sums in the dir rows.
 * Directories have to be registered before files are added, because a file counts only toward
 * names already in the map. The writing step then looks each row's totals up by that same name.
 */
#include "import/dir_totals.h"

#include <string_view>
#include <vector>

#include "db/active_record.h"
#include "db/data_base.h"
#include "db/transaction.h"
#include "store/row_builder.h"

namespace qm::import {

void DirTotals::addDir(const std::string& name) {
  // A repeated name keeps the sums it already has.
  if (name != "/") totals_.try_emplace(name);
}

void DirTotals::add(const FileFigures& file) {
  // The file's directory, then each one above it: "/a/b", "/a".
  std::string_view dir = file.dirName;
  // "/a/b" is cut to "/a", whose only slash is at 0, so the next cut leaves an empty name and ends
  // the loop.
  while (dir.size() > 1) {
    auto found = totals_.find(std::string(dir));
    if (found != totals_.end()) {
      DirTotal& t = found->second;
      ++t.files;
      t.size += file.size;
      t.lines += file.lines;
      t.functions += file.functions;
      t.methods += file.methods;
      t.classes += file.classes;
      t.enums += file.enums;
      t.interfaces += file.interfaces;
      t.traits += file.traits;
      t.tokens += file.tokens;
      // A set, so a namespace shared by several files counts once per directory; files without one
      // add nothing.
      if (!file.ns.empty()) t.nameSpaces.insert(file.ns);
    }
    auto slash = dir.find_last_of('/');
    if (slash == std::string_view::npos) break;
    dir = dir.substr(0, slash);
  }
}

const DirTotal& DirTotals::of(const std::string& name) const {
  // Static, so the returned reference stays valid after the call.
  static const DirTotal none;
  auto found = totals_.find(name);
  return found == totals_.end() ? none : found->second;
}

void writeDirTotals(db::DataBase& db) {
  DirTotals totals;
  const std::vector<StoredName> dirs = loadStoredNames(db, "dir");
  for (const auto& dir : dirs) totals.addDir(dir.name);
  for (const auto& file : loadFileFigures(db)) totals.add(file);

  db::ActiveRecord record("dir", [&db](db::ActiveRecord& r) { db.save(r); });
  store::RowBuilder dirRows(record);
  // One transaction: each row on its own would write the table's pages to the log again.
  db::Transaction transaction(db);
  for (const auto& dir : dirs) {
    // A root row gets zeros here, since addDir skipped it.
    const DirTotal& t = totals.of(dir.name);
    dirRows.edit(dir.id);
    dirFigureFields().write({t.size, t.lines, t.files, static_cast<std::int64_t>(t.nameSpaces.size()), t.functions,
                             t.methods, t.classes, t.enums, t.interfaces, t.traits, t.tokens},
                            dirRows);
    dirRows.post();
  }
  db.flush();
  transaction.commit();
}

}  // namespace qm::import
