#include "import/derived_tables.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "db/active_record.h"
#include "db/active_record_repository.h"
#include "db/data_base.h"
#include "import/background_row_writer.h"
#include "import/dpc_count_calculator.h"
#include "import/snapshot_rows.h"
#include "store/row_builder.h"
#include "store/snapshot_schema.h"
#include "support/text.h"

namespace qm::import {

namespace {

// The node and dpc tables of the last run while the new ones are built from them.
constexpr const char* kEarlierNodeTable = "node_earlier";
constexpr const char* kEarlierDpcTable = "dpc_earlier";

bool hasTable(db::DataBase& db, const std::string& name) {
  std::vector<std::string> tables;
  db.getTableNames(tables);
  for (const auto& t : tables)
    if (text::equalsIgnoreCase(t, name)) return true;
  return false;
}

// The pass that makes rows of a dependency kind, 1 to 7; 0 for a kind no pass makes.
int passOf(const std::string& dpcType) {
  static const char* kKinds[] = {"E", "R", "P", "A", "U", "I", "O"};
  for (int i = 0; i < 7; ++i)
    if (dpcType == kKinds[i]) return i + 1;
  return 0;
}

// The row count when the ids run from 1 to the largest with none missing (the table was
// written whole, its marker row last, or as a prefix by the older order); else 0.
std::int64_t gaplessRowCount(db::DataBase& db, const std::string& table) {
  // One aggregate per statement: each alone is answered from the tree without reading rows.
  const std::string from = " FROM " + db.quoteIdentifier(table);
  std::int64_t count = db.getCount("SELECT COUNT(*)" + from);
  if (count == 0) return 0;
  return count == db.getCount("SELECT COALESCE(MAX(id), 0)" + from) &&
                 db.getCount("SELECT COALESCE(MIN(id), 0)" + from) == 1
             ? count
             : 0;
}

std::vector<int> ids(db::DataBase& db, const std::string& sql) {
  std::vector<int> out;
  auto cursor = db.openQuery(sql);
  while (cursor->next()) out.push_back(static_cast<int>(cursor->integer(0)));
  return out;
}

// The columns a new node table gets, in order, and (SQLite) its index as created.
bool hasNodeTableSchema(db::DataBase& db) {
  const store::TableDef& table = *store::findTable("node");
  auto cursor = db.openQuery("SELECT * FROM node WHERE id = 0");
  cursor->next();
  auto columns = table.sqlColumns();
  if (cursor->columnCount() != static_cast<int>(columns.size())) return false;
  for (int c = 0; c < cursor->columnCount(); ++c)
    if (cursor->columnName(c) != columns[static_cast<size_t>(c)].name) return false;
  // The indexes a store creates apart from its table, as they were created.
  auto statements = store::createTableStatements(table, db);
  for (size_t i = 2; i < statements.size(); ++i)
    if (db.getCount("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'node' AND sql = " +
                    db::DataBase::quoteString(statements[i])) != 1)
      return false;
  return true;
}

// Whether reading aside was asked to end; its result is then dropped.
bool stopRequested(const db::AsideStop* stop) { return stop && stop->requested(); }

// Reads the earlier tree's dir and file nodes; false when the table is not one the builder
// wrote whole, or when `stop` asks to end. Notes the files without a file node there: the dpc
// rows are usable only when every kept file has one.
bool readEarlierNodes(db::DataBase& db, EarlierDerivedTables& earlier, const db::AsideStop* stop) {
  if (!hasTable(db, "node")) return false;
  earlier.nodeCount = static_cast<int>(gaplessRowCount(db, "node"));
  if (earlier.nodeCount == 0) return false;
  struct FileNode {
    int id, codeFileId, lastId;
  };
  std::vector<FileNode> files;
  std::unordered_set<int> seen;
  const store::FieldMap<NodeRow>& fields = nodeRowFields();
  auto cursor = db.openQuery("SELECT " + fields.selectList(db) + " FROM " + db.quoteIdentifier("node") +
                             " WHERE file_id = 0 ORDER BY id");
  bool first = true;
  while (cursor->next()) {
    if (stopRequested(stop)) return false;
    NodeRow row = fields.read(*cursor);
    if (first && (row.id != 1 || row.nodeType != "dir" || row.parentId != 0)) return false;
    first = false;
    if (!files.empty() && files.back().lastId == 0) files.back().lastId = row.id - 1;
    if (row.nodeType == "file") {
      if (row.codeFileId <= 0 || !seen.insert(row.codeFileId).second) return false;
      files.push_back({row.id, row.codeFileId, 0});
    } else if (row.nodeType != "dir") {
      return false;
    }
    earlier.structuralNodes.push_back(std::move(row));
  }
  if (first) return false;
  if (!files.empty() && files.back().lastId == 0) files.back().lastId = earlier.nodeCount;
  for (const auto& f : files) earlier.fileNodeRanges[f.codeFileId] = {f.id, f.lastId};
  // A run that stopped may have cut the last file's subtree short: it is always rebuilt.
  for (size_t i = 0; i + 1 < files.size(); ++i)
    if (earlier.keptFileIds.count(files[i].codeFileId))
      earlier.subtrees[files[i].codeFileId] = {files[i].id, files[i].lastId, static_cast<int>(i)};
  earlier.nodeTableKeepable = hasNodeTableSchema(db);
  for (int id : earlier.keptFileIds)
    if (!seen.count(id)) earlier.uncoveredFileIds.push_back(id);
  return true;
}

// Reads the file of every earlier dpc row; false when the rows cannot stand for a fresh
// derivation (a kind no pass makes, names at the column limit whose lookup may have seen a
// longer text), or when `stop` asks to end. An update runs only on a snapshot whose last run
// completed, so the table holds every row the passes made.
bool readEarlierDpcRows(db::DataBase& db, EarlierDerivedTables& earlier, const db::AsideStop* stop) {
  if (!hasTable(db, "dpc")) return false;
  const store::TableDef& table = *store::findTable("dpc");
  auto limit = [&](const char* column) { return std::to_string(table.findColumn(column)->size); };
  struct DpcRowKind {
    int id = 0, fileId = 0;
    std::string dpcType;
  };
  static const store::FieldMap<DpcRowKind> fields{
      "dpc", {{"id", &DpcRowKind::id}, {"file_id", &DpcRowKind::fileId}, {"dpc_type", &DpcRowKind::dpcType}}};
  auto length = [&](const char* column) { return "LENGTH(" + db.quoteIdentifier(column) + ") >= " + limit(column); };
  // One walk in id order instead of a grouping, which would sort the table.
  auto cursor = db.openQuery("SELECT " + fields.selectList(db) + ", CASE WHEN " + length("dpc_object_namespace") +
                             " OR " + length("dpc_object_name") + " THEN 1 ELSE 0 END FROM " +
                             db.quoteIdentifier(table.tableName) + " ORDER BY id");
  const int atLimit = static_cast<int>(fields.fields().size());
  while (cursor->next()) {
    if (stopRequested(stop)) return false;
    DpcRowKind row = fields.read(*cursor);
    earlier.dpcFileIds.emplace_back(row.id, row.fileId);
    if (passOf(row.dpcType) == 0 || cursor->integer(atLimit) != 0) return false;
  }
  return true;
}

void writeNode(store::RowBuilder& rows, const NodeRow& n) {
  rows.append();
  nodeRowFields().write(n, rows);
  rows.post();
}

void writeDpcRow(store::RowBuilder& rows, int id, const DpcRow& r) {
  rows.append(id);
  dpcRowFields().write(r, rows);
  rows.post();
}

// The columns the builder writes; the others stay empty.
bool isBuilderColumn(const std::string& name) {
  for (const auto& field : nodeRowFields().fields())
    if (field.column->name == name) return true;
  return false;
}

// Copies earlier member nodes with their ids, parents and file node ids shifted.
std::string copyNodesSql(db::DataBase& db, const store::TableDef& table, int first, int last, int shift) {
  std::string columns, values;
  for (const auto& column : table.sqlColumns()) {
    std::string name = db.quoteIdentifier(column.name);
    bool shifted = column.name == "id" || column.name == "parent_id" || column.name == "file_id";
    columns += (columns.empty() ? "" : ", ") + name;
    std::string value = shifted ? name + " + (" + std::to_string(shift) + ")" : isBuilderColumn(column.name) ? name : "NULL";
    values += (values.empty() ? "" : ", ") + value;
  }
  return "INSERT INTO " + db.quoteIdentifier("node") + " (" + columns + ") SELECT " + values + " FROM " +
         db.quoteIdentifier(kEarlierNodeTable) + " WHERE id BETWEEN " + std::to_string(first) + " AND " +
         std::to_string(last) + " AND file_id <> 0";
}

std::string dropTableSql(db::DataBase& db, const std::string& table) {
  return "DROP TABLE IF EXISTS " + db.quoteIdentifier(table);
}

// Indexes built in one pass after the rows; SQLite's index names are global, so only once
// an earlier table is gone.
void addDpcIndexes(db::DataBase& db, BackgroundRowWriter& writer, const std::vector<std::string>& statements) {
  for (size_t i = 2; i < statements.size(); ++i) writer.run(statements[i], false);
  // Apart, so that a server builds them on two connections at once.
  writer.run(store::addIndexSql(store::dpcIndex(), db), false);
  writer.run(store::addIndexSql(incomingDpcIndex(), db), false);
}

// Sets the dependency code and file of the rows depending on one namespace and name as the
// passes make them from the classes and enums there are now; names compared exactly.
std::string resolveDpcSql(db::DataBase& db, const DpcTypeIndex& index, const std::string& ns, const std::string& name) {
  auto row = [&](const char* dpcType) {
    DpcRow r;
    r.dpcType = dpcType;
    r.dpcObjectType = "C";
    r.dpcObjectNamespace = ns;
    r.dpcObjectName = name;
    index.resolve(r);
    return r;
  };
  DpcRow member = row("R"), argument = row("A"), other = row("E");
  auto code = [](const DpcRow& r) { return "'" + r.dpcObjectType + "'"; };
  auto file = [](const DpcRow& r) { return std::to_string(r.dpcFileId); };
  std::string nsValue = db.exactTextLiteral(ns), nameValue = db.exactTextLiteral(name);
  auto exactly = [&](const char* column, const std::string& value) { return db.andBinaryEquals(column, value); };
  return "UPDATE " + db.quoteIdentifier("dpc") + " SET dpc_object_type = CASE WHEN dpc_type = 'A' THEN " +
         code(argument) + " WHEN dpc_type IN ('R', 'P') THEN " + code(member) +
         " ELSE dpc_object_type END, dpc_file_id = CASE WHEN dpc_type = 'A' THEN " + file(argument) +
         " WHEN dpc_type IN ('R', 'P') THEN " + file(member) + " ELSE " + file(other) +
         " END WHERE dpc_type IN ('A', 'R', 'P', 'E', 'O') AND dpc_object_type IN ('C', 'E')"
         " AND dpc_object_namespace = " + nsValue + " AND dpc_object_name = " + nameValue +
         exactly("dpc_object_namespace", nsValue) + exactly("dpc_object_name", nameValue);
}

struct CopyRun {
  int first, last, shift;
};

// Ids a moving SQLite node takes on the way; every real id lies below.
constexpr std::int64_t kParkedIds = std::int64_t{1} << 30;

// "id IN (...)" lists of at most 500 ids.
std::vector<std::string> idLists(const std::vector<int>& ids) {
  std::vector<std::string> lists;
  for (size_t start = 0; start < ids.size(); start += 500) {
    std::string list;
    for (size_t i = start; i < ids.size() && i < start + 500; ++i) list += (list.empty() ? "" : ",") + std::to_string(ids[i]);
    lists.push_back("id IN (" + list + ")");
  }
  return lists;
}

bool sameNode(const NodeRow& a, const NodeRow& b) {
  return a.id == b.id && a.name == b.name && a.nodeType == b.nodeType && a.parentId == b.parentId &&
         a.level == b.level && a.codeFileId == b.codeFileId && a.access == b.access && a.isReadonly == b.isReadonly &&
         a.isStatic == b.isStatic && a.isFinal == b.isFinal && a.isAbstract == b.isAbstract && a.fileId == b.fileId &&
         a.lineNr == b.lineNr && a.charNr == b.charNr;
}

// The earlier "dir" and "file" nodes an in-place update keeps: those the new tree makes again
// with every column the same, outside the runs that move. The root is always written anew.
std::unordered_set<int> keptStructuralNodes(const EarlierDerivedTables& earlier, const std::vector<NodeRow>& made,
                                            const std::vector<CopyRun>& runs) {
  std::unordered_map<int, const NodeRow*> before;
  for (const auto& n : earlier.structuralNodes) before.emplace(n.id, &n);
  std::unordered_set<int> kept;
  auto run = runs.begin();
  for (const auto& n : made) {
    if (n.fileId != 0 || n.id == 1) continue;
    auto it = before.find(n.id);
    if (it == before.end() || !sameNode(*it->second, n)) continue;
    while (run != runs.end() && run->last < n.id) ++run;
    if (run != runs.end() && run->first <= n.id && run->shift != 0) continue;
    kept.insert(n.id);
  }
  return kept;
}

// Turns the earlier table into the new one where it stands: everything but the runs taken
// over and the kept dir and file nodes goes, the runs move to their new ids, and the caller
// then adds the rest. The mapping keeps the order of the rows, so no row meets another when
// the runs moving down go first, lowest first, and then those moving up, highest first:
// MySQL updates in the order asked for; SQLite, which does not promise an order, parks the
// moving rows above every real id on the way.
std::vector<std::string> updateInPlaceSql(db::DataBase& db, const EarlierDerivedTables& earlier,
                                          const std::vector<CopyRun>& runs, const std::unordered_set<int>& keptNodes) {
  const std::string node = db.quoteIdentifier("node");
  const bool inGivenOrder = db.updatesInGivenOrder();
  std::vector<std::string> sql;
  std::vector<int> structural;
  for (const auto& n : earlier.structuralNodes)
    if (!keptNodes.count(n.id)) structural.push_back(n.id);
  for (const auto& list : idLists(structural)) sql.push_back("DELETE FROM " + node + " WHERE " + list);
  // Members only: the dir and file nodes went above or stay.
  std::string outside;
  int from = 1;
  for (const auto& run : runs) {
    if (run.first > from) outside += " OR id BETWEEN " + std::to_string(from) + " AND " + std::to_string(run.first - 1);
    from = run.last + 1;
  }
  sql.push_back("DELETE FROM " + node + " WHERE file_id <> 0 AND (id >= " + std::to_string(from) + outside + ")");
  auto move = [&](const CopyRun& run, const char* order) {
    std::string shift = " + (" + std::to_string(run.shift) + ")";
    std::string parked = inGivenOrder ? std::string() : " + " + std::to_string(kParkedIds);
    sql.push_back("UPDATE " + node + " SET id = id" + shift + parked + ", parent_id = parent_id" + shift +
                  ", file_id = file_id" + shift + " WHERE id BETWEEN " + std::to_string(run.first) + " AND " +
                  std::to_string(run.last) + (inGivenOrder ? std::string(" ORDER BY id ") + order : std::string()));
  };
  bool anyMoved = false;
  for (const auto& run : runs) {
    if (run.shift >= 0) continue;
    move(run, "ASC");
    anyMoved = true;
  }
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (run->shift <= 0) continue;
    move(*run, "DESC");
    anyMoved = true;
  }
  if (!anyMoved) return sql;
  if (!inGivenOrder)
    sql.push_back("UPDATE " + node + " SET id = id - " + std::to_string(kParkedIds) + " WHERE id >= " +
                  std::to_string(kParkedIds));
  if (std::string reset = db.idCounterResetSql("node"); !reset.empty()) sql.push_back(reset);
  return sql;
}

}  // namespace

