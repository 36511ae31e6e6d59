/*
 * Edits the database connection settings and can try them out before they are stored. showModal()
 * fills the fields from the configuration, saveSettings() writes them back and saves, and
 * testConnection() works on a separate copy of the field values. The test runs on a worker, with
 * testing_ and the disabled buttons holding the dialog open until its completion function has run.
 * Every test ends in a message followed by the connectionTested signal.
 */
#include "gui/form_edit_setup.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

#include "db/data_base.h"
#include "gui/form_show_message.h"
#include "gui/gui_metrics.h"
#include "gui/worker_thread.h"
#include "project/app_config.h"

namespace qm::gui {

FormEditSetup::FormEditSetup(project::AppConfig& config, QWidget* parent) : QDialog(parent), config_(config) {
  setWindowTitle(QStringLiteral("Setup"));
  setObjectName(QStringLiteral("FormEditSetup"));
  auto* group = new QGroupBox(QStringLiteral(" MySQL database connection "), this);
  host_ = new QLineEdit(group);
  host_->setPlaceholderText(QStringLiteral("empty: the embedded store in the project folder"));
  port_ = new QSpinBox(group);
  port_->setRange(0, 65535);
  user_ = new QLineEdit(group);
  password_ = new QLineEdit(group);
  password_->setEchoMode(QLineEdit::Password);
  auto* form = new QFormLayout(group);
  form->addRow(QStringLiteral("Host"), host_);
  form->addRow(QStringLiteral("Port"), port_);
  form->addRow(QStringLiteral("User"), user_);
  form->addRow(QStringLiteral("Password"), password_);

  test_ = new QPushButton(QStringLiteral("Test Connection"), this);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  save_ = new QPushButton(QStringLiteral("Save"), this);
  test_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  save_->setDefault(true);
  connect(test_, &QPushButton::clicked, this, &FormEditSetup::testConnection);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, &FormEditSetup::saveSettings);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(test_);
  buttons->addStretch();
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  setMinimumWidth(dpiScaled(this, 420));
}

// Reads the configuration at each call, so edits cancelled earlier do not reappear.
int FormEditSetup::showModal() {
  const auto& db = config_.database();
  host_->setText(QString::fromStdString(db.host));
  port_->setValue(db.port);
  user_->setText(QString::fromStdString(db.userName));
  password_->setText(QString::fromStdString(db.password));
  save_->setEnabled(true);
  host_->setFocus();
  return exec();
}

void FormEditSetup::testConnection() {
  // A copy of the values in the fields: the settings change only on "Save".
  db::DataBaseConfig settings;
  // Only the host is trimmed, as in saveSettings(); blanks in the user name or password may belong
  // to them and are kept. Both methods must read the fields alike, or the test would try other
  // values than those saved.
  settings.host = host_->text().trimmed().toStdString();
  settings.port = port_->value();
  settings.userName = user_->text().toStdString();
  settings.password = password_->text().toStdString();
  // Shared by both functions below: the worker writes it and the completion function reads it
  // afterwards, when testConnection() itself has long returned.
  auto outcome = std::make_shared<std::pair<bool, std::string>>(false, std::string());
  // The try ends within the connection's time-out; until then the dialog stays.
  testing_ = true;
  for (auto* button : {test_, cancel_, save_}) button->setEnabled(false);
  // The override cursor applies to the whole application and is stacked, so each call needs its
  // one restoreOverrideCursor(), made in the completion function for success and failure alike.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  runOnWorker(
      this,
      [settings, outcome] {
        // The connection lives entirely inside the worker function and uses the captured copy of
        // the settings, so the worker touches no widget.
        db::DataBase connection(settings);
        outcome->first = connection.connect();
        outcome->second = connection.lastConnectError();
      },
      [this, outcome](std::exception_ptr error) {
        // Cursor, flag and buttons are restored before the message is shown, so the message does
        // not appear under a busy cursor.
        QApplication::restoreOverrideCursor();
        testing_ = false;
        for (auto* button : {test_, cancel_, save_}) button->setEnabled(true);
        // An exception leaves the outcome at its initial false; the message then takes its detail
        // from the exception instead of from lastConnectError().
        const bool success = !error && outcome->first;
        if (success)
          FormShowMessage::showModal(this, QStringLiteral("Successfully connected to the database."));
        else
          FormShowMessage::showModal(this, QStringLiteral("Can't connect to MySQL server"),
                                     error ? exceptionText(error) : QString::fromStdString(outcome->second));
        emit connectionTested(success);
      });
}

void FormEditSetup::reject() {
  // Disabling the buttons does not stop Escape or closing the window, so both are ignored here
  // while a test runs.
  if (!testing_) QDialog::reject();
}

void FormEditSetup::saveSettings() {
  auto& db = config_.database();
  db.host = host_->text().trimmed().toStdString();
  db.port = port_->value();
  db.userName = user_->text().toStdString();
  db.password = password_->text().toStdString();
  // A failed save reports the exception's text and keeps the dialog open with the values in the
  // fields; accept() is reached only after a save that did not throw.
  try {
    config_.save();
  } catch (const std::exception& e) {
    FormShowMessage::showModal(this, QStringLiteral("Can't save the settings"), QString::fromUtf8(e.what()));
    return;
  }
  accept();
}

}  // namespace qm::gui
