// "Журнал заданий": what fleet jobs and the production line did, read from
// their journal, for a service engineer without a terminal: filtered by IMEI,
// state and date, and exported as CSV.
#pragma once

#include <QDialog>
#include <QTranslator>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

class JournalView : public QDialog
{
    Q_OBJECT

public:
    // `english`: the window's language; the results pexo-tool wrote are read in it.
    JournalView(const QString &path, bool english, QWidget *parent = nullptr);

    // The journal at `path` read again (none there: said so, nothing shown).
    void load(const QString &path);
    // The rows shown, as CSV; false with *error when the file cannot be written.
    bool export_csv(const QString &file, QString *error) const;

signals:
    // The rows shown were written to `file` (from the export dialog).
    void exported(const QString &file);

private:
    void fit_columns();
    void apply_filter();
    void choose_file();
    void ask_export();

    QString path_;
    QTranslator tool_texts_;  // pexo-tool's messages in Russian; empty in English
    QLabel *where_;
    QLineEdit *imei_;
    QComboBox *state_;
    QDateEdit *from_, *to_;
    QTableWidget *table_;
};
