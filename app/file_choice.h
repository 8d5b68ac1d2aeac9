// The browse buttons beside the database fields: the file-open dialog starts in the folder of
// the path the field holds, and a chosen file replaces the field's text.
#pragma once
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <memory>

namespace bm::app {

// The nearest existing folder of the path typed into a field ("D:\testdata\qimbook" or
// "/srv/shop/qimbook.gdb"); empty when the text names no existing folder at all.
QString start_folder(const QString& field_text);

// How the file-open dialog is asked: parent window and start folder in, chosen file out (empty
// on cancel). Tests replace it so that no dialog blocks.
using FileDialog = std::function<QString(QWidget* parent, const QString& folder)>;
FileDialog standard_file_dialog();

// The file-open dialog as the program shows it, not yet shown: Qt's own dialog lists sizes and
// dates in the Chinese format whatever the machine's locale (the system's own dialog, where one
// is used, follows the system).
std::unique_ptr<QFileDialog> make_file_dialog(QWidget* parent, const QString& folder);

// Asks `dialog` for a file starting in the folder of the field's path; the chosen file, in the
// platform's separators, replaces the field's text. Nothing changes on cancel.
void browse_into(const FileDialog& dialog, QWidget* parent, QLineEdit* field);

}  // namespace bm::app
