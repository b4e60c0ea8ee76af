// Why a settings file (or a backup) is refused or was taken only in part, for
// the user: the same words wherever a file is opened.
#pragma once

#include <QCoreApplication>
#include <QString>

struct TSettingsFileFit;

class SettingsFileTexts
{
    Q_DECLARE_TR_FUNCTIONS(SettingsFileTexts)

public:
    // `name`: the file's name as shown.
    static QString fault(const QString &name, const TSettingsFileFit &fit);
    static QString cannot_open() { return tr("Не удается открыть файл"); }
};
