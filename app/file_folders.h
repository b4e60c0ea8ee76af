// Where each kind of file dialog starts: the folder the user last chose a
// file of that kind in (kept across runs), else the user's documents folder;
// never the working directory, which for a program started from a shortcut is
// nobody's choice.
#pragma once

#include <QString>

class QWidget;

enum class FileKind { Settings, Log, Firmware, CsvExport, Journal };

namespace FileFolders {

// `fallback`: where a kind with a home of its own (the journal) starts
// before any was chosen; else the documents.
QString start_folder(FileKind kind, const QString &fallback = QString());
// The folder of `file` is where the next dialog of its kind starts.
void remember(FileKind kind, const QString &file);

// A file to open; empty when cancelled.
QString open_file(QWidget *parent, FileKind kind, const QString &caption, const QString &filter,
                  const QString &fallback = QString());
// A file to save to, `name` offered in the folder of its kind; the extension
// `suffix` is added when the name has none. Empty when cancelled.
QString save_file(QWidget *parent, FileKind kind, const QString &caption, const QString &filter,
                  const QString &name, const QString &suffix);

} // namespace FileFolders
