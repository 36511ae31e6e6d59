#include "import/derived_tables.h"

#include <optional>

#include "db/active_record.h"
#include "db/active_record_repository.h"
#include "db/data_base.h"
#include "import/background_row_writer.h"
#include "import/snapshot_rows.h"
#include "store/snapshot_schema.h"
#include "support/text.h"

namespace qm::import {

namespace {

// The node table of the last run while the new one is built from it.
constexpr const char* kEarlierNodeTable = "node_earlier";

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
  auto cursor = db.openQuery("SELECT COUNT(*), COALESCE(MAX(id), 0), COALESCE(MIN(id), 0) FROM " +
                             db.quoteIdentifier(table));
  if (!cursor->next()) return 0;
  std::int64_t count = cursor->integer(0);
  return count > 0 && count == cursor->integer(1) && cursor->integer(2) == 1 ? count : 0;
}

std::vector<int> ids(db::DataBase& db, const std::string& sql) {
  std::vector<int> out;
  auto cursor = db.openQuery(sql);
  while (cursor->next()) out.push_back(static_cast<int>(cursor->integer(0)));
  return out;
}

// Reads the earlier tree's dir and file nodes; false when the table is not one the builder
// wrote whole. Every kept file must have its file node there for the dpc rows to be usable.
bool readEarlierNodes(db::DataBase& db, EarlierDerivedTables& earlier, bool& coversKeptFiles) {
  coversKeptFiles = false;
  if (!hasTable(db, "node")) return false;
  earlier.nodeCount = static_cast<int>(gaplessRowCount(db, "node"));
  if (earlier.nodeCount == 0) return false;
  struct FileNode {
    int id, codeFileId, lastId;
  };
  std::vector<FileNode> files;
  std::unordered_set<int> seen;
  auto cursor = db.openQuery("SELECT id, node_type, code_file_id, parent_id FROM node WHERE file_id = 0 ORDER BY id");
  bool first = true;
  while (cursor->next()) {
    int id = static_cast<int>(cursor->integer(0));
    std::string_view type = cursor->text(1);
    if (first && (id != 1 || type != "dir" || cursor->integer(3) != 0)) return false;
    first = false;
    if (!files.empty() && files.back().lastId == 0) files.back().lastId = id - 1;
    if (type == "file") {
      int codeFileId = static_cast<int>(cursor->integer(2));
      if (codeFileId <= 0 || !seen.insert(codeFileId).second) return false;
      files.push_back({id, codeFileId, 0});
    } else if (type != "dir") {
      return false;
    }
  }
  if (first) return false;
  if (!files.empty() && files.back().lastId == 0) files.back().lastId = earlier.nodeCount;
  // A run that stopped may have cut the last file's subtree short: it is always rebuilt.
  for (size_t i = 0; i + 1 < files.size(); ++i)
    if (earlier.keptFileIds.count(files[i].codeFileId))
      earlier.subtrees[files[i].codeFileId] = {files[i].id, files[i].lastId, static_cast<int>(i)};
  coversKeptFiles = true;
  for (int id : earlier.keptFileIds) coversKeptFiles = coversKeptFiles && seen.count(id) > 0;
  return true;
}

// Reads the earlier dpc rows of the kept files; false when they cannot stand for a fresh
// derivation (gaps, rows out of pass order, rows of unknown files, names at the column limit
// whose lookup may have seen a longer text).
bool readEarlierDpcRows(db::DataBase& db, const std::vector<int>& removedFileIds, EarlierDerivedTables& earlier) {
  if (!hasTable(db, "dpc") || gaplessRowCount(db, "dpc") == 0) return false;
  const store::TableDef& table = *store::findTable("dpc");
  size_t nsLimit = static_cast<size_t>(table.findColumn("dpc_object_namespace")->size);
  size_t nameLimit = static_cast<size_t>(table.findColumn("dpc_object_name")->size);
  std::unordered_set<int> removed(removedFileIds.begin(), removedFileIds.end());
  auto cursor = db.openQuery(
      "SELECT object_type, object_namespace, object_name, dpc_object_type, dpc_object_namespace, dpc_object_name, "
      "dpc_type, dpc_file_id, file_id, line_nr, char_nr FROM dpc ORDER BY id");
  int lastPass = 0;
  while (cursor->next()) {
    for (int c = 0; c < 11; ++c)
      if (cursor->isNull(c)) return false;
    DpcRow row{std::string(cursor->text(0)),
               std::string(cursor->text(1)),
               std::string(cursor->text(2)),
               std::string(cursor->text(3)),
               std::string(cursor->text(4)),
               std::string(cursor->text(5)),
               std::string(cursor->text(6)),
               static_cast<int>(cursor->integer(7)),
               static_cast<int>(cursor->integer(8)),
               static_cast<int>(cursor->integer(9)),
               static_cast<int>(cursor->integer(10))};
    int pass = passOf(row.dpcType);
    if (pass < lastPass || pass == 0) return false;
    lastPass = pass;
    if (text::utf8Length(row.dpcObjectNamespace) >= nsLimit || text::utf8Length(row.dpcObjectName) >= nameLimit)
      return false;
    if (removed.count(row.fileId)) continue;
    if (!earlier.keptFileIds.count(row.fileId)) return false;
    earlier.dpcRows.push_back(std::move(row));
  }
  return true;
}

void setNodeFields(db::ActiveRecord& record, const NodeRow& n) {
  record.append();
  record.idField().setAsInteger(n.id);
  record.fieldByName("name").setAsString(n.name);
  record.fieldByName("node_type").setAsString(n.nodeType);
  record.fieldByName("parent_id").setAsInteger(n.parentId);
  record.fieldByName("level").setAsInteger(n.level);
  record.fieldByName("code_file_id").setAsInteger(n.codeFileId);
  record.fieldByName("access").setAsString(n.access);
  record.fieldByName("is_readonly").setAsBoolean(n.isReadonly);
  record.fieldByName("is_static").setAsBoolean(n.isStatic);
  record.fieldByName("is_final").setAsBoolean(n.isFinal);
  record.fieldByName("is_abstract").setAsBoolean(n.isAbstract);
  record.fieldByName("file_id").setAsInteger(n.fileId);
  record.fieldByName("line_nr").setAsInteger(n.lineNr);
  record.fieldByName("char_nr").setAsInteger(n.charNr);
  record.post();
}

void setDpcFields(db::ActiveRecord& record, int id, const DpcRow& r) {
  record.append();
  record.idField().setAsInteger(id);
  record.fieldByName("object_type").setAsString(r.objectType);
  record.fieldByName("object_namespace").setAsString(r.objectNamespace);
  record.fieldByName("object_name").setAsString(r.objectName);
  record.fieldByName("dpc_object_type").setAsString(r.dpcObjectType);
  record.fieldByName("dpc_object_namespace").setAsString(r.dpcObjectNamespace);
  record.fieldByName("dpc_object_name").setAsString(r.dpcObjectName);
  record.fieldByName("dpc_type").setAsString(r.dpcType);
  record.fieldByName("dpc_file_id").setAsInteger(r.dpcFileId);
  record.fieldByName("file_id").setAsInteger(r.fileId);
  record.fieldByName("line_nr").setAsInteger(r.lineNr);
  record.fieldByName("char_nr").setAsInteger(r.charNr);
  record.post();
}

// Copies earlier member nodes with their ids, parents and file node ids shifted; every other
// column as it stands.
std::string copyNodesSql(db::DataBase& db, const store::TableDef& table, int first, int last, int shift) {
  std::string columns, values;
  for (const auto& column : table.sqlColumns()) {
    std::string name = db.quoteIdentifier(column.name);
    bool shifted = column.name == "id" || column.name == "parent_id" || column.name == "file_id";
    columns += (columns.empty() ? "" : ", ") + name;
    values += (values.empty() ? "" : ", ") + (shifted ? name + " + (" + std::to_string(shift) + ")" : name);
  }
  return "INSERT INTO " + db.quoteIdentifier("node") + " (" + columns + ") SELECT " + values + " FROM " +
         db.quoteIdentifier(kEarlierNodeTable) + " WHERE id BETWEEN " + std::to_string(first) + " AND " +
         std::to_string(last) + " AND file_id <> 0";
}

std::string renameToEarlierSql(db::DataBase& db) {
  if (db.dialect() == db::SqlDialect::MySql) return std::string("RENAME TABLE node TO ") + kEarlierNodeTable;
  return "ALTER TABLE " + db.quoteIdentifier("node") + " RENAME TO " + db.quoteIdentifier(kEarlierNodeTable);
}

}  // namespace

