// The browse buttons beside the database fields: the file-open dialog starts in the folder of
// the path the field holds, and a chosen file replaces the field's text.
#pragma once
#include <QLineEdit>
#include <QString>
#include <functional>

namespace bm::app {

// The nearest existing folder of the path typed into a field ("D:\testdata\qimbook" or
// "/srv/shop/qimbook.gdb"); empty when the text names no existing folder at all.
QString start_folder(const QString& field_text);

// How the file-open dialog is asked: parent window and start folder in, chosen file out (empty
// on cancel). Tests replace it so that no dialog blocks.
using FileDialog = std::function<QString(QWidget* parent, const QString& folder)>;
FileDialog standard_file_dialog();

// Asks `dialog` for a file starting in the folder of the field's path; the chosen file, in the
// platform's separators, replaces the field's text. Nothing changes on cancel.
void browse_into(const FileDialog& dialog, QWidget* parent, QLineEdit* field);

}  // namespace bm::app
