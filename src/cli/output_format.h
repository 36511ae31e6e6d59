#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace qm::cli {

// What a command with machine output prints: text for people, or JSON.
enum class OutputFormat { Text, Json };

// Adds "--format text|json" to Command, documented in its --help; Format starts as text.
CLI::Option* addFormatOption(CLI::App& command, OutputFormat& format);

}  // namespace qm::cli
