// Qt's own texts in the program's language: the entries of the standard context
// menus, the buttons of message boxes.
//
// Qt keeps them apart from the program, as qtbase_ru in its translations folder
// (on Debian, the package qt6-translations-l10n). The interface is Russian
// whatever the system's locale, so the Russian file is loaded, not the locale's.
// Without the file Qt's English texts stay, and the program runs on.
#pragma once

class QCoreApplication;

// True when the translation was found and installed on the application.
bool InstallQtTranslation(QCoreApplication& application);
