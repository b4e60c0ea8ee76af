/*
 * Turns the result of a settings file check into one translated message, or an empty string when
 * there is no fault to report.
 */
#include "settings_file_texts.h"

#include "settings_file.h"

#include <QStringList>

QString SettingsFileTexts::fault(const QString &name, const TSettingsFileFit &fit)
{
    switch (fit.fault) {
    case TSettingsFileFit::None:
        break;
    case TSettingsFileFit::TooShort:
    case TSettingsFileFit::NoHeader:
        return tr("Файл «%1» не является файлом настроек. Настройки не загружены.").arg(name);
    case TSettingsFileFit::BadSignature:
        return tr("Подпись файла «%1» не совпадает с его содержимым: файл повреждён, обрезан или подписан другим "
                  "ключом. Настройки не загружены.").arg(name);
    case TSettingsFileFit::Truncated:
        return tr("Файл «%1» обрезан: его последняя запись неполная. Настройки не загружены.").arg(name);
    case TSettingsFileFit::Missing: {
        // With nothing usable the whole file is refused; with at least one usable setting the
        // message below reports a partial load instead.
        if (fit.usable == 0)
            return tr("В файле «%1» нет ни одной настройки этого устройства. Настройки не загружены.").arg(name);
        QStringList ids;
        // Names at most eight pairs: with 10 missing, eight pairs and an ellipsis appear, while %2
        // still says 10.
        for (const auto &m : fit.missing.mid(0, 8))
            ids << QStringLiteral("%1/%2").arg(m.first).arg(m.second);
        if (fit.missing.size() > 8)
            ids << QStringLiteral("…");
        return tr("В файле «%1» нет %2 настроек этого устройства (ID/подномер: %3). Они сохранили прежние "
                  "значения; остальные настройки загружены из файла.")
            .arg(name).arg(fit.missing.size()).arg(ids.join(QStringLiteral(", ")));
    }
    }
    return QString();
}
