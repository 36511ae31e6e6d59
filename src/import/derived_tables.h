#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/work_aside.h"
#include "import/dpc_data_set_builder.h"
#include "import/file_data_remover.h"
#include "import/node_builder.h"

namespace qm::import {

class BackgroundRowWriter;

// What an update may take over from the node and dpc tables the last run wrote, read before
// the rows of deleted and changed files are removed. Only what provably equals a fresh build
// is kept: a table cut short, with gaps or out of order is not used at all.
struct EarlierDerivedTables {
  // Subtrees of unchanged files (by `file` row id) in the earlier node table.
  std::unordered_map<int, EarlierSubtree> subtrees;
  int nodeCount = 0;
  // The earlier table has the columns and indexes a new one would get, so it may be
  // updated in place where that moves fewer rows than a copy.
  bool nodeTableKeepable = false;
  // The earlier table's "dir" and "file" nodes, in id order.
  std::vector<NodeRow> structuralNodes;
  // Files the earlier tables were built for and that stay.
  std::unordered_set<int> keptFileIds;
  // The earlier dpc rows stay, and only the new files' rows are derived.
  bool dpcUsable = false;
  // The dpc table has only rows the passes make; usable once every file of the snapshot the
  // earlier tree has no node for is removed.
  bool dpcReadable = false;
  std::vector<int> uncoveredFileIds;
  // Node ids, first to last, of each file's subtree (its file node and members), by `file` row id.
  std::unordered_map<int, std::pair<int, int>> fileNodeRanges;
  // Id and file of every earlier dpc row, in id order; complete when dpcReadable.
  std::vector<std::pair<int, int>> dpcFileIds;
  // The largest id of the dpc rows that stay.
  int keptDpcMaxId = 0;
  // Namespace and name of the classes and enums of removed files: rows depending on these
  // may get another dependency code or file.
  std::vector<std::pair<std::string, std::string>> removedTypeKeys;
};

// `storedFileIds`: every `file` row before the update. Unchanged files keep their ids, so their
// earlier rows still describe them. Reads nothing of the files the update will remove, so it
// may run while they are being found.
EarlierDerivedTables readEarlierDerivedTables(db::DataBase& db, const std::vector<int>& storedFileIds);
// The same on a connection of its own; asked to stop, it ends soon with its result dropped.
db::WorkAside<EarlierDerivedTables> readEarlierDerivedTablesAside(const db::DataBase& db,
                                                                  std::vector<int> storedFileIds);
// Namespace and name of the classes and enums of the files.
using TypeKeys = std::vector<std::pair<std::string, std::string>>;
TypeKeys loadTypeKeysOf(db::DataBase& db, const std::vector<int>& fileIds);
// Leaves out the files about to be removed, before their node and dpc rows go, and says where
// those rows lie as far as the earlier tables know. `removedTypeKeys`: loadTypeKeysOf the
// removed files, read before their rows went.
RemovedRowIds forgetRemovedFiles(EarlierDerivedTables& earlier, const std::vector<int>& removedFileIds,
                                 TypeKeys removedTypeKeys);

struct DerivedTableEvents {
  std::function<void(int max)> onNodeStart, onDpcStart;
  std::function<void(int index)> onNodeProgress, onDpcProgress;
};

// Creates the `node` table anew and builds the tree on the writer; with `earlier`, the
// subtrees of unchanged files are copied inside the store from the earlier table. Returns the
// number of nodes. The `dpc` table goes first (set aside when its rows are taken over), since
// its rows belong to the tree.
int buildNodeTable(db::DataBase& db, BackgroundRowWriter& writer, const EarlierDerivedTables* earlier,
                   const DerivedTableEvents& events);

// The stored rows the dependency passes work on, with the classes and enums they look names
// up in.
struct DpcInput {
  DpcSource source;
  std::optional<DpcTypeIndex> index;
};

// Reads the dependency passes' rows on a connection of its own from creation on, so that the
// reading overlaps the node tree (which none of them belongs to). `earlier` must outlive it.
class DpcInputReader {
 public:
  DpcInputReader(const db::DataBase& db, const EarlierDerivedTables* earlier);
  ~DpcInputReader();
  DpcInputReader(const DpcInputReader&) = delete;
  DpcInputReader& operator=(const DpcInputReader&) = delete;
  // Waits for the rows; throws what the reading met.
  DpcInput take();

 private:
  db::WorkAside<DpcInput> input_;
};

// Creates the `dpc` table anew with its indexes and writes the dependency rows; with usable
// earlier rows, which keep their ids, only the new files' rows are derived and added after
// them, and the kept rows' dependency code and file are looked up again where a type of their
// name came or went. Waits for the writer. Returns the number of rows written.
// Runs after buildNodeTable with the same `earlier`; reads its rows itself without `reader`.
int buildDpcTable(db::DataBase& db, BackgroundRowWriter& writer, const EarlierDerivedTables* earlier,
                  const std::function<bool(const std::string&)>& isInternalClass, const DerivedTableEvents& events,
                  DpcInputReader* reader = nullptr);

}  // namespace qm::import