EarlierDerivedTables readEarlierDerivedTables(db::DataBase& db, const std::vector<int>& storedFileIds,
                                              const std::vector<int>& removedFileIds) {
  EarlierDerivedTables earlier;
  std::unordered_set<int> removed(removedFileIds.begin(), removedFileIds.end());
  for (int id : storedFileIds)
    if (!removed.count(id)) earlier.keptFileIds.insert(id);
  bool coversKeptFiles = false;
  if (!readEarlierNodes(db, earlier, coversKeptFiles)) return {};
  if (coversKeptFiles) earlier.dpcUsable = readEarlierDpcRows(db, removedFileIds, earlier);
  if (!earlier.dpcUsable) earlier.dpcRows.clear();
  return earlier;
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

  std::vector<std::string> statements = store::createTableStatements(table, db.dialect());
  const std::string dropEarlier = "DROP TABLE IF EXISTS " + db.quoteIdentifier(kEarlierNodeTable);
  writer.run(dropEarlier, true);
  // Dependency rows are derived after the tree: none may outlive a tree that is rebuilt.
  writer.run(store::createTableStatements(*store::findTable("dpc"), db.dialect())[0], true);
  if (reuse) writer.run(renameToEarlierSql(db), true);
  writer.run(statements[0], true);
  writer.run(statements[1], true);
  db.setTableColumns(table.tableName, table.sqlColumns());

  db::ActiveRecord record("node", [&db](db::ActiveRecord& r) { db.save(r); });
  writer.attach(record);
  NodeBuilder builder;
  if (reuse)
    builder.onStart = [&](int) {
      if (events.onNodeStart) events.onNodeStart(earlier->nodeCount);
    };
  else
    builder.onStart = events.onNodeStart;
  builder.onProgress = events.onNodeProgress;
  std::optional<NodeRow> root;
  builder.onNode = [&](const NodeRow& n) {
    if (n.id == 1)
      root = n;
    else
      setNodeFields(record, n);
  };
  if (reuse) {
    builder.earlierSubtrees = &earlier->subtrees;
    builder.onCopy = [&](int first, int last, int shift) {
      writer.run(copyNodesSql(db, table, first, last, shift), true);
    };
  }
  int count = builder.execute(source);
  // The root goes last, after every other row: a table that has it was written whole.
  writer.run(dropEarlier, true);
  if (root) setNodeFields(record, *root);
  writer.detach(record);
  // An index built in one pass after the rows is much cheaper than one grown row by row.
  for (size_t i = 2; i < statements.size(); ++i) writer.run(statements[i], false);
  return count;
}

