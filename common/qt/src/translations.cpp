#include "suite/qt/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace suite {

bool installTranslations(QCoreApplication &app)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brazil);
    const QStringList folders = {QDir(QCoreApplication::applicationDirPath()).filePath("translations"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    bool base = false;
    for (const char *catalogue : {"qtbase", "qtserialport"}) {
        for (const QString &folder : folders) {
            // Owned by the application: translations live as long as it does.
            auto *translator = new QTranslator(&app);
            if (translator->load(brazil, catalogue, "_", folder) && QCoreApplication::installTranslator(translator)) {
                base = base || QLatin1String(catalogue) == QLatin1String("qtbase");
                break;
            }
            delete translator;
        }
    }
    return base;
}

} // namespace suite
