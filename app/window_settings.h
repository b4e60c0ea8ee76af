// The window's stored choices (the registry on Windows, a file elsewhere): one
// store for the label printer, the recent files and the window's state.
#pragma once

#include <QSettings>

#include <memory>

inline std::unique_ptr<QSettings> window_settings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Pexo"),
                                       QStringLiteral("pexo-configurator"));
}
