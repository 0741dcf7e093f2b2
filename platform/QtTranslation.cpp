// Loading Qt's own texts in the program's language (see QtTranslation.h).
#include "platform/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtTranslation(QCoreApplication& application)
{
    // The application owns the translator, because installTranslator keeps only a pointer and the
    // object must outlive this call.
    auto* translator = new QTranslator(&application);
    // The lookup tries longer names first, such as qtbase_ru_RU, then falls back to qtbase_ru.
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return application.installTranslator(translator);
}