namespace {

// The part of the earlier tables the node table gives; empty when it cannot be used.
EarlierDerivedTables readEarlierNodeTable(db::DataBase& db, const std::vector<int>& storedFileIds,
                                          const db::AsideStop* stop) {
  EarlierDerivedTables earlier;
  earlier.keptFileIds.insert(storedFileIds.begin(), storedFileIds.end());
  if (!readEarlierNodes(db, earlier, stop)) return {};
  return earlier;
}

// Once the dpc rows are read: whether they may stand for a fresh derivation.
void settleDpcRows(EarlierDerivedTables& earlier, bool readable) {
  earlier.dpcReadable = readable;
  earlier.dpcUsable = readable && earlier.uncoveredFileIds.empty();
}

}  // namespace

EarlierDerivedTables readEarlierDerivedTables(db::DataBase& db, const std::vector<int>& storedFileIds) {
  EarlierDerivedTables earlier = readEarlierNodeTable(db, storedFileIds, nullptr);
  if (earlier.nodeCount > 0) settleDpcRows(earlier, readEarlierDpcRows(db, earlier, nullptr));
  return earlier;
}

db::WorkAside<EarlierDerivedTables> readEarlierDerivedTablesAside(const db::DataBase& db,
                                                                  std::vector<int> storedFileIds) {
  auto read = [ids = std::move(storedFileIds)](db::DataBase& connection, const db::AsideStop& stop) {
    // The dpc rows on a connection of their own, while the node table is read; asked to end
    // when this reading ends early.
    db::WorkAside<std::pair<bool, EarlierDerivedTables>> dpc(connection, [](db::DataBase& c,
                                                                            const db::AsideStop& dpcStop) {
      EarlierDerivedTables part;
      bool readable = readEarlierDpcRows(c, part, &dpcStop);
      return std::make_pair(readable, std::move(part));
    });
    EarlierDerivedTables earlier = readEarlierNodeTable(connection, ids, &stop);
    if (earlier.nodeCount == 0) return earlier;
    auto [readable, part] = dpc.get();
    earlier.dpcFileIds = std::move(part.dpcFileIds);
    settleDpcRows(earlier, readable);
    return earlier;
  };
  return db::WorkAside<EarlierDerivedTables>(db, std::move(read));
}

