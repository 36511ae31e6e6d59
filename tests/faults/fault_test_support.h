#pragma once

#include <fstream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/cli_run.h"
#include "common/mysql_test_env.h"
#include "common/test_store.h"
#include "db/data_base.h"
#include "import/import_test_support.h"

namespace qm::faults {

using namespace qm::import;
using namespace qm::import::testing;

// A PHP tree whose files depend on each other (extends, new, calls), so that every derived
// table gets rows. `edited` gives the second version: some files changed, some gone, some new.
inline void writeProject(const fs::path& dir, int files, bool edited) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (int i = 0; i < files; ++i) {
    if (edited && i % 17 == 5) continue;  // removed
    std::string ns = "App\\M" + std::to_string(i % 7);
    std::string body = "<?php\nnamespace " + ns + ";\n\nclass C" + std::to_string(i);
    if (i > 0) body += " extends \\App\\M" + std::to_string((i - 1) % 7) + "\\C" + std::to_string(i - 1);
    body += "\n{\n    private int $n = " + std::to_string(i) + ";\n\n    public function run(int $a): int\n    {\n";
    body += "        $o = new \\App\\M" + std::to_string((i + 3) % 7) + "\\C" + std::to_string((i + 3) % files) + "();\n";
    body += "        if ($a > 1) {\n            return $o->run($a - 1) + $this->n;\n        }\n";
    if (edited && i % 11 == 2) body += "        $text = strtoupper('changed ' . $a);\n";
    body += "        return strlen('x' . $a);\n    }\n}\n";
    writeFile(dir / ("src/m" + std::to_string(i % 7) + "/d" + std::to_string(i % 3) + "/C" + std::to_string(i) + ".php"),
              body);
  }
  if (edited)
    for (int i = 0; i < 6; ++i)
      writeFile(dir / ("src/fresh/N" + std::to_string(i) + ".php"),
                "<?php\nnamespace App\\Fresh;\n\nfunction f" + std::to_string(i) + "($x) { return new \\App\\M0\\C0(); }\n");
}

// Where a snapshot lives: the embedded store's folder, or a server.
struct StoreAddress : db::DataBaseConfig {
  Store store = Store::Sqlite;

  db::DataBaseConfig config() const { return *this; }
};

// The suite's shared server; without one, an address that connects nowhere.
inline StoreAddress sharedServer() {
  StoreAddress a;
  a.store = Store::MySql;
  if (auto server = ::qm::testing::mySqlTestServer()) static_cast<db::DataBaseConfig&>(a) = server->config();
  return a;
}

inline ImportResult importInto(const StoreAddress& at, const fs::path& project, const std::string& name, bool isUpdate) {
  db::DataBase db(at.config());
  if (!db.connect()) {
    ImportResult failed;
    failed.errorMsg = db.lastConnectError();
    return failed;
  }
  return runImport(db, settingsFor(project, name, 2), isUpdate);
}

inline std::vector<std::string> dumpOf(const StoreAddress& at, const std::string& name) {
  db::DataBase db(at.config());
  EXPECT_TRUE(db.connect()) << db.lastConnectError();
  db.setDatabaseName(name);
  return dumpSnapshot(db);
}

inline void dropDatabase(const StoreAddress& at, const std::string& name) {
  ::qm::testing::dropStoreDatabase(at.config(), name);
}

