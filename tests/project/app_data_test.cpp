/*
 * Follows one AppData through a config load, a config save and a project load, and checks after
 * each that the change event has carried the new settings to the database connection.
 */
#include "project/app_data.h"

#include "project_test_dir.h"

namespace qm::project {
namespace {

using AppDataTest = ProjectTestDir;

TEST_F(AppDataTest, ChangeEventsKeepTheConnectionInStep) {
  ::unsetenv(AppConfig::kPasswordVariable);
  writeBytes("config.ini", "[database]\nhost=db.example\nport=3311\nusername=quill\n");
  std::filesystem::create_directories(root_ / "shop");
  AppData app(path("config.ini"));
  app.config().load();
  EXPECT_EQ(app.dataBase().config().host, "db.example");
  EXPECT_EQ(app.dataBase().config().port, 3311);
  EXPECT_EQ(app.dataBase().config().userName, "quill");

  // An empty host makes the connection embedded; the event fired by save() carries that over.
  app.config().database().host.clear();
  app.config().save();
  EXPECT_TRUE(app.dataBase().config().isEmbedded());

  app.project().setDir(path("shop"));
  ASSERT_EQ(app.project().saveProject(), "");
  ASSERT_EQ(app.project().loadProject(), "");
  EXPECT_EQ(app.dataBase().config().storageDir, path("shop/.code"));
  EXPECT_EQ(app.dataBaseConfig().storageDir, path("shop/.code"));
}

}  // namespace
}  // namespace qm::project
