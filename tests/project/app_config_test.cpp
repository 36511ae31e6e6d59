/*
 * Checks how connection settings and the last project folder travel between AppConfig's fields and
 * config.ini, and how the password is scrambled on the way. The KxEncryption tests work on strings
 * alone, while the AppConfigTest ones write or save a file in the test directory, load it, and
 * compare fields, warnings and raw bytes. Both load() and save() announce themselves through
 * onChangedEvent. A port out of range or an unreadable password is reported through onWarning and
 * does not stop the load.
 */
#include "project/app_config.h"

#include <sys/stat.h>

#include <vector>

#include "common/scoped_env.h"
#include "project/ini_file.h"
#include "project/kx_encryption.h"
#include "project_test_dir.h"
#include "support/file_helper.h"

namespace qm::project {
namespace {

using qm::testing::ScopedEnv;

class AppConfigTest : public ProjectTestDir {
 protected:
  // Keeps the password variable out of the tests for as long as the fixture lives. A value set in
  // the shell would otherwise replace the password read from config.ini and break the comparisons.
  ScopedEnv noEnvPassword_{AppConfig::kPasswordVariable, nullptr};
};

// Fixed pairs tie down both directions, since a change to either would make passwords already
// stored in config.ini unreadable. Three bytes become four characters without padding: "abc" gives
// "CrWn", and the one byte left over in "abcd" adds two more, "ED".
TEST(KxEncryption, StoredFormIsPinned) {
  struct Case {
    const char* clear;
    const char* stored;
  } cases[] = {
      {"", ""}, {"a", "CD"}, {"ab", "CrG"}, {"abc", "CrWn"}, {"abcd", "CrWnED"},
      {"secret1", "QfzMEDjT2A"}, {"W\xC3\xB6rd", "0rZbIfI"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kx_encryption::encrypt(c.clear, kx_encryption::kConfigKey), c.stored) << c.clear;
    std::string back;
    EXPECT_TRUE(kx_encryption::decrypt(c.stored, kx_encryption::kConfigKey, back));
    EXPECT_EQ(back, c.clear);
  }
}

TEST(KxEncryption, EveryByteValueRoundTripsAndTheKeyMatters) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // Lengths 1, 2 and 3 give the three possible remainders of a three-byte group. 256 is 85 groups
  // plus one byte and is the length that takes in all byte values.
  for (size_t length : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{255}, size_t{256}}) {
    const std::string clear = all.substr(0, length);
    const std::string stored = kx_encryption::encrypt(clear, kx_encryption::kConfigKey);
    // With these 64 characters alone, the stored form has no quote, blank or line break that could
    // upset an INI line.
    EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
              std::string::npos);
    std::string back;
    ASSERT_TRUE(kx_encryption::decrypt(stored, kx_encryption::kConfigKey, back));
    EXPECT_EQ(back, clear) << length;
  }
  const std::string a = kx_encryption::encrypt("password", 0xA3C5);
  const std::string b = kx_encryption::encrypt("password", 0x1234);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NE(a[i], b[i]) << i;
}

TEST(KxEncryption, MalformedStoredFormsAreRefused) {
  // Lengths 1 and 5 leave a lone character over, whose six bits are too few for a byte. The other
  // three contain characters outside the alphabet.
  for (const char* stored : {"C", "CrWnE", "Cr=n", "Cr n", "CrWn\xC3\xA9"}) {
    // Starts non-empty, so the check below proves that a refused form clears the output.
    std::string back = "x";
    EXPECT_FALSE(kx_encryption::decrypt(stored, kx_encryption::kConfigKey, back)) << stored;
    EXPECT_EQ(back, "");
  }
}

TEST_F(AppConfigTest, MissingFileKeepsDefaultsAndStillFires) {
  AppConfig config(path("config.ini"));
  int fired = 0;
  config.onChangedEvent = [&] { ++fired; };
  config.load();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(config.database().dbType, "MySQL");
  EXPECT_EQ(config.database().host, "");
  EXPECT_EQ(config.database().port, 3306);
  EXPECT_EQ(config.database().userName, "");
  EXPECT_EQ(config.database().password, "");
  EXPECT_EQ(config.lastOpenedProjectDir, "");
  EXPECT_FALSE(std::filesystem::exists(path("config.ini")));
}

