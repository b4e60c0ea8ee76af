// The window's stored choices (the registry on Windows, a file elsewhere): one
// store for the label printer, the recent files and the window's state.
#pragma once

#include <QSettings>

#include <memory>

// QSettings' default format, the native one unless a test has set another:
// on Windows nothing else can move the registry's store to a folder of its own.
inline std::unique_ptr<QSettings> window_settings()
{
    return std::make_unique<QSettings>(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("Pexo"),
                                       QStringLiteral("pexo-configurator"));
}
