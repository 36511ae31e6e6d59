/*
 * Builds PHP source as plain text by random choice, and returns it as a string or writes it to
 * disk. writeTree and writeRejectedFiles plan folders and sizes and call generateFile, which picks
 * one kind of declaration and passes it to an emit method; generateText uses emitClass alone. The
 * emit methods append to one output string and take their statement lists from block and
 * statement, which call each other until a nesting limit stops them. The random choices draw from
 * the single counter state_, so the text depends on the seed and on the calls made before.
 */
#pragma once

// Deterministic generator of synthetic PHP source of realistic shape, for benchmarks and large
// end-to-end runs: namespaces and imports, classes, interfaces, traits, enums and function
// files, with constants, typed properties, doc comments, methods whose bodies mix assignments,
// calls, control flow, closures, arrow functions, strings, heredocs and comments. The same seed
// always gives the same bytes. Header-only so that every bench program can use it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm::bench {

// One instance is one random sequence: a second generateFile call with the same arguments carries
// on from where the first stopped and gives other text. For repeatable output, start from a new
// instance and keep the order of calls.
class PhpTreeGenerator {
 public:
  explicit PhpTreeGenerator(uint64_t seed = 1) : state_(seed) {}

  // One PHP file of about `targetBytes` bytes (at least one declaration, so small targets may
  // give a little more). The main declaration is named `typeName` in `nameSpace`.
  std::string generateFile(size_t targetBytes, const std::string& nameSpace, const std::string& typeName) {
    std::string out;
    // The extra 4096 bytes leave room for the header and for the last method, which usually runs
    // past the target, so that the string seldom has to grow.
    out.reserve(targetBytes + 4096);
    out += "<?php\n\n";
    if (chance(70)) out += "declare(strict_types=1);\n\n";
    out += "namespace " + nameSpace + ";\n\n";
    // Gives 0 to 6 imports; the blank line after them is left out when there are none.
    int imports = static_cast<int>(uniform(7));
    for (int i = 0; i < imports; ++i) {
      out += "use " + vendor() + "\\" + word() + "\\" + typeWord();
      if (chance(15)) out += " as " + typeWord() + "Alias";
      out += ";\n";
    }
    if (imports) out += "\n";
    // One draw sets the shares: 70% classes, 10% interfaces, 8% traits, 5% enums and 7% function
    // files. An enum takes no target size and stays small, and a function file declares no type
    // called typeName.
    uint64_t kind = uniform(100);
    if (kind < 70)
      emitClass(out, typeName, targetBytes);
    else if (kind < 80)
      emitInterface(out, typeName, targetBytes);
    else if (kind < 88)
      emitTrait(out, typeName, targetBytes);
    else if (kind < 93)
      emitEnum(out, typeName);
    else
      emitFunctions(out, targetBytes);
    return out;
  }

  // One text of at least `bytes` bytes: a namespace with as many classes as it takes.
  std::string generateText(size_t bytes) {
    std::string out;
    out.reserve(bytes + 8192);
    out += "<?php\n\nnamespace App\\Generated;\n\nuse App\\Support\\Collection;\n\n";
    int n = 0;
    while (out.size() < bytes) {
      // The loop condition keeps the subtraction above zero. A chunk is 4000 to 43999 bytes, or
      // what is left plus 200 if that is less: with 1000 bytes to go it is at most 1200, so the
      // last class doesn't overshoot by much.
      size_t chunk = std::min<size_t>(bytes - out.size() + 200, 4000 + uniform(40000));
      // The running number keeps class names apart when typeWord repeats, since all classes share
      // one namespace.
      emitClass(out, typeWord() + std::to_string(++n), chunk);
      out += "\n";
    }
    return out;
  }

