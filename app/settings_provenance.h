// What the window says of where the settings on its pages came from: the
// question before they go to a tracker that is not theirs, the refusal of
// settings of a type that lacks what the tracker uses, and whose values the
// pages show once another tracker is connected.
#pragma once

#include "settings_document.h"

#include <QCoreApplication>
#include <QString>

class SettingsProvenance
{
    Q_DECLARE_TR_FUNCTIONS(SettingsProvenance)

public:
    // "Настройки прочитаны из трекера A (тип 36). Записать их в трекер B (тип 40)?"
    static QString upload_question(const TSettingsSource &source, const QString &target, quint8 target_type);
    // Settings made for a type that lacks records the tracker's type uses.
    static QString type_refusal(const TSettingsSource &source, const QString &target, quint8 target_type);
    // A settings file of such a type, loaded over a connected tracker's settings.
    static QString file_type_refusal(const QString &file, quint8 file_type, quint8 target_type);
    // Whose values the pages show, when they are not the connected tracker's
    // own (empty when they are, or nothing was read or loaded).
    static QString pages_show(const TSettingsSource &source, const QString &connected);
    // For the status line after another tracker connected.
    static QString connected_other(const TSettingsSource &source, const QString &connected, quint8 connected_type);
};
