/*
 * Words the messages about where settings came from and which tracker they would go to. The
 * source's kind picks the wording: settings read from a tracker or a backup are named by IMEI,
 * those from a file by the file name without its folders, and others by device type alone. The
 * functions keep no state and decide nothing about the transfer; they only return text, and an
 * empty string from pages_show means there is nothing to say.
 */
#include "settings_provenance.h"

#include <QFileInfo>

namespace {

QString file_name(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QString SettingsProvenance::upload_question(const TSettingsSource &source, const QString &target, quint8 target_type)
{
    switch (source.kind) {
    case TSettingsSource::Tracker:
    case TSettingsSource::Backup:
        // Each arg() fills the lowest marker left, so the calls follow the numbers, wherever a
        // translation puts the markers. A quint8 is promoted to int and prints as a number: type
        // 36 gives "36", not a character.
        return tr("Настройки прочитаны из трекера %1 (тип %2). Записать их в трекер %3 (тип %4)?")
            .arg(source.imei)
            .arg(source.device_type)
            .arg(target)
            .arg(target_type);
    case TSettingsSource::File:
        return tr("Настройки загружены из файла «%1» (тип %2). Записать их в трекер %3 (тип %4)?")
            .arg(file_name(source.path))
            .arg(source.device_type)
            .arg(target)
            .arg(target_type);
    // Neither kind has a tracker or a file to name, so the question after the switch mentions only
    // the type.
    case TSettingsSource::Fresh:
    case TSettingsSource::None:
        break;
    }
    return tr("Настройки подготовлены для устройств типа %1. Записать их в трекер %2 (тип %3)?")
        .arg(source.device_type)
        .arg(target)
        .arg(target_type);
}

QString SettingsProvenance::type_refusal(const TSettingsSource &source, const QString &target, quint8 target_type)
{
    return tr("Настройки предназначены для устройств типа %1, а трекер %2 — типа %3: части его настроек в них нет, "
              "и они были бы записаны нулями. Настройки не переданы.")
        .arg(source.device_type)
        .arg(target)
        .arg(target_type);
}

QString SettingsProvenance::file_type_refusal(const QString &file, quint8 file_type, quint8 target_type)
{
    return tr("Файл «%1» записан для устройств типа %2, а подключено устройство типа %3: части его настроек в "
              "файле нет. Настройки не загружены.")
        .arg(file_name(file))
        .arg(file_type)
        .arg(target_type);
}

QString SettingsProvenance::pages_show(const TSettingsSource &source, const QString &connected)
{
    switch (source.kind) {
    case TSettingsSource::Tracker:
    case TSettingsSource::Backup:
        // An unknown IMEI is treated like a match: without it there is no tracker to name as the
        // owner of the values.
        if (source.imei.isEmpty() || source.imei == connected)
            return QString();
        return tr("настройки трекера %1").arg(source.imei);
    case TSettingsSource::File:
        return tr("настройки из файла %1").arg(file_name(source.path));
    case TSettingsSource::Fresh:
    case TSettingsSource::None:
        break;
    }
    return QString();
}

QString SettingsProvenance::connected_other(const TSettingsSource &source, const QString &connected,
                                            quint8 connected_type)
{
    // Every kind but File gets the tracker wording below, which relies on source.imei being filled
    // in.
    if (source.kind == TSettingsSource::File)
        return tr("Подключен трекер %1 (тип %2); на страницах настройки из файла %3")
            .arg(connected)
            .arg(connected_type)
            .arg(file_name(source.path));
    return tr("Подключен трекер %1 (тип %2); на страницах настройки трекера %3 (тип %4)")
        .arg(connected)
        .arg(connected_type)
        .arg(source.imei)
        .arg(source.device_type);
}