  // Writes `count` files that the import rejects (a parenthesis left open in a method body),
  // of generated code otherwise, spread over template-like folders below `root`.
  size_t writeRejectedFiles(const std::filesystem::path& root, size_t count, size_t bytesEach) {
    // Counts what is really written, which differs from count * bytesEach because the generator
    // only aims at a size.
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) {
      // The remainder gives ten folders, part0 to part9, filled in turn.
      std::filesystem::path dir = root / "resources" / "views" / ("part" + std::to_string(i % 10));
      std::filesystem::create_directories(dir);
      std::string code = generateFile(bytesEach, "App\\Views", "View" + std::to_string(i + 1));
      // The broken function goes after a complete file, so a parser meets valid code first. In "1
      // + (2 * 3;" the parenthesis is still open when the semicolon comes.
      code += "\nfunction unfinished" + std::to_string(i + 1) + "(): int\n{\n    return 1 + (2 * 3;\n}\n";
      // Binary mode stops newline translation, so the file on disk has as many bytes as the
      // string.
      std::ofstream out(dir / ("view" + std::to_string(i + 1) + ".php"), std::ios::binary);
      if (!out) throw std::runtime_error("cannot write into " + dir.string());
      out.write(code.data(), static_cast<std::streamsize>(code.size()));
      bytes += code.size();
    }
    return bytes;
  }

  // directories counts the Part folders only, not src or the Module folders above them. bytes is
  // the size of the generated text, not the size asked for.
  struct TreeStats {
    size_t files = 0;
    size_t directories = 0;
    size_t bytes = 0;
  };

  // Writes `files` PHP files of about `totalBytes` bytes in all below `root`, spread over
  // module and sub-module directories of up to 30 files each. File sizes vary from about one
  // kilobyte to a few dozen, as in real code bases.
  TreeStats writeTree(const std::filesystem::path& root, size_t files, size_t totalBytes) {
    TreeStats stats;
    // All weights are drawn before the first file, because a file's share can only be worked out
    // once the sum is known.
    std::vector<double> weights(files);
    double sum = 0;
    for (double& w : weights) {
      // A skewed spread: most files small, a few large.
      double u = (static_cast<double>(uniform(1000)) + 1) / 1001.0;
      // Cubing u pulls most values down: u = 0.5 gives 0.95, while the largest u gives about 6.18.
      // The 0.2 keeps a weight from nearing zero, so the smallest file still gets a share and the
      // sum is positive.
      w = 0.2 + u * u * u * 6.0;
      sum += w;
    }
    std::filesystem::path dir;
    // Starts as if a folder were full, so the first file opens one.
    size_t inDir = 30;
    size_t module = 0, sub = 0;
    for (size_t i = 0; i < files; ++i) {
      if (inDir >= 30) {
        // The first folder must start a module, as sub is still 0; later ones do so in a quarter
        // of cases. Setting sub back to 0 makes each module begin at Part1, for example
        // Module1/Part1, Module1/Part2, Module2/Part1.
        if (sub == 0 || chance(25)) {
          ++module;
          sub = 0;
        }
        ++sub;
        dir = root / "src" / ("Module" + std::to_string(module)) / ("Part" + std::to_string(sub));
        std::filesystem::create_directories(dir);
        ++stats.directories;
        inDir = 0;
      }
      // A file gets its weight's part of the total. With 3000 files and 20 MB the average is about
      // 7 kB, the smallest near 800 bytes and the largest about 25 kB.
      size_t target = static_cast<size_t>(static_cast<double>(totalBytes) * weights[i] / sum);
      // The file number makes the name unique in the whole tree, so no file overwrites another. It
      // is also the file's base name, which the definition in structure_bench.cpp relies on.
      std::string typeName = typeWord() + std::to_string(i + 1);
      // The namespace follows the folder: src/Module2/Part1 holds App\Module2\Part1.
      std::string ns = "App\\Module" + std::to_string(module) + "\\Part" + std::to_string(sub);
      std::string code = generateFile(target, ns, typeName);
      std::ofstream out(dir / (typeName + ".php"), std::ios::binary);
      if (!out) throw std::runtime_error("cannot write into " + dir.string());
      out.write(code.data(), static_cast<std::streamsize>(code.size()));
      stats.bytes += code.size();
      ++stats.files;
      ++inDir;
    }
    return stats;
  }

 private:
  // SplitMix64: small, fast and the same on every platform.
  uint64_t nextRandom() {
    // The state only ever moves by this odd step, so it passes through all 64-bit values before it
    // repeats, and a seed of 0 works like any other. The lines below mix a copy and leave the
    // state alone. An added or removed draw changes the choices after it for the same seed.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. For n = 0 it returns 0 without a division by zero and without using up a
  // draw.
  uint64_t uniform(uint64_t n) { return n ? nextRandom() % n : 0; }
  // chance(70) is true for the draws 0 to 69; 0 is never true and 100 always is. Pass no negative
  // number, as the cast would turn it into a huge one.
  bool chance(int percent) { return uniform(100) < static_cast<uint64_t>(percent); }

  // The list must hold at least one item, since index 0 is read even for N = 0. The returned view
  // points into the list's text, so the list has to outlive it; the callers pass static ones.
  template <size_t N>
  std::string_view pick(const std::array<std::string_view, N>& items) {
    return items[uniform(N)];
  }

  // The Word parameter in structure_bench.cpp repeats this list and the Kind parameter repeats the
  // suffixes in typeWord. Change them together, or generated file names stop fitting that
  // definition.
  std::string word() {
    static constexpr std::array<std::string_view, 32> kWords = {
        "Order",   "Customer", "Invoice", "Payment", "Product", "Cart",    "Price",  "Stock",
        "User",    "Account",  "Session", "Mail",    "Report",  "Export",  "Import", "Queue",
        "Cache",   "Config",   "Route",   "Request", "Response", "Token",  "Event",  "Log",
        "Address", "Shipment", "Tax",     "Discount", "Catalog", "Search", "Media",  "Page"};
    return std::string(pick(kWords));
  }
  std::string typeWord() {
    static constexpr std::array<std::string_view, 12> kSuffixes = {
        "Service", "Repository", "Controller", "Manager", "Factory", "Handler",
        "Provider", "Builder",   "Validator",  "Mapper",  "Model",   "Helper"};
    return word() + std::string(pick(kSuffixes));
  }
  std::string vendor() {
    static constexpr std::array<std::string_view, 5> kVendors = {"App", "Acme", "Core", "Lib", "Shop"};
    return std::string(pick(kVendors));
  }
  // Changes only A to Z and doesn't depend on the locale; empty text comes back as it is.
  std::string lowerFirst(std::string s) {
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
  }
  std::string variable() {
    static constexpr std::array<std::string_view, 16> kNames = {
        "id", "name", "items", "result", "value", "count", "total", "data",
        "key", "row", "entry", "options", "filter", "index", "amount", "list"};
    std::string name = "$";
    name += pick(kNames);
    return name;
  }
  std::string methodName() {
    static constexpr std::array<std::string_view, 14> kVerbs = {
        "get", "set", "find", "create", "update", "delete", "load",
        "save", "build", "validate", "calculate", "render", "handle", "apply"};
    return std::string(pick(kVerbs)) + word();
  }
  // One in five types is a class name from word, the others are built-in PHP types.
  std::string type() {
    static constexpr std::array<std::string_view, 9> kTypes = {
        "int", "string", "array", "bool", "float", "?string", "?int", "iterable", "mixed"};
    if (chance(20)) return word();
    return std::string(pick(kTypes));
  }
  std::string indent(int depth) { return std::string(static_cast<size_t>(depth) * 4, ' '); }

  // Half of the literals are single-quoted, where an apostrophe must be escaped: it's becomes
  // 'it\'s'. The others are double-quoted and in 40% of cases end in a variable, which PHP
  // interpolates. The double backslash in the last text stands for one backslash in both forms.
  std::string stringLiteral() {
    static constexpr std::array<std::string_view, 10> kTexts = {
        "Not found",   "Invalid value for %s", "id",        "created_at", "SELECT * FROM orders",
        "it's fine",   "n/a",                  "{name} {value}", "yyyy-mm-dd", "Path\\\\To"};
    std::string t(pick(kTexts));
    if (chance(50)) {
      std::string escaped;
      for (char c : t) {
        if (c == '\'') escaped += "\\'";
        else escaped += c;
      }
      return "'" + escaped + "'";
    }
    return "\"" + t + (chance(40) ? " " + variable() : std::string()) + "\"";
  }

  std::string expression(int depth) {
    // The first five cases are the ones that never recurse, and beyond depth 2 only they can be
    // drawn. A call starting at depth 0 can therefore nest through depths 1 and 2 and must end at
    // depth 3. A new recursive case belongs after them, with the 9 raised to match.
    switch (uniform(depth > 2 ? 5 : 9)) {
      case 0:
        return variable();
      case 1:
        return std::to_string(uniform(1000));
      case 2:
        return stringLiteral();
      case 3:
        return "$this->" + lowerFirst(word());
      case 4:
        return variable() + " " + std::string(chance(50) ? "+" : "-") + " " + std::to_string(uniform(50));
      case 5:
        return "$this->" + methodName() + "(" + variable() + ")";
      case 6:
        return word() + "::" + methodName() + "(" + expression(depth + 1) + ", " + variable() + ")";
      case 7:
        return "new " + typeWord() + "(" + expression(depth + 1) + ")";
      default: {
        static constexpr std::array<std::string_view, 10> kBuiltins = {
            "count", "strlen", "array_map", "in_array", "sprintf",
            "trim", "implode", "array_filter", "is_array", "json_encode"};
        return std::string(pick(kBuiltins)) + "(" + expression(depth + 1) + ")";
      }
    }
  }

  // depth sets the indentation and nesting limits the recursion; they are apart because a method
  // body starts at depth 2 but nesting 0. Cases 0 to 7 are single lines and the others mostly open
  // blocks. From nesting 3 on only the single lines can be drawn, which ends the mutual recursion
  // with block. Repeated case labels act as weights: an assignment has 3 chances in 16.
  void statement(std::string& out, int depth, int nesting) {
    const std::string in = indent(depth);
    uint64_t k = uniform(nesting > 2 ? 8 : 16);
    switch (k) {
      case 0:
      case 1:
      case 2:
        out += in + variable() + " = " + expression(0) + ";\n";
        return;
      case 3:
        out += in + "$this->" + methodName() + "(" + expression(0) + ", " + variable() + ");\n";
        return;
      case 4:
        out += in + "// " + word() + " " + lowerFirst(word()) + " must be checked first\n";
        return;
      case 5:
        out += in + variable() + "[] = " + stringLiteral() + ";\n";
        return;
      case 6:
        out += in + variable() + " .= " + stringLiteral() + ";\n";
        return;
      case 7:
        out += in + "$this->" + lowerFirst(word()) + "->" + methodName() + "()?->" +
               lowerFirst(word()) + " ?? null;\n";
        return;
      case 8:
      case 9:
        out += in + "if (" + variable() + " === null || " + expression(1) + " > " +
               std::to_string(uniform(10)) + ") {\n";
        block(out, depth + 1, nesting + 1, 1 + uniform(3));
        if (chance(40)) {
          out += in + "} elseif (!empty(" + variable() + ")) {\n";
          block(out, depth + 1, nesting + 1, 1 + uniform(2));
        }
        if (chance(40)) {
          out += in + "} else {\n";
          block(out, depth + 1, nesting + 1, 1 + uniform(2));
        }
        out += in + "}\n";
        return;
      case 10:
        out += in + "foreach (" + variable() + " as $key => $item) {\n";
        block(out, depth + 1, nesting + 1, 1 + uniform(4));
        out += in + "}\n";
        return;
      case 11:
        out += in + "for ($i = 0; $i < count(" + variable() + "); $i++) {\n";
        block(out, depth + 1, nesting + 1, 1 + uniform(3));
        out += in + "}\n";
        return;
      case 12:
        out += in + "try {\n";
        block(out, depth + 1, nesting + 1, 1 + uniform(3));
        // The leading backslash names the global class; without it PHP would look for the name in
        // the file's namespace.
        out += in + "} catch (\\RuntimeException $e) {\n";
        out += indent(depth + 1) + "throw new \\LogicException($e->getMessage(), 0, $e);\n";
        out += in + "}\n";
        return;
      case 13:
        out += in + variable() + " = array_map(function ($entry) use (" + variable() + ") {\n";
        block(out, depth + 1, nesting + 1, 1 + uniform(2));
        out += indent(depth + 1) + "return $entry;\n";
        out += in + "}, " + variable() + ");\n";
        return;
      case 14:
        out += in + variable() + " = array_filter(" + variable() + ", fn($x) => $x !== " +
               stringLiteral() + ");\n";
        return;
      // Reached for 15 alone, and split evenly between a heredoc and a switch.
      default:
        if (chance(50)) {
          // PHP strips the indentation of the closing SQL marker from each line of the text and
          // rejects a line indented less. The text lines therefore start with the same indentation
          // as the marker.
          out += in + "$sql = <<<SQL\n" + in + "    SELECT id, name FROM " + lowerFirst(word()) +
                 "\n" + in + "    WHERE id = {$id}\n" + in + "    SQL;\n";
        } else {
          out += in + "switch (" + variable() + ") {\n";
          out += indent(depth + 1) + "case " + std::to_string(uniform(5)) + ":\n";
          out += indent(depth + 2) + "return " + expression(1) + ";\n";
          out += indent(depth + 1) + "default:\n";
          out += indent(depth + 2) + "break;\n";
          out += in + "}\n";
        }
        return;
    }
  }

  // Passes nesting on unchanged; the caller raises it by one when it opens a nested block.
  void block(std::string& out, int depth, int nesting, uint64_t statements) {
    for (uint64_t i = 0; i < statements; ++i) statement(out, depth, nesting);
  }

  // The tags are drawn on their own and don't follow the signature of the function below. The
  // depth must be that of the declaration, so the block lines up with it.
  void docComment(std::string& out, int depth, std::string_view summary) {
    const std::string in = indent(depth);
    out += in + "/**\n" + in + " * " + std::string(summary) + "\n";
    if (chance(60)) out += in + " *\n" + in + " * @param " + type() + " " + variable() + "\n";
    if (chance(50)) out += in + " * @return " + type() + "\n";
    if (chance(10)) out += in + " * @deprecated\n";
    out += in + " */\n";
  }

  // Gives 0 to 3 parameters. The index after each name keeps them distinct, as in "$id0, $id1",
  // because PHP rejects a repeated parameter name.
  std::string parameters() {
    std::string p;
    uint64_t n = uniform(4);
    for (uint64_t i = 0; i < n; ++i) {
      if (i) p += ", ";
      p += type() + " " + variable() + std::to_string(i);
      if (chance(25)) p += " = " + std::string(chance(50) ? "null" : "[]");
    }
    return p;
  }

  void method(std::string& out, bool isAbstractOrInterface) {
    // "public" stands twice, so half of the methods are public and a quarter each protected and
    // private.
    static constexpr std::array<std::string_view, 4> kAccess = {"public", "public", "protected", "private"};
    if (chance(70)) docComment(out, 1, "Handles the " + lowerFirst(word()) + " of this " + lowerFirst(word()) + ".");
    out += indent(1) + std::string(isAbstractOrInterface ? "public" : pick(kAccess));
    if (!isAbstractOrInterface && chance(10)) out += " static";
    out += " function " + methodName() + "(" + parameters() + "): " + type();
    // An interface method ends at the semicolon and has no body; above, it was also kept public
    // and never static, as the flag skips both draws.
    if (isAbstractOrInterface) {
      out += ";\n\n";
      return;
    }
    out += "\n" + indent(1) + "{\n";
    // A body has 2 to 11 statements and then a return, with nesting 0 so that blocks can go three
    // levels deep.
    block(out, 2, 0, 2 + uniform(10));
    out += indent(2) + "return " + expression(0) + ";\n" + indent(1) + "}\n\n";
  }

  // Leaves the brace open; the calling emit method must write the closing one. The modifiers, the
  // parent and the interfaces are drawn for "class" only, so other keywords use up fewer draws.
  void classHeader(std::string& out, std::string_view keyword, const std::string& name) {
    if (chance(80)) docComment(out, 0, "The " + lowerFirst(word()) + " of " + lowerFirst(word()) + ".");
    if (keyword == "class" && chance(20)) out += chance(50) ? "final " : "abstract ";
    out += std::string(keyword) + " " + name;
    if (keyword == "class" && chance(40)) out += " extends " + typeWord();
    if (keyword == "class" && chance(40)) out += " implements " + typeWord() + "Interface, \\Countable";
    out += "\n{\n";
  }

  void emitClass(std::string& out, const std::string& name, size_t targetBytes) {
    // Measures from here, so text already in the string, such as the imports or earlier classes,
    // doesn't count towards the target.
    size_t start = out.size();
    classHeader(out, "class", name);
    if (chance(30)) out += indent(1) + "use " + word() + "Trait;\n\n";
    uint64_t constants = uniform(4);
    // The index makes the constant names unique: MAX_0, MAX_1 and so on. The properties below use
    // the same trick.
    for (uint64_t i = 0; i < constants; ++i)
      out += indent(1) + (chance(50) ? "public " : "private ") + "const " + "MAX_" +
             std::to_string(i) + " = " + std::to_string(uniform(500)) + ";\n";
    if (constants) out += "\n";
    uint64_t properties = 1 + uniform(5);
    for (uint64_t i = 0; i < properties; ++i) {
      if (chance(40)) out += indent(1) + "/** @var " + type() + " */\n";
      out += indent(1) + (chance(70) ? "private " : "protected ") + type() + " " + variable() +
             std::to_string(i) + (chance(40) ? " = null" : "") + ";\n";
    }
    out += "\n" + indent(1) + "public function __construct(" + parameters() + ")\n" + indent(1) + "{\n";
    // Starts at nesting 1 rather than 0, so constructors stay one level flatter than methods.
    block(out, 2, 1, 1 + uniform(3));
    out += indent(1) + "}\n\n";
    // Runs at least once, so even a target of 0 gives one method. The 2 stands for the closing
    // brace and its newline: with a target of 5000 the loop ends once 4998 bytes are there, and
    // the overshoot is less than one method.
    do {
      method(out, false);
    } while (out.size() - start + 2 < targetBytes);
    out += "}\n";
  }

  void emitInterface(std::string& out, const std::string& name, size_t targetBytes) {
    size_t start = out.size();
    classHeader(out, "interface", name);
    do {
      method(out, true);
    } while (out.size() - start + 2 < targetBytes);
    out += "}\n";
  }

  void emitTrait(std::string& out, const std::string& name, size_t targetBytes) {
    size_t start = out.size();
    classHeader(out, "trait", name);
    out += indent(1) + "protected array $cache = [];\n\n";
    do {
      method(out, false);
    } while (out.size() - start + 2 < targetBytes);
    out += "}\n";
  }

  // Has no target size: it writes 2 to 9 cases and one fixed method. The index keeps the case
  // names distinct.
  void emitEnum(std::string& out, const std::string& name) {
    out += "enum " + name + ": string\n{\n";
    uint64_t cases = 2 + uniform(8);
    for (uint64_t i = 0; i < cases; ++i)
      out += indent(1) + "case " + word() + std::to_string(i) + " = '" + lowerFirst(word()) + "';\n";
    out += "\n" + indent(1) + "public function label(): string\n" + indent(1) + "{\n" + indent(2) +
           "return match ($this) {\n" + indent(3) + "default => ucfirst($this->value),\n" +
           indent(2) + "};\n" + indent(1) + "}\n}\n";
  }

  // Writes top-level functions until the target is met, at least one. No closing brace follows the
  // loop, so the size is compared without the 2 bytes that emitClass adds.
  void emitFunctions(std::string& out, size_t targetBytes) {
    size_t start = out.size();
    do {
      if (chance(60)) docComment(out, 0, "Helper for " + lowerFirst(word()) + ".");
      out += "function " + lowerFirst(methodName()) + std::to_string(uniform(1000)) + "(" +
             parameters() + ")\n{\n";
      block(out, 1, 0, 2 + uniform(8));
      out += indent(1) + "return " + expression(0) + ";\n}\n\n";
    } while (out.size() - start < targetBytes);
  }

  // The only state between calls. The draws change it without a lock, so threads need a generator
  // each.
  uint64_t state_;
};

}  // namespace qm::bench
