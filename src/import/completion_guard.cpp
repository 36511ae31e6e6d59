/*
 * Keeps the completed flag of the project table in step with how a run ends. A full run stores the
 * id of the row it appends, and a nonzero id later sends both commit and the destructor to that
 * row. An update has no id, so its flag changes by plain statements.
 */
#include "import/completion_guard.h"

#include <ctime>

#include "db/active_record.h"
#include "db/active_record_repository.h"
#include "db/data_base.h"
#include "import/import_run.h"
#include "store/row_builder.h"

namespace qm::import {

namespace {

std::string nowText() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&t, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

}  // namespace

CompletionGuard::CompletionGuard(db::DataBase& db, std::chrono::steady_clock::time_point started)
    : db_(db), started_(started) {}

CompletionGuard::~CompletionGuard() {
  // After an update the id is still 0: beginUpdate has already cleared the flag, so nothing is
  // left to write.
  if (committed_ || projectId_ == 0) return;
  try {
    endProjectRow(false);
  } catch (const std::exception&) {
    // The run has failed already, and its error is the one to report: the store that refuses
    // this row (a server that is gone) refused the run's rows too.
  }
}

void CompletionGuard::startFullRun(const ProjectRowStart& row) {
  repository_ = std::make_unique<db::ActiveRecordRepository>(db_);
  store::RowBuilder project(repository_->activeRecordProject());
  project.append();
  project.setText(project.slot("dir"), row.dir);
  project.setText(project.slot("version"), row.version);
  project.setBoolean(project.slot("is_completed"), false);
  project.setText(project.slot("start_date_time"), nowText());
  project.setText(project.slot("vendor_dirs"), row.vendorDirs);
  project.post();
  db_.flush();
  // Set only once post and flush have returned; if either throws, the destructor sees 0 and ends
  // no row.
  projectId_ = project.id();
}

// Without a WHERE clause this reaches every project row.
void CompletionGuard::beginUpdate() { db_.execute("UPDATE project SET is_completed = ?", {false}); }

void CompletionGuard::commit() {
  if (projectId_ != 0)
    endProjectRow(true);
  else
    db_.execute("UPDATE project SET is_completed = ?", {true});
  // Comes last, so a throw above leaves it false and the destructor still marks a full run's row
  // not completed.
  committed_ = true;
}

// Needs the repository made by startFullRun; both callers check the id first.
void CompletionGuard::endProjectRow(bool isCompleted) {
  store::RowBuilder project(repository_->activeRecordProject());
  project.edit(projectId_);
  project.setText(project.slot("end_date_time"), nowText());
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
  project.setInteger(project.slot("elapsed_time"), static_cast<int>(roundedSeconds(elapsed)));
  project.setBoolean(project.slot("is_completed"), isCompleted);
  project.post();
  db_.flush();
}

}  // namespace qm::import