TEST_F(AppConfigTest, MissingKeysKeepFieldsExceptPasswordAndDir) {
  writeBytes("config.ini", "[database]\nport=3307\n");
  AppConfig config(path("config.ini"));
  // These values show the split: the host has no key in the file and stays, while the password and
  // the folder are emptied when their keys are absent.
  config.database().host = "kept";
  config.database().password = "dropped";
  config.lastOpenedProjectDir = "/dropped";
  config.load();
  EXPECT_EQ(config.database().port, 3307);
  EXPECT_EQ(config.database().host, "kept");
  EXPECT_EQ(config.database().dbType, "MySQL");
  EXPECT_EQ(config.database().password, "");
  EXPECT_EQ(config.lastOpenedProjectDir, "");

  // The same object loads again, so a port that is no number leaves the 3307 of the first load and
  // does not fall back to 3306.
  writeBytes("config.ini", "[database]\nport=abc\n");
  config.load();
  EXPECT_EQ(config.database().port, 3307);
}

// The twenty-digit value fits no 64-bit integer, yet it counts as out of range and is not ignored
// the way "abc" is.
TEST_F(AppConfigTest, PortOutsideTheTcpRangeGivesTheDefaultWithOneWarning) {
  struct Case {
    const char* stored;
    int expected;
    bool warned;
  };
  // 90053 would reach the connection as 24517.
  const Case cases[] = {{"1", 1, false},      {"65535", 65535, false}, {"0", 3306, true},
                        {"65536", 3306, true}, {"90053", 3306, true},   {"-5", 3306, true},
                        {"99999999999999999999", 3306, true}};
  for (const Case& c : cases) {
    writeBytes("config.ini", std::string("[database]\nport=") + c.stored + "\n");
    AppConfig config(path("config.ini"));
    // Neither the default nor one of the stored cases, so a result of 3306 proves that the field
    // was reset and not just left alone.
    config.database().port = 3307;
    std::vector<std::string> warnings;
    config.onWarning = [&](const std::string& w) { warnings.push_back(w); };
    config.load();
    EXPECT_EQ(config.database().port, c.expected) << c.stored;
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.stored;
    if (c.warned) {
      EXPECT_EQ(warnings[0], std::string("the port ") + c.stored + " in " + path("config.ini") +
                                 " is outside 1 to 65535; 3306 is used");
    }
  }
}

