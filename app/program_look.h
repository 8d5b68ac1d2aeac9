// How the program looks and speaks from its start: Qt's own dialogs and buttons in Chinese, dates
// in the Chinese format whatever the machine's locale, and the program's window icon.
#pragma once
#include <QIcon>
#include <QLocale>

class QApplication;

namespace bm::app {

// The locale of every date and number the windows show.
QLocale chinese_locale();

// The window icon, drawn by the program itself (no image files to ship).
QIcon program_icon();

// Loads Qt's Chinese translations (from Qt's translations folder, else the "translations"
// folder beside the executable), makes the Chinese locale the default and sets the icon. False
// when no translation could be loaded; the program then runs with Qt's English texts.
bool apply_program_look(QApplication& app);

// True when some installed font can draw Chinese; without one every caption shows as boxes.
bool chinese_font_installed();

}  // namespace bm::app
