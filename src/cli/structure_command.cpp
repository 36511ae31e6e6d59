#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/project_cli.h"
#include "cli/validation_cli.h"
#include "structure/add_missing_node_defs.h"
#include "structure/node_def_structure_validator.h"
#include "structure/node_example.h"

namespace qm::cli {

namespace {

// The definition check's marks, "path: message" a line; 1 when there are any.
int checkDefinition(OpenedProject& opened) {
  project::AppProject& project = opened.project();
  structure::NodeDefStructureValidator validator(project.dataSetNodeDef(), project.dataSetNodeParam());
  if (validator.execute()) {
    std::cout << "The node config has no errors\n";
    return kExitOk;
  }
  for (const auto& e : validator.errors()) std::cout << e.path << ": " << e.msg << "\n";
  return kExitFindings;
}

int printExample(OpenedProject& opened, CliContext& context) {
  project::AppProject& project = opened.project();
  structure::NodeExampleGenerator generator;
  std::string message = generator.generateExample(project.dataSetNodeDef(), project.dataSetNodeParam());
  if (!message.empty()) {
    failUsage(context, "structure example", message);
    return kExitUsage;
  }
  std::cout << structure::exampleTreeText(generator.example());
  return kExitOk;
}

// Add To Config for every "node_definition_not_found" result of a structure validation.
int addMissing(OpenedProject& opened, CliContext& context) {
  project::AppProject& project = opened.project();
  validation::ValidationRunOptions options;
  options.validateCode = false;
  ValidationReport report;
  std::vector<structure::MissingNodeDef> outcome;
  int code = validateOpenedProject("structure add-missing", opened, options, false, report,
                                   [&](rules::DataSetValidationResult& results) {
                                     outcome = structure::addMissingNodeDefs(results, project.dataSetNodeDef(),
                                                                             project.dataSetNodeParam());
                                   });
  if (code != kExitOk) return code;
  int added = 0;
  for (const auto& m : outcome) {
    if (m.addedId > 0) {
      ++added;
      std::cout << "Added " << m.nodeType << " '" << m.name << "'\n";
    } else {
      std::cout << "Skipped " << m.nodeType << " '" << m.name << "': " << m.refusal << "\n";
    }
  }
  if (added > 0) {
    std::string message = project.saveStructure();
    if (!message.empty()) {
      failUsage(context, "structure add-missing", message);
      return kExitUsage;
    }
  }
  std::cout << added << (added == 1 ? " definition" : " definitions") << " added\n";
  return kExitOk;
}

}  // namespace

void registerStructureCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("structure", "Check the node structure definition, show its example tree, or add "
                                              "definitions for the nodes that have none");
  cmd->require_subcommand(1);
  auto dir = std::make_shared<std::string>(".");
  struct Tool {
    const char* name;
    const char* help;
    int (*run)(OpenedProject&, CliContext&);
  };
  static const Tool tools[] = {
      {"check", "Print the definition nodes with errors (path and message); exit 1 when there are any",
       [](OpenedProject& p, CliContext&) { return checkDefinition(p); }},
      {"example", "Print the example project tree the definition describes", &printExample},
      {"add-missing", "Validate the structure and add a definition for every node that has none (saves structure.xml)",
       &addMissing},
  };
  for (const Tool& tool : tools) {
    auto* sub = cmd->add_subcommand(tool.name, tool.help);
    sub->add_option("dir", *dir, "Project directory (default: the current folder)");
    sub->callback([dir, &context, &tool] {
      OpenedProject opened;
      std::string message = openProjectFiles(*dir, context, opened);
      if (!message.empty()) return failUsage(context, std::string("structure ") + tool.name, message);
      context.exitCode = tool.run(opened, context);
    });
  }
}

}  // namespace qm::cli
