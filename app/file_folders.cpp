#include "file_folders.h"

#include "window_settings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString key(FileKind kind)
{
    const char *name = "settings";
    switch (kind) {
    case FileKind::Settings: name = "settings"; break;
    case FileKind::Log: name = "log"; break;
    case FileKind::Firmware: name = "firmware"; break;
    case FileKind::CsvExport: name = "csv_export"; break;
    case FileKind::Journal: name = "journal"; break;
    }
    return QStringLiteral("file_folders/") + QLatin1String(name);
}

QString documents()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QFileInfo(docs).isDir())
        return docs;
    return QDir::homePath();
}

} // namespace

namespace FileFolders {

QString start_folder(FileKind kind, const QString &fallback)
{
    // A folder since removed (a USB stick taken out) gives way to the documents.
    const QString kept = window_settings()->value(key(kind)).toString();
    if (!kept.isEmpty() && QFileInfo(kept).isDir())
        return kept;
    if (!fallback.isEmpty() && QFileInfo(fallback).isDir())
        return fallback;
    return documents();
}

void remember(FileKind kind, const QString &file)
{
    if (file.isEmpty())
        return;
    window_settings()->setValue(key(kind), QFileInfo(file).absolutePath());
}

QString open_file(QWidget *parent, FileKind kind, const QString &caption, const QString &filter,
                  const QString &fallback)
{
    QFileDialog dialog(parent, caption, start_folder(kind, fallback), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString file = dialog.selectedFiles().value(0);
    remember(kind, file);
    return file;
}

QString save_file(QWidget *parent, FileKind kind, const QString &caption, const QString &filter,
                  const QString &name, const QString &suffix)
{
    const QString offered = QDir(start_folder(kind)).filePath(name);
    QFileDialog dialog(parent, caption, offered, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(offered);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    QString file = dialog.selectedFiles().value(0);
    // A name typed without the extension still finds its file again.
    if (!file.isEmpty() && !suffix.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + suffix;
    remember(kind, file);
    return file;
}

} // namespace FileFolders