TypeKeys loadTypeKeysOf(db::DataBase& db, const std::vector<int>& fileIds) {
  TypeKeys keys;
  if (fileIds.empty()) return keys;
  for (const char* type : {"class", "enum"})
    for (auto& key : loadDpcTypeKeys(db, type, &fileIds)) keys.emplace_back(std::move(key.ns), std::move(key.name));
  return keys;
}

RemovedRowIds forgetRemovedFiles(EarlierDerivedTables& earlier, const std::vector<int>& removedFileIds,
                                 TypeKeys removedTypeKeys) {
  std::unordered_set<int> removed(removedFileIds.begin(), removedFileIds.end());
  RemovedRowIds known;
  if (earlier.nodeCount > 0) {
    std::vector<RemovedRowIds::NodeRange> ranges;
    bool all = true;
    for (int id : removedFileIds) {
      auto it = earlier.fileNodeRanges.find(id);
      if (it == earlier.fileNodeRanges.end()) {
        all = false;
        break;
      }
      ranges.push_back({id, it->second.first, it->second.second});
    }
    if (all) known.nodeRanges = std::move(ranges);
  }
  // The earlier dpc rows of the removed files, in id order, from the walk that checked the table.
  if (earlier.dpcReadable) {
    known.dpcIds.emplace();
    for (const auto& [id, fileId] : earlier.dpcFileIds)
      if (removed.count(fileId)) known.dpcIds->push_back(id);
  }

  for (int id : removedFileIds) {
    earlier.keptFileIds.erase(id);
    earlier.subtrees.erase(id);
  }
  // The removal takes a removed file's own node with its members. A file read again may get
  // its old id back, and its new node would then equal the earlier one in every column: it
  // must not count as one the table still holds.
  std::erase_if(earlier.structuralNodes,
                [&](const NodeRow& n) { return n.nodeType == "file" && removed.count(n.codeFileId) > 0; });
  bool covered = true;
  for (int id : earlier.uncoveredFileIds) covered = covered && removed.count(id) > 0;
  earlier.dpcUsable = earlier.dpcReadable && covered;
  if (!earlier.dpcUsable) return known;
  for (const auto& [id, fileId] : earlier.dpcFileIds)
    if (!removed.count(fileId)) earlier.keptDpcMaxId = std::max(earlier.keptDpcMaxId, id);
  earlier.removedTypeKeys = std::move(removedTypeKeys);
  return known;
}

