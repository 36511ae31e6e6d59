// Structure validation of a generated PHP tree against a definition of a few dozen nodes:
//   structure_bench [--dir DIR] [--files 3000] [--mb 20] [--scales 1,2,4] [--runs 3]
// Each scale multiplies files and bytes. The tree is generated and imported into SQLite once
// per scale (kept in DIR between runs); then the node, dpc and file tables are loaded and the
// validation runs --runs times. Prints load and validation times (median) and the counts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/data_base.h"
#include "import/import_run.h"
#include "php_tree_generator.h"
#include "qm_version.h"
#include "rules/data_set_validation_result.h"
#include "store/code_db_data.h"
#include "store/data_set_node.h"
#include "structure/data_set_node_def.h"
#include "structure/node_def_structure_validator.h"
#include "structure/node_structure_validator.h"
#include "support/text.h"

namespace fs = std::filesystem;
using namespace qm;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. An even
// count gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Moves the definition's cursor to the node and leaves it there, so don't count on an earlier
// position after the call.
void setFlag(structure::DataSetNodeDef& defs, int id, const char* field, bool value) {
  defs.gotoId(id);
  defs.edit();
  defs.fieldByName(field).setAsBoolean(value);
  defs.post();
}

// A definition of the generator's layout: src/Module<n>/Part<n>/<Word><Kind><n>.php holding
// a type named like the file, with its members.
void buildDefinition(structure::DataSetNodeDef& defs, structure::DataSetNodeParam& params) {
  // The root has to exist first, as src is added below it with parent id 1. Each later call passes
  // the id returned for its parent, so parents come before children.
  defs.createRoot();
  // These are the words and suffixes of word and typeWord in the generator; a name missing here
  // wouldn't fit the file pattern below.
  params.add("Word", true, {"Order", "Customer", "Invoice", "Payment", "Product", "Cart", "Price", "Stock", "User",
                            "Account", "Session", "Mail", "Report", "Export", "Import", "Queue", "Cache", "Config",
                            "Route", "Request", "Response", "Token", "Event", "Log", "Address", "Shipment", "Tax",
                            "Discount", "Catalog", "Search", "Media", "Page"});
  params.add("Kind", true, {"Service", "Repository", "Controller", "Manager", "Factory", "Handler", "Provider",
                            "Builder", "Validator", "Mapper", "Model", "Helper"});
  const int src = defs.addNodeDef("dir", 1, "src");
  setFlag(defs, src, "is_required", true);
  const int module = defs.addNodeDef("dir", src, "Module[+]");
  setFlag(defs, module, "is_unit", true);
  const int part = defs.addNodeDef("dir", module, "Part[+]");
  // The generator names its files after numbered types and never writes an index.php, so no Part
  // folder meets this requirement.
  setFlag(defs, defs.addNodeDef("file", part, "index.php"), "is_required", true);
  // For OrderService17.php the parts are Order, Service and 17.
  const int file = defs.addNodeDef("file", part, "[Word][Kind][+].php");
  defs.addNodeDef("function", file, "[*]");
  // Each type gets four method patterns with four nodes each (method, argument, argument type and
  // result type), so 17 nodes with its own. For the four types that makes 68, the bulk of the
  // definition.
  for (const char* type : {"class", "interface", "trait", "enum"}) {
    const int t = defs.addNodeDef(type, file, "{file}");
    for (const char* methodName : {"__construct", "get[+]", "set[+]", "[*]"}) {
      const int method = defs.addNodeDef("method", t, methodName);
      const int argument = defs.addNodeDef("argument", method, "[*]");
      defs.addNodeDef("argument_type", argument, "[*]");
      defs.addNodeDef("result_type", method, "[*]");
    }
    // The text is wrapped in std::string because comparing two char pointers would compare
    // addresses. Properties are added for classes and traits only, the two kinds for which the
    // generator writes them.
    if (std::string(type) == "class" || std::string(type) == "trait") defs.addNodeDef("property", t, "[*]");
    if (std::string(type) == "class") {
      for (const char* member : {"const", "extends", "use_interface", "use_trait"}) defs.addNodeDef(member, t, "[*]");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::temp_directory_path() / "qm-structure-bench";
  size_t files = 3000, megabytes = 20;
  int runs = 3;
  std::vector<int> scales = {1, 2, 4};
  // Options are read in pairs, so i + 1 is always a valid index; a last option without a value is
  // left unread.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--dir") dir = value;
    else if (option == "--files") files = std::stoul(value);
    else if (option == "--mb") megabytes = std::stoul(value);
    else if (option == "--runs") runs = std::max(1, std::stoi(value));
    else if (option == "--scales") {
      // The list replaces the default one instead of adding to it: "1,8" runs just those two
      // scales.
      scales.clear();
      for (const std::string& s : text::split(value, ',')) scales.push_back(std::stoi(s));
    }
  }

  for (int scale : scales) {
    // Each scale has its own tree and store, so trees of different size can stay side by side in
    // dir.
    const fs::path tree = dir / ("tree-x" + std::to_string(scale));
    const fs::path storage = dir / ("store-x" + std::to_string(scale));
    const std::string dbName = "qm_structure_bench";
    db::DataBaseConfig config;
    config.storageDir = storage.string();
    db::DataBase db(config);
    // The marker is written only after a successful import. A tree without it may be half written
    // or half imported, so the tree and the store are both removed and made again.
    if (!fs::exists(tree / "done")) {
      fs::remove_all(tree);
      fs::remove_all(storage);
      // The fixed seed makes a tree that has to be rebuilt draw the same choices as before.
      bench::PhpTreeGenerator generator(7);
      // Files and bytes grow together, so the average file size stays the same: scale 4 with the
      // defaults asks for 12000 files and 80 MB.
      generator.writeTree(tree, files * static_cast<size_t>(scale), megabytes * 1024 * 1024 * static_cast<size_t>(scale));
      import::ImportSettings settings;
      settings.dir = tree.string();
      settings.phpExtensions = {"php"};
      settings.programVersion = kProgramVersion;
      settings.databaseName = dbName;
      // Far above the default file sizes of at most a few dozen kilobytes, so the limit plays no
      // part.
      settings.maxFileSizeKb = 100000;
      import::ImportRun run(settings, db);
      const import::ImportResult imported = run.execute(import::ImportOptions{});
      if (!imported.success) {
        std::fprintf(stderr, "import failed: %s\n", imported.errorMsg.c_str());
        return 1;
      }
      std::FILE* done = std::fopen((tree / "done").c_str(), "w");
      if (done) std::fclose(done);
    }
    // Needed on both paths, since a kept tree skips the import and nothing has opened the store
    // yet.
    if (!db.connect()) {
      std::fprintf(stderr, "%s\n", db.lastConnectError().c_str());
      return 1;
    }
    db.setDatabaseName(dbName);

    std::vector<double> loads, validations;
    int results = 0, nodes = 0;
    structure::DataSetNodeDef defs;
    structure::DataSetNodeParam params;
    buildDefinition(defs, params);
    // A definition with errors would make the timings meaningless, so it is checked before the
    // first run and its errors are printed with their paths.
    structure::NodeDefStructureValidator check(defs, params);
    if (!check.execute()) {
      for (const auto& e : check.errors()) std::fprintf(stderr, "%s: %s\n", e.path.c_str(), e.msg.c_str());
      return 1;
    }
    for (int r = 0; r < runs; ++r) {
      // A new object for each run, so the tables are read again and not taken from the run before.
      store::CodeDbData data(db, store::SnapshotProjectInfo{dbName, {"php"}, kProgramVersion});
      const auto loadStart = Clock::now();
      data.loadWholeTable(data.dataSetNode());
      data.loadWholeTable(data.dataSetDpc());
      data.loadWholeTable(data.dataSetFile());
      loads.push_back(secondsSince(loadStart));

      // Values and results also start empty each time; otherwise later runs would carry the rows
      // of earlier ones.
      structure::DataSetNodeValue values;
      rules::DataSetValidationResult result;
      structure::NodeStructureValidator validator(data, data.dataSetNode(), defs, params, values, data.dataSetDpc(),
                                                  result);
      // The clock starts after the validator is built, so only execute is measured.
      const auto start = Clock::now();
      validator.execute();
      validations.push_back(secondsSince(start));
      results = result.totalRowCount();
      // Counted after the validation, unlike a count of the rows just loaded. Both counts are
      // overwritten in each run, so the last run's are printed, while the times are medians.
      nodes = data.dataSetNode().totalRowCount();
    }
    std::printf("x%d: %zu files, %d nodes (with placeholders), %zu definition nodes: load node+dpc+file %.3fs, "
                "structure validation %.3fs (median of %d), %d results\n",
                scale, files * static_cast<size_t>(scale), nodes, static_cast<size_t>(defs.totalRowCount()),
                median(loads), median(validations), runs, results);
    // Output to a pipe or file is buffered; flushing shows each scale's line before the next,
    // longer one starts.
    std::fflush(stdout);
  }
  return 0;
}
