#include "journal_view.h"

#include "control_escape.h"
#include "file_folders.h"
#include "journal.h"
#include "whole_file.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// What happened to each tracker first; the job's command line, the same on
// all its rows, after.
enum Column { Job, Device, Imei, State, Attempts, Result, Started, Finished, Action, Backup, Columns };

const char *const kStateTexts[] = {
    QT_TRANSLATE_NOOP("JournalView", "ожидает"), QT_TRANSLATE_NOOP("JournalView", "выполняется"),
    QT_TRANSLATE_NOOP("JournalView", "готово"), QT_TRANSLATE_NOOP("JournalView", "ошибка"),
    QT_TRANSLATE_NOOP("JournalView", "пропущено"), QT_TRANSLATE_NOOP("JournalView", "под вопросом"),
};

// The text of a row as the journal holds it, for the CSV; the cell shows it
// with its control characters escaped.
constexpr int kStoredText = Qt::UserRole + 1;

QString shown_time(const QDateTime &t)
{
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Qt shows a tooltip that looks like rich text as such: a relay's text that
// does is escaped, so as to read as it is, markup and all. One line while it
// fits the screen, wrapped past that: a narrowed cell is read whole there.
QString plain_tooltip(const QString &text, int room)
{
    if (!Qt::mightBeRichText(text))
        return text;
    const bool fits = QFontMetrics(QToolTip::font()).horizontalAdvance(text) < room;
    return QStringLiteral("<p style='white-space:%1'>%2</p>")
        .arg(fits ? QLatin1String("pre") : QLatin1String("pre-wrap"), text.toHtmlEscaped());
}

// What tells backups apart is at a path's end (IMEI, time): a narrowed path
// loses its middle.
class ElideMiddle : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

} // namespace