// The bytes of an embedded snapshot and of the journal files beside it ("" for a missing one).
inline std::vector<std::string> snapshotFileBytes(const StoreAddress& at, const std::string& name) {
  std::vector<std::string> files;
  for (const char* suffix : {".sqlite", ".sqlite-wal", ".sqlite-journal"}) {
    std::ifstream in(fs::path(at.storageDir) / (name + suffix), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// The rows a clean run leaves: a full import of the edited tree, and a full import of the
// first version updated to the edited one. Both are made at `project`, so the stored
// directory is the same as in the faulted runs.
struct CleanRuns {
  std::vector<std::string> full;
  std::vector<std::string> updated;
};

inline CleanRuns cleanRuns(const StoreAddress& at, const fs::path& project, int files, const std::string& name) {
  CleanRuns clean;
  dropDatabase(at, name);
  writeProject(project, files, false);
  EXPECT_TRUE(importInto(at, project, name, false).success);
  writeProject(project, files, true);
  ImportResult update = importInto(at, project, name, true);
  EXPECT_TRUE(update.success && !update.wasFull) << update.errorMsg;
  clean.updated = dumpOf(at, name);
  dropDatabase(at, name);
  EXPECT_TRUE(importInto(at, project, name, false).success);
  clean.full = dumpOf(at, name);
  dropDatabase(at, name);
  EXPECT_GT(clean.full.size(), 1000u);
  return clean;
}

// A loopback port nothing listens on, below the range the kernel hands out to clients, so
// that no client connection of the busy test run holds it meanwhile.
inline int freeLoopbackPort() {
  for (int tries = 0; tries < 200; ++tries) {
    int port = 20000 + static_cast<int>((static_cast<unsigned>(::getpid()) * 7919u + static_cast<unsigned>(tries) * 104729u) % 12000u);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool taken = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (!taken) return port;
  }
  return 0;
}

// A MariaDB server of the test's own, which it may kill and start again on the same data:
// killing the shared server of the suite would fail the other tests.
class ThrowawayServer {
 public:
  ThrowawayServer() {
    base_ = scratchDir("mariadb-throwaway");
    fs::create_directories(base_ / "data");
    // A temporary folder of its own: servers bootstrapped at once in /tmp clash over the
    // names of their temporary tables.
    fs::create_directories(base_ / "tmp");
    std::string user = ::getuid() == 0 ? " --user=root" : "";
    if (!shell("TMPDIR=" + (base_ / "tmp").string() + " mariadb-install-db --no-defaults" + user + " --datadir=" + (base_ / "data").string() +
               " --auth-root-authentication-method=normal --skip-test-db >" + (base_ / "install.log").string() +
               " 2>&1")) {
      problem_ = "mariadb-install-db failed:\n" + qm::testing::readFileText(base_ / "install.log");
      return;
    }
    // Another server of the busy test run may take the port between the look and the start.
    for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) {
      port_ = freeLoopbackPort();
      start();
    }
    if (pid_ <= 0) {
      problem_ = "mariadbd did not start:\n" + log();
      return;
    }
    if (!sql("CREATE USER 'qm'@'127.0.0.1' IDENTIFIED BY 'qm-fault'; "
             "GRANT ALL PRIVILEGES ON *.* TO 'qm'@'127.0.0.1'; FLUSH PRIVILEGES;")) {
      problem_ = "creating the user failed:\n" + log();
      return;
    }
    ok_ = true;
  }
  ~ThrowawayServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(base_);
  }
  ThrowawayServer(const ThrowawayServer&) = delete;
  ThrowawayServer& operator=(const ThrowawayServer&) = delete;

  bool ok() const { return ok_; }
  // Why it is not ok.
  const std::string& problem() const { return problem_; }
  StoreAddress address() const {
    StoreAddress a;
    a.store = Store::MySql;
    a.host = "127.0.0.1";
    a.port = port_;
    a.userName = "qm";
    a.password = "qm-fault";
    return a;
  }
  // As a crash or the OOM killer would end it.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Starts it again on the same data; false when it does not answer within 60 s.
  bool start() {
    pid_ = ::fork();
    if (pid_ == 0) {
      std::string data = "--datadir=" + (base_ / "data").string(), sock = "--socket=" + socket(),
                  port = "--port=" + std::to_string(port_), log = "--log-error=" + (base_ / "mysqld.err").string(),
                  pid = "--pid-file=" + (base_ / "mysqld.pid").string(), tmp = "--tmpdir=" + (base_ / "tmp").string();
      std::vector<const char*> args{"mariadbd", "--no-defaults"};
      if (::getuid() == 0) args.push_back("--user=root");
      for (const std::string* a : {&data, &sock, &port, &log, &pid, &tmp}) args.push_back(a->c_str());
      args.insert(args.end(), {"--bind-address=127.0.0.1", "--skip-name-resolve", "--innodb-buffer-pool-size=64M",
                               "--innodb-flush-log-at-trx-commit=2", nullptr});
      int quiet = ::open("/dev/null", O_RDWR);
      ::dup2(quiet, 0);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      ::execvp("mariadbd", const_cast<char* const*>(args.data()));
      ::_exit(127);
    }
    for (int i = 0; i < 3000; ++i) {
      if (shell("mariadb-admin --no-defaults --socket=" + socket() + " -uroot --connect-timeout=1 ping >/dev/null 2>&1"))
        return true;
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill();
    return false;
  }
  // Statements as the server's root, over its socket.
  bool sql(const std::string& statements) const {
    return shell("mariadb --no-defaults --socket=" + socket() + " -uroot -e \"" + statements + "\"");
  }
  std::string log() const { return qm::testing::readFileText(base_ / "mysqld.err"); }

 private:
  std::string socket() const { return (base_ / "mysqld.sock").string(); }
  static bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

  fs::path base_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ok_ = false;
  std::string problem_;
};

}  // namespace qm::faults