int buildNodeTable(db::DataBase& db, BackgroundRowWriter& writer, const EarlierDerivedTables* earlier,
                   const DerivedTableEvents& events) {
  const store::TableDef& table = *store::findTable("node");
  bool reuse = earlier && !earlier->subtrees.empty();
  std::vector<int> toBuild;
  if (reuse)
    for (int id : ids(db, "SELECT id FROM file ORDER BY id"))
      if (!earlier->subtrees.count(id)) toBuild.push_back(id);
  NodeSource source = loadNodeSource(db, reuse ? &toBuild : nullptr);

  NodeBuilder builder;
  if (reuse)
    builder.onStart = [&](int) {
      if (events.onNodeStart) events.onNodeStart(earlier->nodeCount);
    };
  else
    builder.onStart = events.onNodeStart;
  builder.onProgress = events.onNodeProgress;
  std::vector<std::string> statements = store::createTableStatements(table, db);
  const std::string dropEarlier = dropTableSql(db, kEarlierNodeTable);
  writer.run(dropEarlier, true);
  // A table an earlier build set aside would hold the names of the dpc indexes.
  writer.run(dropTableSql(db, kEarlierDpcTable), true);
  // Dependency rows are derived after the tree: none may outlive a tree that is rebuilt, and
  // usable ones stay where they are.
  if (!earlier || !earlier->dpcUsable)
    writer.run(store::createTableStatements(*store::findTable("dpc"), db)[0], true);
  db.setTableColumns(table.tableName, table.sqlColumns());
  db::ActiveRecord record("node", [&db](db::ActiveRecord& r) { db.save(r); });
  store::RowBuilder nodeRows(record, table);
  BackgroundRowWriter::Attachment attached;
  std::optional<NodeRow> root;
  int count = 0;
  bool indexesToBuild = true;
  if (!reuse) {
    writer.run(statements[0], true);
    writer.run(statements[1], true);
    attached = writer.attach(record);
    builder.onNode = [&](const NodeRow& n) {
      if (n.id == 1)
        root = n;
      else
        writeNode(nodeRows, n);
    };
    count = builder.execute(source);
  } else {
    // The nodes made and the runs taken over are known only at the end, which decides
    // whether the earlier table is updated in place or copied.
    std::vector<NodeRow> made;
    std::vector<CopyRun> runs;
    builder.onNode = [&](const NodeRow& n) { made.push_back(n); };
    builder.earlierSubtrees = &earlier->subtrees;
    builder.onCopy = [&](int first, int last, int shift) { runs.push_back({first, last, shift}); };
    count = builder.execute(source);
    std::int64_t moved = 0;
    // Moving in place needs the runs in the earlier table's order; a table that placed the
    // files otherwise (by id, as older builds did) is copied.
    bool inOrder = true;
    for (size_t i = 0; i < runs.size(); ++i) {
      if (runs[i].shift != 0) moved += runs[i].last - runs[i].first + 1;
      if (i > 0 && runs[i].first <= runs[i - 1].last) inOrder = false;
    }
    // Moving a row in place costs several times copying it once and building the index anew
    // (a store that cannot order its updates moves it twice, parking it on the way).
    std::int64_t inPlaceShare = db.updatesInGivenOrder() ? 3 : 5;
    std::unordered_set<int> keptNodes;
    if (earlier->nodeTableKeepable && inOrder && moved * inPlaceShare <= earlier->nodeCount && count < kParkedIds) {
      keptNodes = keptStructuralNodes(*earlier, made, runs);
      for (const auto& statement : updateInPlaceSql(db, *earlier, runs, keptNodes)) writer.run(statement, true);
      indexesToBuild = false;
    } else {
      writer.run(db.renameTableSql("node", kEarlierNodeTable), true);
      writer.run(statements[0], true);
      writer.run(statements[1], true);
      for (const auto& run : runs) writer.run(copyNodesSql(db, table, run.first, run.last, run.shift), true);
    }
    attached = writer.attach(record);
    for (const auto& n : made)
      if (n.id == 1)
        root = n;
      else if (!keptNodes.count(n.id))
        writeNode(nodeRows, n);
  }
  // SQLite's index names are global: the earlier table goes before the new index comes.
  writer.run(dropEarlier, true);
  // An index built in one pass after the rows is much cheaper than one grown row by row.
  if (indexesToBuild)
    for (size_t i = 2; i < statements.size(); ++i) writer.run(statements[i], false);
  // The root goes last, after every other row: a table that has it was written whole.
  if (root) writeNode(nodeRows, *root);
  attached.release();
  return count;
}

