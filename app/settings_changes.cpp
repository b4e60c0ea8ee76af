/*
 * Works out which settings fields differ between two sets of records and shows them in a dialog,
 * grouped by page. show_baseline() sets the document's baseline against the device data as it is
 * now; compare_with_file() does the same with a file, once read_settings_file_records() has
 * accepted it. Both go through diff_settings(), where place_differences() looks for an index entry
 * that gives each difference its page and label. fill() then rebuilds the whole list, so a new
 * comparison replaces the one before.
 */
#include "settings_changes.h"

#include "device_data.h"
#include "field_text.h"
#include "file_folders.h"
#include "settings_blob.h"
#include "settings_compare.h"
#include "settings_file.h"

#include <QApplication>
#include <QColor>
#include <QDebug>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

SettingsFileRecords read_settings_file_records(const QString &path, const DeviceData &data)
{
    SettingsFileRecords out;
    QByteArray blob;
    QString error;
    switch (read_settings_file(path, &blob, &error)) {
    case SettingsFileRead::CannotOpen:
        qDebug() << "Error file opening" << error;
        return out;
    case SettingsFileRead::TooLarge:
        out.result = SettingsFileRecords::Broken;
        out.reason = error;
        return out;
    case SettingsFileRead::Ok:
        break;
    }
    // Set ahead of the checks, so that a failed verification returns as Broken with its reason;
    // the later outcomes overwrite it.
    out.result = SettingsFileRecords::Broken;
    if (!verify_settings_blob(blob, &out.reason))
        return out;
    const QByteArray records = blob.mid(kSettingsHeaderSize);
    int rejected = 0;
    bool truncated = false;
    for_each_setting_record(records, &truncated, [&](quint16 id, quint16 sub, const QByteArray &bytes) {
        // A record is kept only when its size is exactly the one this device type has for that id
        // and sub. The others are just counted, since a single one is enough to refuse the file.
        if (data.find_setting(id, sub).size == bytes.size())
            out.records.insert({id, sub}, bytes);
        else
            ++rejected;
    });
    // Records this device type lacks, or lacks in the file: written for another type.
    if (rejected > 0 || !data.missing_setting_records(records).isEmpty()) {
        out.result = SettingsFileRecords::OtherType;
        // No partial result: a file with one rejected record among many returns none of them.
        out.records.clear();
        return out;
    }
    out.result = SettingsFileRecords::Ok;
    return out;
}

QVector<SettingChange> place_differences(const QList<TSettingDifference> &diffs, const SettingsIndex &index)
{
    QVector<SettingChange> changes;
    QHash<SettingKey, QVector<int>> shown;  // the widgets of each record
    const QVector<SettingsSearchEntry> &entries = index.entries();
    // Positions are collected in index order, so where several entries overlap a difference, the
    // first in the index wins below.
    for (int i = 0; i < entries.size(); ++i)
        shown[{entries[i].field.id(), entries[i].field.sub()}] << i;

    for (const TSettingDifference &d : diffs) {
        const TRecordField *field = d.layout_field;
        // Secrets, and on and off, in the window's terms; the rest as the layouts decode it.
        auto value = [&](const QString &decoded) {
            // Tested first, so a secret is masked whatever its kind. Both sides then read the
            // same, and the row's presence is the only sign of a change.
            if (field && is_secret_field(*field))
                return QStringLiteral("••••••");
            if (field && field->kind == FieldKind::Flag)
                return decoded == QLatin1String("on") ? QCoreApplication::translate("ChangesDialog", "вкл")
                                                      : QCoreApplication::translate("ChangesDialog", "выкл");
            if (field && field->kind == FieldKind::PinUse)
                return decoded == QLatin1String("yes") ? QCoreApplication::translate("ChangesDialog", "да")
                                                       : QCoreApplication::translate("ChangesDialog", "нет");
            return decoded;
        };
        SettingChange c;
        c.id = d.id;
        c.sub = d.sub;
        c.field = d.field;
        c.offset = d.offset;
        c.width = d.width;
        c.before = value(d.sent);
        c.after = value(d.read);
        for (int i : shown.value({d.id, d.sub})) {
            const SettingsSearchEntry &e = entries[i];
            // Both are byte ranges in the same record, with the end left out. A difference at
            // offset 4 of width 2 covers bytes 4 and 5: an entry at 5 overlaps it, one at 6 does
            // not, as 6 < 6 fails. qMax() gives an entry of width 0 one byte; without it, a
            // difference starting at that entry's own offset would be missed.
            if (e.field.offset() < d.offset + d.width && d.offset < e.field.offset() + qMax(1, e.width)) {
                c.entry = i;
                c.page = SettingsIndex::page_text(e);
                c.label = e.label;
                break;
            }
        }
        // No entry overlaps this difference: the label falls back to id, sub and field, and fill()
        // puts rows without a page in a group of their own.
        if (c.entry < 0)
            c.label = QStringLiteral("%1 / %2 / %3").arg(d.id).arg(d.sub).arg(d.field);
        changes << c;
    }
    return changes;
}

