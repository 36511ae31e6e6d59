/*
 * Implements the structure command's three tools: checking the node definition, showing an example
 * tree, and adding definitions for nodes that have none. A static table pairs names and help with
 * functions of one signature, and registration loops over it, so a new tool is a new row. The
 * callback opens the project and hands it to the tool, whose return value becomes the exit code.
 * The tools work on the project's loaded data sets, and add-missing alone saves them.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/output_format.h"
#include "cli/project_cli.h"
#include "cli/validation_cli.h"
#include "structure/add_missing_node_defs.h"
#include "structure/node_def_structure_validator.h"
#include "structure/node_example.h"

namespace qm::cli {

namespace {

using Json = nlohmann::ordered_json;

// The definition check's marks, "path: message" a line; 1 when there are any.
int checkDefinition(OpenedProject& opened, OutputFormat format) {
  project::AppProject& project = opened.project();
  structure::NodeDefStructureValidator validator(project.dataSetNodeDef(), project.dataSetNodeParam());
  const bool valid = validator.execute();
  if (format == OutputFormat::Json) {
    Json errors = Json::array();
    for (const auto& e : validator.errors()) errors.push_back({{"path", e.path}, {"message", e.msg}});
    std::cout << errors.dump(2) << "\n";
  } else if (valid) {
    std::cout << "The node config has no errors\n";
  } else {
    for (const auto& e : validator.errors()) std::cout << e.path << ": " << e.msg << "\n";
  }
  // The exit code follows valid in both formats, so a script need not inspect the output.
  return valid ? kExitOk : kExitFindings;
}

// The example tree as nested nodes, each with its name, type and children.
Json exampleTreeJson(structure::DataSetNodeExample& example) {
  // Filtering is off and rows go by sequence so that a parent comes before its children, which the
  // level logic below relies on.
  example.setFiltered(false);
  example.setIndexFieldNames("sequence");
  Json roots = Json::array();
  // The open node of each level; a node's children follow it in tree order.
  std::vector<Json*> open;
  for (example.first(); !example.eof(); example.next()) {
    // Levels start at 1; a smaller value is raised to 1, which keeps level - 1 from wrapping
    // around as an unsigned number.
    const auto level = static_cast<size_t>(std::max<std::int64_t>(example.fieldByName("level").asInteger(), 1));
    // Closes the nodes at this level or deeper. For levels 1, 2, 3, 2 the last row finds three
    // open nodes, keeps min(3, 1) = 1, and lands under the first. A jump from 1 to 3 keeps the one
    // open node as parent.
    open.resize(std::min(open.size(), level - 1));
    Json& siblings = open.empty() ? roots : (*open.back())["children"];
    siblings.push_back({{"name", example.fieldByName("name").asString()},
                        {"type", example.fieldByName("node_type").asString()},
                        {"children", Json::array()}});
    // The push above may move earlier siblings in memory, but the resize has already dropped
    // pointers to them. The array that holds an open ancestor does not grow while that ancestor
    // stays open.
    open.push_back(&siblings.back());
  }
  return roots;
}

int printExample(OpenedProject& opened, OutputFormat format) {
  project::AppProject& project = opened.project();
  structure::NodeExampleGenerator generator;
  std::string message = generator.generateExample(project.dataSetNodeDef(), project.dataSetNodeParam());
  if (!message.empty()) throw commandError("structure example", message);
  if (format == OutputFormat::Json)
    std::cout << exampleTreeJson(generator.example()).dump(2) << "\n";
  else
    std::cout << structure::exampleTreeText(generator.example());
  return kExitOk;
}

// Add To Config for every "node_definition_not_found" result of a structure validation.
int addMissing(OpenedProject& opened, OutputFormat) {
  project::AppProject& project = opened.project();
  validation::ValidationRunOptions options;
  // Code validation is switched off, since the results used here come from the structure.
  options.validateCode = false;
  ValidationReport report;
  std::vector<structure::MissingNodeDef> outcome;
  validateOpenedProject("structure add-missing", opened, options, false, report,
                        [&](rules::DataSetValidationResult& results) {
                          // Edits the project's definitions in place and keeps the outcome for the
                          // report below; nothing is written to disk yet.
                          outcome = structure::addMissingNodeDefs(results, project.dataSetNodeDef(),
                                                                  project.dataSetNodeParam());
                        });
  int added = 0;
  for (const auto& m : outcome) {
    if (m.addedId > 0) {
      ++added;
      std::cout << "Added " << m.nodeType << " '" << m.name << "'\n";
    } else {
      std::cout << "Skipped " << m.nodeType << " '" << m.name << "': " << m.refusal << "\n";
    }
  }
  // With nothing added, structure.xml is left untouched.
  if (added > 0) {
    std::string message = project.saveStructure();
    if (!message.empty()) throw commandError("structure add-missing", message);
  }
  std::cout << added << (added == 1 ? " definition" : " definitions") << " added\n";
  return kExitOk;
}

}  // namespace

void registerStructureCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("structure", "Check the node structure definition, show its example tree, or add "
                                              "definitions for the nodes that have none");
  cmd->require_subcommand(1);
  // One dir and one format serve the three subcommands, as require_subcommand(1) lets a single one
  // run.
  auto dir = std::make_shared<std::string>(".");
  auto format = std::make_shared<OutputFormat>(OutputFormat::Text);
  struct Tool {
    const char* name;
    const char* help;
    int (*run)(OpenedProject&, OutputFormat);
    const char* json;  // what --format json prints; none: no machine output
  };
  // Static because the callbacks keep a reference to their row and run after this function has
  // returned.
  static const Tool tools[] = {
      {"check", "Print the definition nodes with errors (path and message); exit 1 when there are any",
       &checkDefinition, "JSON: an array of the errors, each with path and message (empty when there are none)."},
      {"example", "Print the example project tree the definition describes", &printExample,
       "JSON: an array of the root nodes, each with name, type and children."},
      {"add-missing", "Validate the structure and add a definition for every node that has none (saves structure.xml)",
       &addMissing, nullptr},
  };
  for (const Tool& tool : tools) {
    auto* sub = cmd->add_subcommand(tool.name, tool.help);
    sub->add_option("dir", *dir, "Project directory (default: the current folder)");
    if (tool.json) {
      addFormatOption(*sub, *format);
      sub->footer(tool.json);
    }
    sub->callback([dir, format, &context, &tool] {
      OpenedProject opened;
      openProjectFiles(std::string("structure ") + tool.name, *dir, context, opened);
      context.exitCode = tool.run(opened, *format);
    });
  }
}

}  // namespace qm::cli
