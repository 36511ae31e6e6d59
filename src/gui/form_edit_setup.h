#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qm::project {
class AppConfig;
}

namespace qm::gui {

// Setup: the database server connection. "Test Connection" tries the values in the fields on
// a connection of its own and leaves the settings alone; only "Save" writes them.
class FormEditSetup : public QDialog {
  Q_OBJECT

 public:
  FormEditSetup(project::AppConfig& config, QWidget* parent = nullptr);

  // Fills the fields from the settings and shows the dialog.
  int showModal();

  QLineEdit* hostEdit() const { return host_; }
  QSpinBox* portEdit() const { return port_; }
  QLineEdit* userEdit() const { return user_; }
  QLineEdit* passwordEdit() const { return password_; }
  QPushButton* testConnectionButton() const { return test_; }
  QPushButton* saveButton() const { return save_; }

  // Escape and "Cancel" wait while a connection is being tried.
  void reject() override;

 signals:
  // The answer of "Test Connection" has been shown.
  void connectionTested(bool success);

 private:
  void testConnection();
  void saveSettings();

  project::AppConfig& config_;
  QLineEdit* host_ = nullptr;
  QSpinBox* port_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QPushButton* test_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* save_ = nullptr;
  bool testing_ = false;
};

}  // namespace qm::gui
