#include "app/file_choice.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

#include "app/program_look.h"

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

namespace {

// Qt's file list formats sizes and dates with the machine's locale; this one shows them in the
// program's Chinese locale.
class ChineseFileList : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || (index.column() != kSize && index.column() != kDate))
      return QIdentityProxyModel::data(index, role);
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!files) return QIdentityProxyModel::data(index, role);
    QFileInfo info = files->fileInfo(mapToSource(index));
    if (index.column() == kDate) return chinese_locale().toString(info.lastModified(), QLocale::ShortFormat);
    return info.isDir() ? QString() : chinese_locale().formattedDataSize(info.size());
  }

 private:
  static constexpr int kSize = 1, kDate = 3;  // QFileSystemModel's columns
};

}  // namespace

std::unique_ptr<QFileDialog> make_file_dialog(QWidget* parent, const QString& folder) {
  auto dialog = std::make_unique<QFileDialog>(parent, QString(), folder);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setProxyModel(new ChineseFileList(dialog.get()));
  return dialog;
}

FileDialog standard_file_dialog() {
  return [](QWidget* parent, const QString& folder) {
    auto dialog = make_file_dialog(parent, folder);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
    return dialog->selectedFiles().first();
  };
}

void browse_into(const FileDialog& dialog, QWidget* parent, QLineEdit* field) {
  QString file = dialog(parent, start_folder(field->text()));
  if (!file.isEmpty()) field->setText(QDir::toNativeSeparators(file));
}

}  // namespace bm::app
