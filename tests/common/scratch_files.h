#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qm::testing {

// An empty folder of the test's own under QM_TEST_TMP (the system's temporary folder
// outside CTest): <base>/<area>/<name>.
inline std::filesystem::path scratchDir(const std::string& area, const std::string& name) {
  const char* base = std::getenv("QM_TEST_TMP");
  std::filesystem::path dir =
      std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) / area / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A file's bytes exactly as stored; "" when it cannot be read.
inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace qm::testing