namespace {

DpcInput loadDpcInput(db::DataBase& db, const EarlierDerivedTables* earlier) {
  DpcInput input;
  bool reuse = earlier && earlier->dpcUsable;
  std::vector<int> newFiles;
  if (reuse)
    for (int id : ids(db, "SELECT id FROM file ORDER BY id"))
      if (!earlier->keptFileIds.count(id)) newFiles.push_back(id);
  input.source = loadDpcSource(db, reuse ? &newFiles : nullptr);
  if (!reuse) {
    input.index.emplace(input.source.classes, input.source.enums);
    return input;
  }
  // Only the new files' rows are read; names are looked up among every class and enum.
  input.index.emplace(loadDpcTypeKeys(db, "class"), loadDpcTypeKeys(db, "enum"));
  return input;
}

}  // namespace

DpcInputReader::DpcInputReader(const db::DataBase& db, const EarlierDerivedTables* earlier)
    : input_(db, [earlier](db::DataBase& connection, const db::AsideStop&) { return loadDpcInput(connection, earlier); }) {}

DpcInputReader::~DpcInputReader() = default;

DpcInput DpcInputReader::take() { return input_.get(); }

int buildDpcTable(db::DataBase& db, BackgroundRowWriter& writer, const EarlierDerivedTables* earlier,
                  const std::function<bool(const std::string&)>& isInternalClass, const DerivedTableEvents& events,
                  DpcInputReader* reader) {
  bool reuse = earlier && earlier->dpcUsable;
  DpcInput input = reader ? reader->take() : loadDpcInput(db, earlier);
  const DpcSource& source = input.source;
  std::optional<DpcTypeIndex>& index = input.index;

  const store::TableDef& table = *store::findTable("dpc");
  std::vector<std::string> statements = store::createTableStatements(table, db);
  if (!reuse) {
    writer.run(statements[0], true);
    writer.run(statements[1], true);
  }
  db.setTableColumns(table.tableName, table.sqlColumns());
  db::ActiveRecordRepository repository(db);
  auto& record = repository.activeRecordDpc();
  store::RowBuilder dpcRows(record, table);
  auto attached = writer.attach(record);

  int made = 0;
  std::optional<DpcRow> first;
  DpcDataSetBuilder builder;
  builder.isInternalClass = isInternalClass;
  builder.onStart = events.onDpcStart;
  builder.onProgress = events.onDpcProgress;
  if (!reuse) {
    builder.onRow = [&](const DpcRow& row) {
      if (++made == 1)
        first = row;
      else
        writeDpcRow(dpcRows, made, row);
    };
    builder.execute(source, *index);
    addDpcIndexes(db, writer, statements);
  } else {
    // The kept rows keep their ids; the rows of new and re-read files follow the largest of
    // them, in the order the passes make them.
    builder.onRow = [&](const DpcRow& row) { writeDpcRow(dpcRows, earlier->keptDpcMaxId + ++made, row); };
    builder.execute(source, *index);
    // A kept row's dependency code and file change only with the classes and enums of its
    // dependency's name, and only removed and new files change those.
    std::set<std::pair<std::string, std::string>> keys(earlier->removedTypeKeys.begin(), earlier->removedTypeKeys.end());
    for (const auto* types : {&source.classes, &source.enums})
      for (const auto& t : *types) keys.emplace(t.ns, t.name);
    for (const auto& [ns, name] : keys) writer.run(resolveDpcSql(db, *index, ns, name), true);
  }
  writer.run(dropTableSql(db, kEarlierNodeTable), true);
  // A full derivation's row 1 goes last, after every other row.
  if (first) writeDpcRow(dpcRows, 1, *first);
  writer.finish();
  repository.flush();
  return made;
}

}  // namespace qm::import
