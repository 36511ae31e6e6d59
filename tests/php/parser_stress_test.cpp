// Bad input for the file driver and the parser: random bytes, random token soup, every
// prefix of a real file, deep nesting and very long lines. Nothing may crash, hang or throw
// anything but the parser's own error; the seed is fixed so failures reproduce.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "php/code_structure.h"
#include "php/php_code_parser.h"
#include "php/php_code_to_cs_file_converter.h"
#include "php/php_code_tokenizer.h"

namespace qm::php {
namespace {

// Generous limit: a hang or quadratic blow-up takes far longer even under sanitizers.
constexpr auto kMaxSeconds = std::chrono::seconds(30);

// Runs the driver with a time limit of 10'000. Faults in the PHP text end up in errorMsg of the
// returned file, while an exception would escape and fail the calling test.
CSFile convert(const std::string& code) {
  CSFile file("stress.php");
  PHPCodeToCSFileConverter(10'000).execute(file, code);
  return file;
}

// Parses without the validator, which the driver would run first; only the parser's own
// error may come out.
void parseUnchecked(const std::string& code) {
  // The tokens come straight from the tokenizer, so the parser may meet unbalanced brackets or
  // text without an opening tag, which the driver would have stopped earlier.
  TokenList tokens;
  PHPCodeTokenizer tokenizer;
  tokenizer.setMaxTime(10'000);
  tokenizer.execute(code, tokens);
  TokenList block;
  for (Token* t = tokens.first(); t; t = tokens.next()) {
    if (!(t->type == TokenType::Char && t->content == " ")) block.add(t->getClone());
  }
  CSSpace space;
  try {
    // The parsed block is dropped, as what counts is that this call returns. PHPCodeParserError is
    // an accepted outcome, while another type of exception leaves the function and fails the test.
    PHPCodeParser().execute(block, space);
  } catch (const PHPCodeParserError&) {
  }
}

std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ParserStressTest, RandomBytesNeverCrash) {
  // The standard fixes the numbers mt19937 yields for a seed. Taking remainders instead of a
  // standard distribution, whose algorithm is left to the library, keeps the inputs the same
  // across libraries too.
  std::mt19937 random(20241231);
  for (int round = 0; round < 300; ++round) {
    // Odd rounds start with the opening tag, which gets the bytes past the driver's first check.
    // Even rounds mostly end at that check, though parseUnchecked still hands their tokens to the
    // parser.
    std::string code = round % 2 ? "<?php " : "";
    const size_t length = random() % 2000;
    for (size_t i = 0; i < length; ++i) code += static_cast<char>(random() % 256);
    convert(code);
    parseUnchecked(code);
  }
}

TEST(ParserStressTest, RandomTokenSoupNeverCrashes) {
  // Whole keywords, operators and comment or heredoc openers, since random bytes would hardly ever
  // form them and so would rarely reach the branches that handle them.
  static const std::vector<std::string> pieces = {
      "{", "}", "(", ")", "[", "]", ";", ",", "=", "?", ":", "&", "|", "\\", "->", "?->", "::",
      "function", "fn", "class", "interface", "trait", "enum", "case", "const", "use", "as",
      "namespace", "define", "declare", "new", "return", "if", "else", "elseif", "while", "do",
      "for", "foreach", "switch", "try", "catch", "finally", "throw", "trigger_error", "echo",
      "global", "array", "public", "private", "static", "readonly", "abstract", "extends",
      "implements", "$a", "$this", "foo", "Bar", "'s'", "\"d\"", "1", "-", "+", ".", "/**", "*/",
      "//", "#", "<<<", "EOT", "?>", "<?php", "\n", " ", "\0"};
  std::mt19937 random(7);
  const auto started = std::chrono::steady_clock::now();
  for (int round = 0; round < 2000; ++round) {
    std::string code = "<?php\n";
    const size_t count = random() % 120;
    for (size_t i = 0; i < count; ++i) {
      code += pieces[random() % pieces.size()];
      // Without the blank, neighbours such as function and foo would run together into one word.
      code += ' ';
    }
    convert(code);
    parseUnchecked(code);
  }
  // The limit covers the 2000 rounds together, not one round.
  EXPECT_LT(std::chrono::steady_clock::now() - started, kMaxSeconds);
}

TEST(ParserStressTest, EveryPrefixOfARealFileIsHandled) {
  std::ifstream in(std::filesystem::path(QM_FIXTURES_DIR) / "php" / "function_bodies.php",
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string code = text.str();
  // A file that cannot be opened reads as empty text, and the loop would then pass having tested
  // next to nothing.
  ASSERT_GT(code.size(), 500u);
  // Counting up to and including the size covers the empty text as well as the full file.
  for (size_t length = 0; length <= code.size(); ++length) {
    const std::string prefix = code.substr(0, length);
    convert(prefix);
    parseUnchecked(prefix);
  }
}

struct HostileCase {
  const char* name;
  std::string code;
  std::string message;  // expected error, empty when the file parses
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class ParserHostileInputTest : public testing::TestWithParam<HostileCase> {};

TEST_P(ParserHostileInputTest, FinishesWithExpectedResult) {
  // The clock covers convert alone. Afterwards parseUnchecked sends the same text to the parser,
  // even when the validator rejected it, and passes if it returns.
  const auto started = std::chrono::steady_clock::now();
  const CSFile file = convert(GetParam().code);
  EXPECT_EQ(file.errorMsg, GetParam().message);
  EXPECT_LT(std::chrono::steady_clock::now() - started, kMaxSeconds);
  parseUnchecked(GetParam().code);
}

// Closures at this depth must give the too-deep message, so the value has to stay above
// kMaxFunctionNesting. Braces, parentheses, calls and subscripts nested equally deep must still
// parse.
const size_t kDeep = 10'000;

// In the unterminated cases the string, comment or heredoc runs to the end and swallows the
// closing brace, so more braces are opened than closed. NulBytes passes its length, 34, because a
// plain literal would end at the first NUL. The long one-line cases hold tens of thousands of
// ternaries or calls, and copying the whole line for each would grow with the square of its
// length.
const HostileCase kHostileCases[] = {
    {"Braces", "<?php\nfunction f() {\n" + repeat("{", kDeep) + repeat("}", kDeep) + "\n}\n", ""},
    {"Parentheses", "<?php\nfunction f() {\n$a = foo" + repeat("(", kDeep) + repeat(")", kDeep) +
                        ";\n}\n",
     ""},
    {"NestedCalls", "<?php\nfunction f() {\n$a = " + repeat("g(", kDeep) + repeat(")", kDeep) +
                        ";\n}\n",
     ""},
    {"Subscripts", "<?php\nfunction f() {\n$a" + repeat("[$a", kDeep) + repeat("]", kDeep) +
                       ";\n}\n",
     ""},
    {"Closures", "<?php\n" + repeat("$a = function () {\n", kDeep) + repeat("};\n", kDeep),
     PHPCodeParser::kTooDeepMessage},
    {"ClassBodies", "<?php\nclass A {\n" + repeat("{", kDeep) + repeat("}", kDeep) + "\n}\n", ""},
    {"UnbalancedBraces", "<?php\n" + repeat("{", kDeep), "open brackets > closed brackets"},
    {"TernariesOnOneLongLine",
     "<?php\nfunction f() {\n$x = " + repeat("$a ? 1 : ", 50'000) + "0;\n}\n", ""},
    {"TernaryChainWithoutVariables",
     "<?php\nfunction f() {\n$x = " + repeat("1 ? 2 : ", 50'000) + "0;\n}\n", ""},
    {"StaticCallsOnOneLongLine", "<?php\nfunction f() {\n" + repeat("A::b();", 100'000) + "\n}\n",
     ""},
    {"EndsInsideClassHeader", "<?php\nclass A extends", "unexpected end"},
    {"EndsInsideMethod", "<?php\nclass A {\n  public function f($a = ", "open brackets > closed brackets"},
    {"EndsInsideArguments", "<?php\nfunction f(int $a,", "Parentheses mismatch"},
    {"UnterminatedString", "<?php\nfunction f() { $a = 'abc }\n", "open brackets > closed brackets"},
    {"UnterminatedComment", "<?php\nclass A { /* never closed }\n", "open brackets > closed brackets"},
    {"UnterminatedHeredoc", "<?php\nfunction f() {\n$a = <<<EOT\ntext }\n", "open brackets > closed brackets"},
    {"NulBytes", std::string("<?php\nfunction f() { $a = 1; \0 }\n\0", 34), ""},
    {"MegabyteLineOfLetters", "<?php\n" + std::string(2'000'000, 'a') + ";\n", ""},
    {"MegabyteString", "<?php\nfunction f() { return '" + std::string(2'000'000, 'x') + "'; }\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParserHostileInputTest, testing::ValuesIn(kHostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.name);
                         });

// Texts copied from a long line are kept whole while the block's allowance lasts and then cut
// after 1024 characters, so their total stays linear in the size of the file.
TEST(ParserStressTest, RecordedTextsStayBoundedOnLongLines) {
  const std::string ternaries = "$x = " + repeat("$a ? 1 : ", 20'000) + "0;";
  // 20,000 calls of 7 characters make a line of 140,000. Keeping that line whole for every call
  // would take 2.8 billion characters.
  const std::string calls = repeat("A::b();", 20'000);
  const std::string code = "<?php\nfunction f() {\n" + calls + "\n" + ternaries + "\n}\n";
  const CSFile file = convert(code);
  ASSERT_EQ(file.errorMsg, "");
  const CSScope& scope = file.spaceList.at(0).functionList.at(0).scope;
  ASSERT_EQ(scope.ternaryOperatorList.size(), 20'000u);
  ASSERT_EQ(scope.functionCallList.size(), 20'000u);
  // The calls come first and use up the allowance; the long ternaries after them are cut.
  EXPECT_EQ(scope.ternaryOperatorList.front().code.substr(0, 12), "$a?1:$a?1:$a");
  EXPECT_EQ(scope.ternaryOperatorList.front().code.size(), 1024u);
  // The last ternary's text starts at its own $a, not at $x, and is short enough to escape the
  // cut.
  EXPECT_EQ(scope.ternaryOperatorList.back().code, "$a?1:0;");
  // Whole texts compared as truth values: a mismatch would print a megabyte.
  EXPECT_TRUE(scope.functionCallList.front().lineContent == calls);
  EXPECT_TRUE(scope.functionCallList.back().lineContent == calls.substr(0, 1024));
  size_t total = 0;
  for (const CSTernaryOperator& ternary : scope.ternaryOperatorList) {
    // A text that reaches the end of the chain was not cut. A link takes 5 characters without
    // blanks and the end takes 2, so the last 204 ternaries fit: 204 * 5 + 2 = 1022, while 205
    // links make 1027.
    if (!ternary.code.ends_with("0;")) {
      EXPECT_EQ(ternary.code.size(), 1024u);
    }
    total += ternary.code.size();
  }
  for (const CSFunctionCall& call : scope.functionCallList) {
    const std::string& line = call.lineContent;
    if (line != calls) {
      EXPECT_TRUE(line == calls.substr(0, 1024));
    }
    total += line.size();
  }
  // The code has 320,032 characters, so the bound is about 64 million. 40,000 texts of 1024 need
  // about 41 million, which leaves some 23 million for those kept whole before the allowance ran
  // out.
  EXPECT_LT(total, 200 * code.size());
}

// A ternary's code is cut only at its end, so its stored beginning is exact however long the
// expression before the "?" is, and every ternary of a chain starts where the chain does.
TEST(ParserStressTest, TernaryCodeKeepsItsExactBeginning) {
  // Without blanks the sum has 1203 characters and its ternary 1208. That is more than 1024, so
  // the exact match below shows the text kept whole while the allowance lasts.
  const std::string longSum = "(" + repeat("1 + ", 600) + "1)";
  const CSFile file = convert("<?php\nfunction f() {\n$y = " + longSum + " ? 2 : 3;\n$x = " +
                              repeat("1 ? 2 : ", 3'000) + "0;\n}\n");
  ASSERT_EQ(file.errorMsg, "");
  const CSScope& scope = file.spaceList.at(0).functionList.at(0).scope;
  // One ternary comes from the sum and one from each of the 3000 question marks in the chain.
  ASSERT_EQ(scope.ternaryOperatorList.size(), 3'001u);
  EXPECT_EQ(scope.ternaryOperatorList[0].code, "(" + repeat("1+", 600) + "1)?2:3;");
  // Whole, this is 3 + 3000 * 4 + 2 = 12,005 characters. With numbers in place of variables, even
  // the last ternary's text begins at $x=, so its own question mark lies beyond the cut.
  const std::string chain = "$x=" + repeat("1?2:", 3'000) + "0;";
  EXPECT_TRUE(scope.ternaryOperatorList[1].code == chain);
  EXPECT_EQ(scope.ternaryOperatorList.back().code, chain.substr(0, 1024));
  for (size_t i = 1; i < scope.ternaryOperatorList.size(); ++i) {
    const std::string& code = scope.ternaryOperatorList[i].code;
    if (code != chain) {
      ASSERT_EQ(code, chain.substr(0, 1024)) << "ternary " << i;
    }
  }
}

// Class files written the way code for PHP 8.0 to 8.4 is, each a random mix of attributes,
// promoted and hooked properties, typed constants, enums, imports and today's expressions.
// Every one must import, and its types and methods must all be found.
class ModernClassFileGenerator {
 public:
  // One random stream feeds the choices for all files, so a file depends on those generated before
  // it, and adding or removing a draw changes the files that follow.
  explicit ModernClassFileGenerator(uint32_t seed) : random_(seed) {}

  // The text together with what must be found in it. Methods are listed in the order they are
  // written, because the test compares the order as well.
  struct File {
    std::string code;
    std::string typeName;
    std::vector<std::string> methods;
  };

  // Writes the head of the file, then one type of a random kind: 0 and 1 give a class, 2 an enum
  // and 3 an interface, so about half the files hold a class. The number goes into the type's
  // name: 7 gives Gen7.
  File next(int number) {
    File file;
    file.typeName = "Gen" + std::to_string(number);
    std::string& c = file.code;
    c = "<?php\ndeclare(strict_types=1);\n\nnamespace App\\Generated;\n\n";
    c += pick({"use App\\Base\\Model;\n", "use function App\\Support\\tap;\n",
               "use const App\\Support\\LIMIT;\nuse function strlen;\n", "use App\\Contracts\\{A, B};\n"});
    // About one file in three gets a closure ahead of the type, which must not appear among the
    // type's methods.
    if (chance(3)) c += "\n$registry = array_map(function ($x) { return $x; }, []);\n";
    const int kind = static_cast<int>(random_() % 4);
    if (kind == 3) {
      // An interface declares body-less methods; a closure passed after it is fine.
      c += "\ninterface " + file.typeName + "\n{\n";
      const int count = 1 + static_cast<int>(random_() % 4);
      for (int i = 0; i < count; ++i) {
        const std::string name = "m" + std::to_string(i);
        c += "    " + attributes() + "public function " + name + "(" + parameter() + "): " + type() + ";\n";
        file.methods.push_back(name);
      }
      c += "}\n\nusort($list, function ($a, $b) { return $a <=> $b; });\n";
      return file;
    }
    c += "\n" + attributes();
    if (kind == 2) {
      c += "enum " + file.typeName + pick({"", ": string"}) + " implements \\JsonSerializable\n{\n";
      // In PHP the cases of a backed enum need a value. The search runs over all the text so far,
      // so an import or attribute added to the choices must not contain ": string", or a plain
      // enum would get a value too.
      c += "    case First" + std::string(c.find(": string") != std::string::npos ? " = 'first'" : "") + ";\n";
      c += "    const DEFAULT = self::First;\n";
    } else {
      c += pick({"", "final ", "abstract ", "readonly ", "final readonly "});
      c += "class " + file.typeName + " extends Model implements \\Countable\n{\n";
      const int members = static_cast<int>(random_() % 4);
      for (int i = 0; i < members; ++i) c += member();
    }
    const int count = 1 + static_cast<int>(random_() % 5);
    for (int i = 0; i < count; ++i) {
      // A class starts with its constructor, which PHP does not allow in an enum. The index keeps
      // the other names apart, as in list1 and list2.
      const std::string name = i == 0 && kind != 2 ? "__construct" : pick({"m", "list", "new", "print"}) + std::to_string(i);
      c += "\n    " + attributes() + pick({"public ", "protected ", "private static ", "final public "}) +
           "function " + name + "(";
      // The constructor gets promoted parameters spread over several lines, a trailing comma and
      // no return type.
      if (name == "__construct") {
        c += "\n        " + attributes() + "private readonly " + type() + " $a" + pick({"", " = 1", " = new Other()"}) +
             ",\n        public " + type() + " $b = null,\n    ) {\n";
      } else {
        c += parameter() + ", " + parameter() + "): " + type() + "\n    {\n";
      }
      const int statements = static_cast<int>(random_() % 6);
      for (int k = 0; k < statements; ++k) c += "        " + statement() + "\n";
      c += "    }\n";
      file.methods.push_back(name);
    }
    c += "}\n";
    return file;
  }

 private:
  bool chance(uint32_t oneIn) { return random_() % oneIn == 0; }
  // Returns one option, chosen with a single draw. The list must not be empty, since a remainder
  // by zero is undefined.
  std::string pick(std::initializer_list<const char*> options) {
    auto it = options.begin();
    std::advance(it, random_() % options.size());
    return *it;
  }
  std::string attributes() {
    // The empty text is listed twice, so about two draws in seven give no attribute. Some of the
    // others hold a ] inside a string or a comment, which must not be taken for the end of the
    // attribute.
    return pick({"", "", "#[\\Override] ", "#[Route('/a/{id}', methods: ['GET'])]\n    ",
                 "#[A, B(1)] #[C(['x' => ']'])] ",
                 "#[Assert\\Length(\n        min: 1, // at least one ]\n        max: 10,\n    )]\n    ",
                 "#[\\Deprecated(message: \"use [other]\")] "});
  }
  std::string type() {
    return pick({"int", "?string", "int|string", "static", "mixed", "never", "null", "true", "false",
                 "\\Countable&\\Traversable", "(A&B)|null", "self"});
  }
  std::string parameter() {
    return pick({"int $x", "#[\\SensitiveParameter] string $secret", "?Foo $f = null", "A&B $ab",
                 "array $a = ['k' => [1]]", "int ...$rest", "float|int $n = 0", "$plain"});
  }
  std::string member() {
    // The hooked property brings braces, get and set, and a parameter list into the class body,
    // and none of these may be taken for a method.
    return pick({
        "    #[ORM\\Column(type: 'string')]\n    private ?string $name = null;\n",
        "    public const string TYPED = 'x';\n",
        "    final protected const int|string CODE = 1;\n",
        "    public private(set) int $count = 0;\n",
        "    public string $full {\n        get => $this->first . ' ' . $this->last;\n        set (string $value) {\n            $this->first = $value;\n        }\n    }\n",
        "    use \\App\\Traits\\Loggable;\n",
        "    public readonly array $items;\n",
    });
  }
  std::string statement() {
    // Keywords appear here as member names, some heredoc lines begin with a comma or a
    // parenthesis, and closures sit inside calls. None of these may end the method early or add a
    // method to the type.
    return pick({
        "$v = $this->service?->find(id: 1, strict: true)?->name;",
        "$k = match (true) { $this->if > 1 => 'a', default => 'b' };",
        "$v = $x ?? throw new \\RuntimeException('none');",
        "$n = $this::class . static::class;",
        "$f = strlen(...); $g = $this->list(...); $h = self::new(...);",
        "$o = new Builder()->with(name: 'x')->build();",
        "$c = static::{$name} ?? self::{'A' . 'B'};",
        "$this->return = $this->else;",
        "Factory::new()->print();",
        "$list = array_map(#[Pure] static fn(int $i): int => $i * 2, [1, 2]);",
        "usort($rows, #[Pure] function (array $a, array $b): int { return $a['k'] <=> $b['k']; });",
        "$s = <<<TXT\n./path has been updated\n, and more\n        TXT;",
        "$t = [<<<OUT\n) starts a line\nOUT\n        ];",
        "if ($x instanceof \\Stringable) { return (string) $x; }",
        "foreach ($this->items as $item) { yield $item; }",
        "return tap(new Result(), fn($r) => $r->done());",
    });
  }

  std::mt19937 random_;
};

TEST(ParserStressTest, GeneratedModernClassFilesImport) {
  ModernClassFileGenerator generator(20261231);
  for (int n = 0; n < 400; ++n) {
    const ModernClassFileGenerator::File file = generator.next(n);
    const CSFile parsed = convert(file.code);
    // Stops at the first file that fails and prints its source, which exists nowhere but in
    // memory.
    ASSERT_EQ(parsed.errorMsg, "") << "at " << parsed.errorLineNr << ":" << parsed.errorCharNr
                                   << " of\n" << file.code;
    ASSERT_EQ(parsed.spaceList.size(), 1u);
    const CSSpace& space = parsed.spaceList[0];
    EXPECT_EQ(space.nameSpace, "App\\Generated");
    std::vector<std::string> names;
    std::string typeName;
    // The generic lambda serves the three lists as long as their elements have a name and a
    // functionList. typeName keeps the last name seen, which is enough because the sizes are
    // checked to add up to 1.
    auto collect = [&](const auto& types) {
      for (const auto& type : types) {
        typeName = type.name;
        for (const CSFunction& method : type.functionList) names.push_back(method.name);
      }
    };
    collect(space.classList);
    collect(space.interfaceList);
    collect(space.enumList);
    EXPECT_EQ(space.classList.size() + space.interfaceList.size() + space.enumList.size(), 1u) << file.code;
    EXPECT_EQ(typeName, file.typeName) << file.code;
    // Comparing the vectors checks order and count too, so a closure or property hook taken for a
    // method fails here.
    EXPECT_EQ(names, file.methods) << file.code;
  }
}

}  // namespace
}  // namespace qm::php
