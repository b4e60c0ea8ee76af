// What changed: the settings as they arrived with the last download or file
// load, or as the last upload sent them (the baseline), against the image now,
// field by field and decoded, with what arrival adjusted told
// apart; the same against any settings file; and the view that lists them.
#pragma once

#include "settings_document.h"
#include "settings_search.h"

#include <QDialog>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class DeviceData;
class QLabel;
class QTreeWidget;
struct TSettingDifference;

// A settings file read for comparing: checked as a whole, never applied.
struct SettingsFileRecords {
    enum Result { Ok, CannotOpen, Broken, OtherType };
    Result result = CannotOpen;
    QString reason;  // for Broken: why, in one line
    SettingRecords records;
};
SettingsFileRecords read_settings_file_records(const QString &path, const DeviceData &data);

struct SettingChange {
    quint16 id = 0;
    quint16 sub = 0;
    QString field;        // the record field's name
    int offset = 0;       // where the field is in its record
    int width = 0;
    bool adjusted = false; // adjusted on arrival, and it is still so
    QString before, after;
    QString page;         // "" when no page shows the field
    QString label;        // the field's label, or "id / sub-id / field"
    int entry = -1;       // its search entry, when it has one
};

// Differences found by the model, named as the pages show them (`index`)
// and with secrets, on and off in the window's terms.
QVector<SettingChange> place_differences(const QList<TSettingDifference> &diffs, const SettingsIndex &index);
// Field by field, in record order; `index` names the fields the pages show.
QVector<SettingChange> diff_settings(const SettingRecords &before, const SettingRecords &after,
                                     const SettingsIndex &index, bool english);

// The list of changes, by page; it can compare with a settings file instead.
class ChangesDialog : public QDialog
{
    Q_OBJECT

public:
    // Without a baseline in `document` there is nothing to compare with yet.
    ChangesDialog(DeviceData *data, const SettingsDocument *document, SettingsSearchBox *search, bool english,
                  QWidget *parent = nullptr);

    QTreeWidget *list() const { return list_; }
    // Shows the differences from the file; false (and a message) when it cannot.
    bool compare_with_file(const QString &path);
    void show_baseline();

public slots:
    void choose_file();

private:
    void fill(const QVector<SettingChange> &changes, const QString &before_title, const QString &after_title);

    DeviceData *data_;
    const SettingsDocument *document_;
    SettingsSearchBox *search_;
    bool english_;
    QLabel *summary_;
    QTreeWidget *list_;
};
