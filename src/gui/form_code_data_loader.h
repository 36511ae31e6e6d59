#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QProgressBar;

namespace qm::store {
class CodeDbData;
}

namespace qm::gui {

// A small borderless window that loads a set of the container's datasets on a worker
// thread, showing which one it is reading.
class FormCodeDataLoader : public QDialog {
  Q_OBJECT

 public:
  FormCodeDataLoader(store::CodeDbData& codeData, QWidget* parent = nullptr);

  // Loads the datasets; Accepted when every one was read, Rejected when the load failed
  // (errorText() says why).
  int showModal(const std::vector<std::string>& dataSetNames);
  const QString& errorText() const { return errorText_; }

  QProgressBar* progressBar() const { return bar_; }
  QLabel* textPanel() const { return text_; }

  void reject() override;

 private:
  void execute();

  store::CodeDbData& codeData_;
  std::vector<std::string> dataSetNames_;
  QProgressBar* bar_ = nullptr;
  QLabel* text_ = nullptr;
  QString errorText_;
  bool running_ = false;
};

}  // namespace qm::gui