TEST_F(AppConfigTest, SaveWritesEveryKeyInOrderWithMode0600) {
  AppConfig config(path("config.ini"));
  config.database().host = "db.example";
  config.database().port = 3310;
  config.database().userName = "quill";
  config.database().password = "secret1";
  config.lastOpenedProjectDir = "/home/u/My Shop";
  int fired = 0;
  config.onChangedEvent = [&] { ++fired; };
  config.save();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(readBytes("config.ini"),
            "[database]\r\ntype=MySQL\r\nhost=db.example\r\nport=3310\r\nusername=quill\r\npassword=QfzMEDjT2A\r\n"
            "[project]\r\ndir=/home/u/My Shop\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path("config.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // An existing file's wider mode is not kept.
  ASSERT_EQ(::chmod(path("config.ini").c_str(), 0644), 0);
  config.save();
  ASSERT_EQ(::stat(path("config.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  AppConfig loaded(path("config.ini"));
  loaded.load();
  EXPECT_EQ(loaded.database().host, "db.example");
  EXPECT_EQ(loaded.database().port, 3310);
  EXPECT_EQ(loaded.database().userName, "quill");
  EXPECT_EQ(loaded.database().password, "secret1");
  EXPECT_EQ(loaded.lastOpenedProjectDir, "/home/u/My Shop");
}

TEST_F(AppConfigTest, PasswordsRoundTrip) {
  // Covers lengths 0 to 4, characters with a meaning in INI or XML text, and multi-byte UTF-8.
  for (const char* password : {"", "a", "ab", "abc", "abcd", "p@ss w=rd\"<&>", "W\xC3\xB6rd \xE2\x82\xAC"}) {
    AppConfig config(path("config.ini"));
    config.database().password = password;
    config.save();
    AppConfig loaded(path("config.ini"));
    loaded.load();
    EXPECT_EQ(loaded.database().password, password);
  }
}

TEST_F(AppConfigTest, UnreadablePasswordIsEmptyWithOneWarning) {
  // The first form has a character outside the alphabet; the second has five characters, one left
  // over after a group of four.
  for (const char* stored : {"Qfz*EDjT", "QfzME"}) {
    writeBytes("config.ini", std::string("[database]\npassword=") + stored + "\n");
    AppConfig config(path("config.ini"));
    std::vector<std::string> warnings;
    config.onWarning = [&](const std::string& w) { warnings.push_back(w); };
    config.database().password = "before";
    config.load();
    EXPECT_EQ(config.database().password, "");
    ASSERT_EQ(warnings.size(), 1u) << stored;
    EXPECT_NE(warnings[0].find(path("config.ini")), std::string::npos);
  }
}

TEST_F(AppConfigTest, EnvironmentPasswordIsUsedAndNeverWritten) {
  // Saved while the fixture keeps the variable unset, so the file holds a password of its own
  // before the environment supplies another.
  AppConfig first(path("config.ini"));
  first.database().password = "stored";
  first.save();

  ScopedEnv env(AppConfig::kPasswordVariable, "from-env");
  AppConfig config(path("config.ini"));
  config.load();
  EXPECT_EQ(config.database().password, "from-env");
  EXPECT_TRUE(config.passwordFromEnvironment());
  config.database().host = "h";
  config.save();
  // save() writes back the password the file had, not the one in use, even though another field
  // changed. IniFile shows the scrambled text as stored.
  EXPECT_EQ(IniFile(path("config.ini")).readString("database", "password", ""),
            kx_encryption::encrypt("stored", kx_encryption::kConfigKey));
  EXPECT_EQ(readBytes("config.ini").find("from-env"), std::string::npos);

  // A password set explicitly is written even while the variable is set.
  config.database().password = "chosen";
  EXPECT_FALSE(config.passwordFromEnvironment());
  config.save();
  EXPECT_EQ(IniFile(path("config.ini")).readString("database", "password", ""),
            kx_encryption::encrypt("chosen", kx_encryption::kConfigKey));
}

TEST_F(AppConfigTest, DefaultLocationIsBesideTheProgramWhenWritable) {
  // The test program's folder is writable, so config.ini belongs there.
  EXPECT_EQ(AppConfig::defaultConfigFileName(), KxFileHelper::getWorkDir() + "/config.ini");
  EXPECT_EQ(AppConfig().getConfigFileName(), AppConfig::defaultConfigFileName());
  EXPECT_EQ(AppConfig(path("x.ini")).getConfigFileName(), path("x.ini"));
}

TEST_F(AppConfigTest, WriteFailureThrowsAndKeepsTheFields) {
  // The folder "missing" does not exist, and save() does not create it.
  AppConfig config(path("missing/config.ini"));
  config.database().host = "h";
  EXPECT_THROW(config.save(), std::runtime_error);
  EXPECT_EQ(config.database().host, "h");
}

TEST_F(AppConfigTest, FileCutOffAnywhereLoadsWithoutThrowing) {
  AppConfig config(path("config.ini"));
  config.database().host = "db.example.org";
  config.database().userName = "shop";
  config.database().password = "s3cret!";
  config.lastOpenedProjectDir = "/home/me/shop";
  config.save();
  const std::string whole = readBytes("config.ini");
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    writeBytes("config.ini", whole.substr(0, cut));
    AppConfig reread(path("config.ini"));
    // Some cuts leave a lone last character, such as 5 of the password's 10. It then loads as
    // empty with a warning, and an empty string still passes as a beginning.
    reread.onWarning = [](const std::string&) {};
    ASSERT_NO_THROW(reread.load());
    // Each value read is the stored one or a beginning of it (the password too: its
    // scrambling works byte by byte).
    EXPECT_TRUE(std::string("db.example.org").starts_with(reread.database().host)) << reread.database().host;
    EXPECT_TRUE(std::string("s3cret!").starts_with(reread.database().password)) << reread.database().password;
  }
}

}  // namespace
}  // namespace qm::project
