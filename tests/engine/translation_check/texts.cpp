// Not built: sources for the translation check's own test. One text the check
// keeps in Russian by its list, and one it must report.
#include <QCoreApplication>

QString kept() { return QCoreApplication::translate("login_password_dialog", "Авторизация"); }
QString forgotten() { return QCoreApplication::translate("fixture", "Текст без перевода"); }