int buildDpcTable(db::DataBase& db, BackgroundRowWriter& writer, const EarlierDerivedTables* earlier,
                  const std::function<bool(const std::string&)>& isInternalClass, const DerivedTableEvents& events) {
  bool reuse = earlier && earlier->dpcUsable;
  std::vector<int> newFiles;
  if (reuse)
    for (int id : ids(db, "SELECT id FROM file ORDER BY id"))
      if (!earlier->keptFileIds.count(id)) newFiles.push_back(id);
  DpcSource source = loadDpcSource(db, reuse ? &newFiles : nullptr);
  std::optional<DpcTypeIndex> index;
  if (reuse) {
    auto types = [&](const char* table) {
      std::vector<DpcSource::Type> rows;
      auto cursor = db.openQuery("SELECT file_id, namespace, name FROM " + db.quoteIdentifier(table) + " ORDER BY id");
      while (cursor->next()) {
        DpcSource::Type t;
        t.fileId = static_cast<int>(cursor->integer(0));
        t.ns = std::string(cursor->text(1));
        t.name = std::string(cursor->text(2));
        rows.push_back(std::move(t));
      }
      return rows;
    };
    index.emplace(types("class"), types("enum"));
  } else {
    index.emplace(source.classes, source.enums);
  }

  const store::TableDef& table = *store::findTable("dpc");
  std::vector<std::string> statements = store::createTableStatements(table, db.dialect());
  writer.run(statements[0], true);
  writer.run(statements[1], true);
  for (size_t i = 2; i < statements.size(); ++i) writer.run(statements[i], false);
  writer.run(store::addIndexSql(store::dpcIndex(), db.dialect()), false);
  db.setTableColumns(table.tableName, table.sqlColumns());
  db::ActiveRecordRepository repository(db);
  auto& record = repository.activeRecordDpc();
  writer.attach(record);

  int made = 0;
  std::optional<DpcRow> first;
  auto emit = [&](const DpcRow& row) {
    if (++made == 1)
      first = row;
    else
      setDpcFields(record, made, row);
  };
  DpcDataSetBuilder builder;
  builder.isInternalClass = isInternalClass;
  builder.onStart = events.onDpcStart;
  builder.onProgress = events.onDpcProgress;
  if (reuse) {
    // Within a pass the rows follow their source rows' ids, and a new file's rows have
    // higher ids than every kept one: each pass is its kept rows, then the new files' rows.
    std::vector<std::vector<DpcRow>> fresh(8);
    builder.onRow = [&](const DpcRow& row) { fresh[static_cast<size_t>(passOf(row.dpcType))].push_back(row); };
    builder.execute(source, *index);
    size_t next = 0;
    const auto& kept = earlier->dpcRows;
    for (int pass = 1; pass <= 7; ++pass) {
      for (; next < kept.size() && passOf(kept[next].dpcType) == pass; ++next) {
        DpcRow row = kept[next];
        index->resolve(row);
        emit(row);
      }
      for (const auto& row : fresh[static_cast<size_t>(pass)]) emit(row);
    }
  } else {
    builder.onRow = emit;
    builder.execute(source, *index);
  }
  // Row 1 goes last, after every other row: a table that has it was written whole.
  writer.run("DROP TABLE IF EXISTS " + db.quoteIdentifier(kEarlierNodeTable), true);
  if (first) setDpcFields(record, 1, *first);
  writer.finish();
  repository.flush();
  return made;
}

}  // namespace qm::import