QVector<SettingChange> diff_settings(const SettingRecords &before, const SettingRecords &after,
                                     const SettingsIndex &index, bool english)
{
    return place_differences(compare_records(before, after, english), index);
}

// The pointers are kept and read again at each comparison, so what they point to must stay alive
// while the dialog is in use. show_baseline() comes last because it fills the widgets built here.
ChangesDialog::ChangesDialog(DeviceData *data, const SettingsDocument *document, SettingsSearchBox *search,
                             bool english, QWidget *parent)
    : QDialog(parent), data_(data), document_(document), search_(search), english_(english)
{
    setObjectName(QStringLiteral("changes_dialog"));
    setWindowTitle(tr("Изменения"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("changes_summary"));
    summary_->setWordWrap(true);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("changes_list"));
    list_->setColumnCount(3);
    list_->setRootIsDecorated(true);
    list_->setAlternatingRowColors(true);
    list_->header()->setStretchLastSection(true);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *compare = buttons->addButton(tr("Сравнить с файлом…"), QDialogButtonBox::ActionRole);
    compare->setObjectName(QStringLiteral("compare_with_file"));
    QPushButton *close = buttons->addButton(tr("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    connect(compare, &QPushButton::clicked, this, &ChangesDialog::choose_file);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(820, 480);
    show_baseline();
}

void ChangesDialog::show_baseline()
{
    if (!document_->has_baseline()) {
        fill({}, tr("Было"), tr("Стало"));
        summary_->setText(tr("Настройки ещё не загружены с устройства или из файла: сравнивать не с чем."));
        return;
    }
    // Taken once, so the differences and the adjustment checks below see the same state.
    const SettingRecords now = image_records(*data_);
    QVector<SettingChange> changes = diff_settings(document_->baseline(), now, search_->index(), english_);
    int adjusted = 0;
    // Only fields already found to differ are tested, so the second number in the summary is a
    // part of the first: 5 changed fields, 2 of them adjusted.
    for (SettingChange &c : changes)
        if (document_->held_adjustment(c.id, c.sub, c.offset, c.width, now)) {
            c.adjusted = true;
            ++adjusted;
        }
    fill(changes, tr("Было"), tr("Стало"));
    QString summary = changes.isEmpty() ? tr("Изменений нет.") : tr("Изменённых полей: %1").arg(changes.size());
    // Values the device or the file holds that the pages could not show as they are.
    if (adjusted > 0)
        summary += QStringLiteral(". ")
                   + tr("Из них исправлено при загрузке: %1 (значения вне допустимых пределов; будут переданы "
                        "исправленными).").arg(adjusted);
    summary_->setText(summary);
}

void ChangesDialog::choose_file()
{
    const QString path = FileFolders::open_file(this, FileKind::Settings, tr("Выберите файл настроек"),
                                                tr("Файлы настроек (*.psf)"));
    if (!path.isEmpty())
        compare_with_file(path);
}

bool ChangesDialog::compare_with_file(const QString &path)
{
    const SettingsFileRecords file = read_settings_file_records(path, *data_);
    QString problem;
    switch (file.result) {
    case SettingsFileRecords::Ok:
        break;
    case SettingsFileRecords::CannotOpen:
        problem = tr("Не удается открыть файл");
        break;
    case SettingsFileRecords::Broken:
        qDebug().noquote() << "Settings file not comparable:" << file.reason;
        problem = tr("Файл повреждён или не является файлом настроек.");
        break;
    case SettingsFileRecords::OtherType:
        problem = tr("Файл настроек записан для другого типа устройства: сравнение невозможно.");
        break;
    }
    // Leaves before fill(), so a file that cannot be compared keeps the list and the summary as
    // they were.
    if (!problem.isEmpty()) {
        QMessageBox::critical(this, tr("Ошибка"), problem);
        return false;
    }
    // The file stands on the "before" side, so a row reads from the file's value to the present
    // one.
    const QVector<SettingChange> changes =
        diff_settings(file.records, image_records(*data_), search_->index(), english_);
    fill(changes, tr("В файле"), tr("Сейчас"));
    const QString name = QFileInfo(path).fileName();
    summary_->setText(changes.isEmpty() ? tr("Сравнение с файлом %1: различий нет.").arg(name)
                                        : tr("Сравнение с файлом %1: различных полей: %2").arg(name).arg(changes.size()));
    return true;
}

void ChangesDialog::fill(const QVector<SettingChange> &changes, const QString &before_title,
                         const QString &after_title)
{
    list_->clear();
    list_->setHeaderLabels({tr("Настройка"), before_title, after_title});
    QMap<QString, QTreeWidgetItem *> pages;
    QList<QTreeWidgetItem *> order;
    for (const SettingChange &c : changes) {
        const QString page = c.page.isEmpty() ? tr("Поля, которых нет на страницах") : c.page;
        // A reference into the map: operator[] puts in a null pointer for a new page, and the
        // assignment below stores the new item there.
        QTreeWidgetItem *&group = pages[page];
        if (!group) {
            group = new QTreeWidgetItem({page});
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
            // The map sorts by page text; this list keeps the order in which the pages first
            // appear.
            order << group;
        }
        const QString after = c.adjusted ? tr("%1 (исправлено при загрузке)").arg(c.after) : c.after;
        auto *item = new QTreeWidgetItem(group, {c.label, c.before, after});
        item->setToolTip(0, QStringLiteral("%1 / %2 / %3").arg(c.id).arg(c.sub).arg(c.field));
        if (c.adjusted) {
            item->setToolTip(2, tr("исправлено при загрузке: было %1, стало %2").arg(c.before, c.after));
            item->setForeground(2, QColor(170, 90, 0));
        }
    }
    // The tree takes ownership of the groups here; clear() in the next fill() deletes them with
    // their rows.
    list_->addTopLevelItems(order);
    // Expanded before measuring, as rows in collapsed groups do not count towards a column's
    // width.
    list_->expandAll();
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(1);
    // Wide enough for the three columns, as far as the screen allows: the
    // values are what the list is read for.
    int after_width = 0;
    // The last column stretches to fill the list, so its width says nothing about its texts; they
    // are measured one by one.
    for (int g = 0; g < list_->topLevelItemCount(); ++g)
        for (int i = 0; i < list_->topLevelItem(g)->childCount(); ++i)
            after_width = qMax(after_width, list_->fontMetrics().horizontalAdvance(list_->topLevelItem(g)->child(i)->text(2)));
    // The list's frame, its scroll bar and the dialog's margins come on top.
    const int needed = list_->columnWidth(0) + list_->columnWidth(1) + after_width + 24
                       + list_->verticalScrollBar()->sizeHint().width() + 2 * list_->frameWidth() + 40;
    // The dialog only grows here. At 820 wide, with 1100 needed and 1000 available on the screen,
    // most is 960 and so is the new width. If most is below the present width, the width stays.
    if (needed > width()) {
        const QScreen *screen = this->screen();
        const int most = screen ? screen->availableGeometry().width() - 40 : needed;
        resize(qMax(width(), qMin(most, needed)), height());
    }
}