JournalView::JournalView(const QString &path, bool english, QWidget *parent) : QDialog(parent)
{
    // Never installed: the view alone reads results through it.
    if (!english && !tool_texts_.load(QStringLiteral(":/pexo-tool_ru.qm")))
        qWarning("pexo-tool's Russian messages are missing: journal results stay in English");
    setObjectName(QStringLiteral("journal_view"));
    setWindowTitle(tr("Журнал заданий"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    where_ = new QLabel(this);
    where_->setObjectName(QStringLiteral("journal_path"));
    // A path or a reason with markup in it is read as written.
    where_->setTextFormat(Qt::PlainText);
    where_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where_->setWordWrap(true);
    top->addWidget(where_, 1);
    auto *other = new QPushButton(tr("Открыть другой…"), this);
    other->setToolTip(tr("Открыть журнал из другого файла"));
    connect(other, &QPushButton::clicked, this, &JournalView::choose_file);
    top->addWidget(other);
    layout->addLayout(top);

    auto *filters = new QHBoxLayout;
    imei_ = new QLineEdit(this);
    imei_->setObjectName(QStringLiteral("journal_imei"));
    imei_->setPlaceholderText(tr("Устройство или IMEI"));
    filters->addWidget(imei_, 1);
    state_ = new QComboBox(this);
    state_->setObjectName(QStringLiteral("journal_state"));
    state_->addItem(tr("Все состояния"));
    for (const char *s : kStateTexts)
        state_->addItem(tr(s));
    filters->addWidget(state_);
    filters->addWidget(new QLabel(tr("с"), this));
    from_ = new QDateEdit(this);
    from_->setObjectName(QStringLiteral("journal_from"));
    from_->setCalendarPopup(true);
    from_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    filters->addWidget(from_);
    filters->addWidget(new QLabel(tr("по"), this));
    to_ = new QDateEdit(this);
    to_->setObjectName(QStringLiteral("journal_to"));
    to_->setCalendarPopup(true);
    to_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    filters->addWidget(to_);
    layout->addLayout(filters);

    table_ = new QTableWidget(0, Columns, this);
    table_->setObjectName(QStringLiteral("journal_rows"));
    table_->setHorizontalHeaderLabels({tr("Задание"), tr("Устройство"), tr("IMEI"), tr("Состояние"), tr("Попытки"), tr("Результат"),
                                       tr("Начато"), tr("Закончено"), tr("Действие"), tr("Резервная копия")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setItemDelegateForColumn(Backup, new ElideMiddle(table_));
    // A line a tracker, as many as the window has room for.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
    layout->addWidget(table_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *reload = buttons->addButton(tr("Обновить"), QDialogButtonBox::ActionRole);
    connect(reload, &QPushButton::clicked, this, [this] { load(path_); });
    QPushButton *csv = buttons->addButton(tr("Экспорт CSV…"), QDialogButtonBox::ActionRole);
    csv->setObjectName(QStringLiteral("journal_export"));
    connect(csv, &QPushButton::clicked, this, &JournalView::ask_export);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(imei_, &QLineEdit::textChanged, this, &JournalView::apply_filter);
    connect(state_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &JournalView::apply_filter);
    connect(from_, &QDateEdit::dateChanged, this, &JournalView::apply_filter);
    connect(to_, &QDateEdit::dateChanged, this, &JournalView::apply_filter);
    resize(1000, 480);
    load(path);
}

void JournalView::load(const QString &path)
{
    path_ = path;
    table_->setRowCount(0);
    where_->setStyleSheet(QString());
    const QString shown = QDir::toNativeSeparators(path);
    // Looking makes no journal where there is none.
    if (!QFileInfo::exists(path)) {
        where_->setText(tr("Журнала нет: %1. Его ведут задания pexo-tool fleet и provision.").arg(shown));
        fit_columns();
        return;
    }
    // Only read: a journal in a read-only folder opens, and a damaged one is
    // said to be, never shown as empty.
    Journal journal;
    journal.set_catalogue(&tool_texts_);
    QString error;
    if (!journal.open(path, &error, Journal::Mode::ReadOnly)) {
        where_->setText(tr("Журнал не читается: %1").arg(error));  // the reason names the file
        where_->setStyleSheet(QStringLiteral("color: #B00020"));
        fit_columns();
        return;
    }
    where_->setText(tr("Журнал: %1").arg(shown));
    QHash<qint64, QString> actions;
    for (const JournalJob &j : journal.jobs())
        actions.insert(j.id, journal_job_text(j));
    const QVector<JournalUnit> units = journal.all_units();
    table_->setRowCount(units.size());
    QDate first = QDate::currentDate(), last = QDate::currentDate();
    const int room = screen()->availableGeometry().width() * 3 / 4;
    for (int r = 0; r < units.size(); ++r) {
        const JournalUnit &u = units.at(r);
        const QString cells[Columns] = {QString::number(u.job), u.device, u.imei, tr(kStateTexts[int(u.state)]),
                                        QString::number(u.attempts), u.result, shown_time(u.started),
                                        shown_time(u.finished), actions.value(u.job),
                                        QDir::toNativeSeparators(u.backup)};
        for (int c = 0; c < Columns; ++c) {
            // A path keeps its own separators, backslashes undoubled.
            const QString shown = c == Backup ? QDir::toNativeSeparators(escape_controls(u.backup))
                                              : escape_controls(cells[c]);
            auto *item = new QTableWidgetItem(shown);
            item->setToolTip(plain_tooltip(shown, room));
            item->setData(kStoredText, cells[c]);
            table_->setItem(r, c, item);
        }
        // A failure stands out from the rows done.
        if (u.state == UnitState::Failed || u.state == UnitState::Uncertain)
            table_->item(r, State)->setForeground(QColor(0xB0, 0x00, 0x20));
        // For the filters: the state as stored, and the day of the attempt.
        table_->item(r, State)->setData(Qt::UserRole, int(u.state));
        const QDate day = (u.started.isValid() ? u.started : u.finished).toLocalTime().date();
        table_->item(r, Started)->setData(Qt::UserRole, day);
        if (day.isValid()) {
            first = qMin(first, day);
            last = qMax(last, day);
        }
    }
    fit_columns();
    {
        const QSignalBlocker a(from_), b(to_);
        from_->setDate(first);
        to_->setDate(last);
    }
    apply_filter();
}

void JournalView::fit_columns()
{
    table_->resizeColumnsToContents();
    // A long result or command line would push the columns after it, and its
    // own centred header, out of sight: it is cut short, whole in its tooltip.
    const int widest = table_->fontMetrics().averageCharWidth() * 40;
    for (int c = 0; c < Columns; ++c)
        if (table_->columnWidth(c) > widest)
            table_->setColumnWidth(c, widest);
}

void JournalView::apply_filter()
{
    const QString imei = imei_->text().trimmed();
    const int state = state_->currentIndex() - 1;  // -1: every state
    for (int r = 0; r < table_->rowCount(); ++r) {
        const QDate day = table_->item(r, Started)->data(Qt::UserRole).toDate();
        const bool shown = (imei.isEmpty() || table_->item(r, Imei)->text().contains(imei)
                            || table_->item(r, Device)->text().contains(imei, Qt::CaseInsensitive))
                           && (state < 0 || table_->item(r, State)->data(Qt::UserRole).toInt() == state)
                           && (!day.isValid() || (day >= from_->date() && day <= to_->date()));
        table_->setRowHidden(r, !shown);
    }
}

bool JournalView::export_csv(const QString &file, QString *error) const
{
    QStringList header;
    for (int c = 0; c < Columns; ++c)
        header << journal_csv_field(table_->horizontalHeaderItem(c)->text());
    QString out = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (int r = 0; r < table_->rowCount(); ++r) {
        if (table_->isRowHidden(r))
            continue;
        QStringList row;
        for (int c = 0; c < Columns; ++c)
            row << journal_csv_field(table_->item(r, c)->data(kStoredText).toString());
        out += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return write_whole_file(file, journal_csv_bytes(out), error);
}

void JournalView::choose_file()
{
    const QString file = FileFolders::open_file(this, FileKind::Journal, tr("Открыть журнал"),
                                                tr("Журнал (*.sqlite);;Все файлы (*)"), QFileInfo(path_).absolutePath());
    if (!file.isEmpty())
        load(file);
}

void JournalView::ask_export()
{
    const QString file = FileFolders::save_file(this, FileKind::CsvExport, tr("Экспорт журнала"), tr("CSV (*.csv)"),
                                                QStringLiteral("journal.csv"), QStringLiteral("csv"));
    if (file.isEmpty())
        return;
    QString error;
    if (!export_csv(file, &error)) {
        QMessageBox::critical(this, tr("Ошибка"), tr("Не удаётся записать %1: %2").arg(file, error));
        return;
    }
    emit exported(file);
}
