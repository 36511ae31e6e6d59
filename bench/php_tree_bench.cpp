// Writes a synthetic PHP code base for large runs:
//   php_tree_bench --out DIR [--files 3000] [--mb 20] [--seed 1]
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "php_tree_generator.h"

// Exit status 2 stands for a usage error: an unknown option, an option without its value, no
// --out, or --files 0. The tree is written in one call, so the printed time covers generating the
// text as well as writing it.
int main(int argc, char** argv) {
  std::string out;
  size_t files = 3000;
  size_t mb = 20;
  uint64_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Captures i by reference, so taking a value also moves the loop past it and the value isn't
    // read as an option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "php_tree_bench: " << arg << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--out")
      out = value();
    else if (arg == "--files")
      files = std::stoul(value());
    else if (arg == "--mb")
      mb = std::stoul(value());
    else if (arg == "--seed")
      seed = std::stoull(value());
    else {
      std::cerr << "usage: php_tree_bench --out DIR [--files N] [--mb MB] [--seed S]\n";
      return 2;
    }
  }
  if (out.empty() || files == 0) {
    std::cerr << "usage: php_tree_bench --out DIR [--files N] [--mb MB] [--seed S]\n";
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  qm::bench::PhpTreeGenerator generator(seed);
  // The shift turns megabytes into bytes: 20 << 20 is 20971520.
  auto stats = generator.writeTree(out, files, mb << 20);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "wrote " << stats.files << " files, " << stats.directories << " directories, "
            << stats.bytes << " bytes (" << static_cast<double>(stats.bytes) / (1 << 20) << " MB) into "
            << out << " in " << seconds << " s\n";
  return 0;
}
