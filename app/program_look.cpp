/*
 * Provides the Chinese locale, a window icon drawn in code, a check for Simplified Chinese fonts,
 * and `apply_program_look`. That function sets the default locale and the icon, then tries Qt's
 * own "qtbase" translations from two folders in turn.
 */
#include "app/program_look.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QTranslator>

namespace bm::app {

QLocale chinese_locale() { return QLocale(QLocale::Chinese, QLocale::China); }

QIcon program_icon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A blue book with a white arrow across it: data moving between books.
    qreal m = size / 16.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0xbf));
    p.drawRoundedRect(QRectF(m, m, size - 2 * m, size - 2 * m), 2 * m, 2 * m);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(size / 2.0 - m / 2, 2 * m, m, size - 4 * m));  // the spine
    QPolygonF arrow;
    arrow << QPointF(3 * m, 7 * m) << QPointF(9 * m, 7 * m) << QPointF(9 * m, 4.5 * m) << QPointF(13 * m, 8 * m)
          << QPointF(9 * m, 11.5 * m) << QPointF(9 * m, 9 * m) << QPointF(3 * m, 9 * m);
    p.setBrush(QColor(0xff, 0xc8, 0x30));
    p.drawPolygon(arrow);
    // The painter must end before the pixmap is copied into the icon.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

bool chinese_font_installed() { return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty(); }

bool apply_program_look(QApplication& app) {
  QLocale::setDefault(chinese_locale());
  QApplication::setWindowIcon(program_icon());
  const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QDir(QApplication::applicationDirPath()).filePath("translations")};
  for (const QString& folder : folders) {
    auto* translator = new QTranslator(&app);
    // Loads a file such as `qtbase_zh_CN.qm` from the folder. The first folder that loads wins;
    // the translator is parented to the app so it lives on, and translators that failed to load
    // are deleted.
    if (translator->load(chinese_locale(), "qtbase", "_", folder)) {
      QApplication::installTranslator(translator);
      return true;
    }
    delete translator;
  }
  // The locale and icon are set even when this returns false.
  return false;
}

}  // namespace bm::app
