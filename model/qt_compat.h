// The few spellings that differ between Qt 5.15 and Qt 6 with no form common
// to both. Everything else in the tree is written once for both versions.
#pragma once

#include <QLibraryInfo>
#include <QString>

// Where Qt keeps its own catalogues (qtbase_ru.qm): Qt 6 renamed
// QLibraryInfo::location() to path() and deprecated the old name, which is the
// only one Qt 5.15 has.
inline QString qt_translations_dir()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}
