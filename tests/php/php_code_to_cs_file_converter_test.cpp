/*
 * Exercises the converter that turns PHP text into a CSFile by tokenizing it, checking the token
 * list and parsing it. Results are mostly compared as text from dumpCodeStructure, which lets two
 * routes to the same structure be checked with one string comparison. The routes include direct
 * execution, parsing a list tokenized beforehand, parallel threads and repeated use of one thread.
 * Rejected input and exceeded time limits show up in errorMsg.
 */
#include "php/php_code_to_cs_file_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "php/code_structure_dump.h"
#include "php/php_code_tokenizer.h"

namespace qm::php {
namespace {

using Action = PHPCodeToCSFileConverterSet;

TEST(PHPCodeToCSFileConverterTest, ForwardsTokenizerAndParserEvents) {
  PHPCodeToCSFileConverter converter;
  std::vector<std::pair<int32_t, Action>> starts;
  std::vector<std::pair<int32_t, Action>> progress;
  converter.onStart = [&](int32_t n, Action a) { starts.emplace_back(n, a); };
  converter.onProgress = [&](int32_t n, Action a) { progress.emplace_back(n, a); };
  CSFile file("a.php");
  converter.execute(file, "<?php\n$a = 1;\n");
  ASSERT_EQ(file.errorMsg, "");
  EXPECT_EQ(starts, (std::vector<std::pair<int32_t, Action>>{{100, Action::Tokenize},
                                                             {5, Action::Parse}}));
  // Fatal when empty, since back() needs an element. The checks after it show that progress comes
  // from tokenizing alone and ends at 100; parsing reports its start but no progress.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(100, Action::Tokenize));
  for (const auto& [value, action] : progress) EXPECT_EQ(action, Action::Tokenize);
}

TEST(PHPCodeToCSFileConverterTest, AcceptsBlanksBeforeOpenTagAndCountsLines) {
  CSFile file("a.php");
  PHPCodeToCSFileConverter().execute(file, "\n  \t<?php\nclass A {}\n\n");
  EXPECT_EQ(file.errorMsg, "");
  EXPECT_EQ(file.lineCount, 4);
  ASSERT_EQ(file.spaceList.size(), 1u);
  EXPECT_EQ(file.spaceList[0].lineNr, 2);
  EXPECT_EQ(file.spaceList[0].charNr, 4);
  ASSERT_EQ(file.spaceList[0].classList.size(), 1u);
}

TEST(PHPCodeToCSFileConverterTest, ShortOpenTagIsRecorded) {
  CSFile file("a.php");
  PHPCodeToCSFileConverter().execute(file, "<?= $title ?>");
  ASSERT_EQ(file.errorMsg, "");
  ASSERT_EQ(file.spaceList.size(), 1u);
  EXPECT_TRUE(file.spaceList[0].hasShortOpenTag);
  ASSERT_TRUE(file.spaceList[0].closeTag.has_value());
  // Columns count from 1: "<?=" takes 1 to 3, "$title" 5 to 10, and the closing tag starts at 12.
  EXPECT_EQ(file.spaceList[0].closeTag->charNr, 12);
}

struct RejectedFile {
  const char* code;
  const char* message;
};

// The driver checks the list in its own walk; it must reject exactly what the validator
// rejects, parse nothing then, and leave the parse time unset.
TEST(PHPCodeToCSFileConverterTest, RejectsWhatTheValidatorRejects) {
  // Two cases depend on more than counting. In "<?php class A { ?>x" a brace is also left open,
  // yet the early close tag is what gets reported. In "function f($a = {) }" the brackets and
  // parentheses each balance, so the fault lies in a bracket inside the parentheses.
  const RejectedFile cases[] = {
      {"<?php echo 1; ?>\n<p>", "close tag found before end of file"},
      {"<?php class A { ?>x", "close tag found before end of file"},
      {"<?php class A {", "open brackets > closed brackets"},
      {"<?php function f() {}}", "open brackets < closed brackets"},
      {"<?php f(1;", "Parentheses mismatch"},
      {"<?php function f($a = {) }", "bracket found"},
  };
  for (const RejectedFile& c : cases) {
    SCOPED_TRACE(c.code);
    TokenList tokens;
    PHPCodeTokenizer().execute(c.code, tokens);
    EXPECT_EQ(PHPTokenListValidator().execute(tokens), c.message);
    CSFile file("a.php");
    // A marker no real duration can equal; it must survive the run, which shows that a rejected
    // file gets no parse time.
    file.elapsedMilliseconds = -1;
    PHPCodeToCSFileConverter().execute(file, c.code);
    EXPECT_EQ(file.errorMsg, c.message);
    EXPECT_TRUE(file.spaceList.empty());
    EXPECT_EQ(file.elapsedMilliseconds, -1);
  }
}

TEST(PHPCodeToCSFileConverterTest, ParsingATokenizedListGivesTheStructureOfTheText) {
  const std::string code =
      "  <?php\nnamespace N;\n/** d */\nfinal class A extends B {\n  public function f($x) {\n"
      "    foreach ($x as $y) { g($y[1], function () { return 2; }); }\n    return $x ? 1 : 2;\n"
      "  }\n}\n?>";
  CSFile direct("a.php");
  PHPCodeToCSFileConverter().execute(direct, code);
  ASSERT_EQ(direct.errorMsg, "");
  TokenList tokens;
  PHPCodeTokenizer tokenizer;
  CSFile viaTokens("a.php");
  // parseTokens receives just the tokens, so the line count that execute() would fill in is
  // carried over from the tokenizer by hand.
  viaTokens.lineCount = tokenizer.execute(code, tokens);
  PHPCodeToCSFileConverter converter;
  ASSERT_TRUE(converter.parseTokens(viaTokens, tokens));
  EXPECT_EQ(dumpCodeStructure(viaTokens), dumpCodeStructure(direct));
}

TEST(PHPCodeToCSFileConverterTest, ParallelConvertersGiveTheSameStructure) {
  std::string code = "<?php\nnamespace App;\n";
  for (int i = 0; i < 200; ++i) {
    code += "class C" + std::to_string(i) +
            " { public function run($a) { if ($a > 1) { return new Item($a); } "
            "foreach ($a as $b) { echo $b ? 'x' : 'y'; } } }\n";
  }
  CSFile reference("a.php");
  PHPCodeToCSFileConverter().execute(reference, code);
  ASSERT_EQ(reference.errorMsg, "");
  const std::string expected = dumpCodeStructure(reference);
  // Sized before the threads start, so each thread writes to its own element without a lock and no
  // reallocation moves them. A thread reuses its converter for five rounds, and the dump of the
  // last round is the one compared after the join.
  std::vector<std::string> dumps(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < dumps.size(); ++t) {
    threads.emplace_back([&, t] {
      PHPCodeToCSFileConverter converter;
      for (int round = 0; round < 5; ++round) {
        CSFile file("a.php");
        converter.execute(file, code);
        dumps[t] = dumpCodeStructure(file);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& dump : dumps) EXPECT_EQ(dump, expected);
}

// Files one after the other on a thread share its kept token list; a fault, a file that
// stops at the time limit and a driver started from inside another's event must leave
// nothing behind for the files after them.
TEST(PHPCodeToCSFileConverterTest, FilesOnOneThreadGiveWhatAFreshThreadGives) {
  const std::vector<std::string> files = {
      "<?php\nclass A { public function f($x) { return $x->y ?? 'z'; } }\n",
      "<?php class A {",
      "<?php\n$s = <<<EOT\n  body $x\nEOT;\n/* c */ echo \"q\\\"\" . -  1;\n",
      "<?php\nfunction g() { return [1, 2, 3]; }\n",
  };
  auto convert = [](const std::string& code, int32_t maxTime) {
    CSFile file("a.php");
    PHPCodeToCSFileConverter(maxTime).execute(file, code);
    // The error text is part of the result, so a rejected file such as "<?php class A {" is
    // compared by its message as well as its structure.
    return file.errorMsg + "\n" + dumpCodeStructure(file);
  };
  std::vector<std::string> fresh;
  for (const std::string& code : files) {
    // A new thread for each file gives a result with nothing kept from earlier files. Joining at
    // once keeps the push_back calls in file order and free of races.
    std::thread([&] { fresh.push_back(convert(code, PHPCodeTokenizer::kDefaultMaxTime)); }).join();
  }
  std::string longest;
  for (int i = 0; i < 20000; ++i) longest += "$a" + std::to_string(i) + " = f($b, 'c');\n";
  // Everything inside runs on one thread, so the files share its kept token list. The second round
  // repeats the files after a run that hit the time limit and must still match the fresh results.
  std::thread([&] {
    for (int round = 0; round < 2; ++round) {
      for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(convert(files[i], PHPCodeTokenizer::kDefaultMaxTime), fresh[i]);
      // With a limit of 0 the 20000 lines cannot finish. The message is 17 characters long, and
      // the dump that follows it in the string is cut off.
      EXPECT_EQ(convert("<?php\n" + longest, 0).substr(0, 17), "Max time exceeded");
    }
    // A driver started from an event of another on the same thread.
    std::vector<std::string> nested;
    PHPCodeToCSFileConverter outer;
    outer.onStart = [&](int32_t, PHPCodeToCSFileConverterSet action) {
      // Runs a complete conversion while the outer one is at the start of its tokenizing, so both
      // want the thread's list at once. Neither result may show traces of the other, and the
      // single entry expected in nested shows that the event fires once.
      if (action == PHPCodeToCSFileConverterSet::Tokenize) nested.push_back(convert(files[0], PHPCodeTokenizer::kDefaultMaxTime));
    };
    CSFile file("a.php");
    outer.execute(file, files[2]);
    EXPECT_EQ(file.errorMsg + "\n" + dumpCodeStructure(file), fresh[2]);
    EXPECT_EQ(nested, std::vector<std::string>{fresh[0]});
    // Conversion must still work after the thread's list has been given up.
    PHPCodeToCSFileConverter::releaseThreadTokenList();
    EXPECT_EQ(convert(files[3], PHPCodeTokenizer::kDefaultMaxTime), fresh[3]);
  }).join();
}

}  // namespace
}  // namespace qm::php
