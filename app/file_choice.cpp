#include "app/file_choice.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace bm::app {

QString start_folder(const QString& field_text) {
  QString path = field_text.trimmed();
  path.replace('\\', '/');  // paths are typed the Windows way on every platform
  if (path.isEmpty()) return {};
  QFileInfo info(path);
  QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  // Up to the nearest folder that exists: a file about to be created still starts the dialog
  // where it will lie.
  while (!QFileInfo(folder).isDir()) {
    QString parent = QFileInfo(folder).absolutePath();
    if (parent == folder) return {};
    folder = parent;
  }
  return QDir::toNativeSeparators(folder);
}

FileDialog standard_file_dialog() {
  return [](QWidget* parent, const QString& folder) { return QFileDialog::getOpenFileName(parent, QString(), folder); };
}

void browse_into(const FileDialog& dialog, QWidget* parent, QLineEdit* field) {
  QString file = dialog(parent, start_folder(field->text()));
  if (!file.isEmpty()) field->setText(QDir::toNativeSeparators(file));
}

}  // namespace bm::app
