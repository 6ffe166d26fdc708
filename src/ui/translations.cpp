#include "ui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

QString qtTranslationsDir()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

} // namespace

bool useChineseForQtTexts(QCoreApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto *translator = new QTranslator(&app);
    // A portable folder carries its own copy; Qt's folder there is the
    // build machine's, compiled into the Qt libraries.
    const QString dirs[]
        = {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")), qtTranslationsDir()};
    for (const QString &dir : dirs) {
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), dir))
            return app.installTranslator(translator);
    }
    delete translator;
    return false;
}
