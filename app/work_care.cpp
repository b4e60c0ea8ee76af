/*
 * Looks after the user's settings work between sessions: it loads and saves settings files, asks
 * before unsaved changes are dropped, and remembers recent files and the look of the window. The
 * open dialog and the recent files menu both ask about unsaved changes first and then meet in
 * open_file(), which lays the file over a connected device's data or hands it to the callback
 * given at construction. A successful open or save moves the point that changes are counted from,
 * kept in the settings session, and puts the path at the head of the recent list. That list and
 * the window's state live in the store from window_settings(), which is opened anew for each use.
 */
#include "work_care.h"

#include "device_data.h"
#include "device_session.h"
#include "file_folders.h"
#include "journal.h"
#include "journal_view.h"
#include "recording_translator.h"
#include "settings_blob.h"
#include "settings_file.h"
#include "settings_file_texts.h"
#include "settings_provenance.h"
#include "settings_session.h"
#include "settings_type_match.h"
#include "window_frame.h"
#include "window_settings.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>

namespace {

// These names are what earlier runs stored under: renaming one silently loses the user's saved
// value.
const char kRecentKey[] = "window/recent_files";
const char kGeometryKey[] = "window/geometry";
const char kLanguageKey[] = "window/language";
const char kStateTabKey[] = "window/state_tab";
const char kSettingsTabKey[] = "window/settings_tab";

// Compares the text only, so both paths should already be absolute and cleaned, as
// add_recent_file() makes them. On Windows "A.psf" and "a.psf" are one file, elsewhere two.
bool same_file(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// A tab is named by its page's object name, or else by its title (the
// device-dependent pages have no object name).
QString tab_name(QTabWidget *tabs, int index)
{
    const QWidget *page = tabs->widget(index);
    // With no current tab the index is -1: there is no page and the title is empty, so an empty
    // name is stored, which restore_window() skips.
    if (page && !page->objectName().isEmpty())
        return page->objectName();
    return tabs->tabText(index);
}

} // namespace

// The actions are made without texts, so retranslate() has to run after all of them exist, and
// fill_recent_menu() after its submenu does. The queued call at the end waits for the event loop;
// its has_kept() test stops it from replacing a kept state that was set in the meantime.
WorkCare::WorkCare(DeviceSession &device, SettingsSession &settings, WindowFrame &frame,
                   const RecordingTranslator *texts, const Widgets &widgets,
                   std::function<bool(const QString &)> open_without_device, QObject *parent)
    : QObject(parent), device_(device), settings_(settings), frame_(frame), texts_(texts), widgets_(widgets),
      open_without_device_(std::move(open_without_device))
{
    // First in the menu bar, whatever the window adds after.
    file_menu_ = new QMenu(widgets_.menus);
    file_menu_->setObjectName(QStringLiteral("FileMenu"));
    // In an empty menu bar value(0) is null, and insertMenu() then simply appends.
    widgets_.menus->insertMenu(widgets_.menus->actions().value(0), file_menu_);
    // This object is no widget and gets no LanguageChange of its own, so it watches the menu's.
    file_menu_->installEventFilter(this);
    open_action_ = file_menu_->addAction(QString(), this, &WorkCare::open_from_dialog);
    open_action_->setObjectName(QStringLiteral("OpenSettingsAction"));
    open_action_->setShortcut(QKeySequence::Open);
    save_action_ = file_menu_->addAction(QString(), this, [this] { save_as(); });
    save_action_->setObjectName(QStringLiteral("SaveSettingsAction"));
    save_action_->setShortcut(QKeySequence::Save);
    file_menu_->addSeparator();
    recent_menu_ = file_menu_->addMenu(QString());
    recent_menu_->setObjectName(QStringLiteral("RecentFiles"));
    file_menu_->addSeparator();
    journal_action_ = file_menu_->addAction(QString(), this, &WorkCare::show_journal);
    journal_action_->setObjectName(QStringLiteral("JournalAction"));
    retranslate();
    fill_recent_menu();
    // The language is stored at each switch, the rest of the window's state only when the window
    // closes.
    connect(widgets_.language, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        window_settings()->setValue(QLatin1String(kLanguageKey), widgets_.language->currentData().toInt());
    });
    restore_window();
    // Nothing to lose yet: what the pages show at start counts as kept.
    QMetaObject::invokeMethod(this, [this] { if (!settings_.has_kept()) settings_.keep_image(); },
                              Qt::QueuedConnection);
}

bool WorkCare::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == file_menu_ && event->type() == QEvent::LanguageChange)
        retranslate();
    // The event is passed on, not consumed, so the menu still handles the language change itself.
    return QObject::eventFilter(watched, event);
}

// Runs at construction and again at each language change. A new action in this menu needs its text
// set here, or it stays blank.
void WorkCare::retranslate()
{
    file_menu_->setTitle(tr("Файл"));
    open_action_->setText(tr("Загрузить настройки из файла"));
    save_action_->setText(tr("Сохранить настройки в файл"));
    recent_menu_->setTitle(tr("Последние файлы"));
    journal_action_->setText(tr("Журнал заданий…"));
    journal_action_->setToolTip(tr("Что сделали задания pexo-tool fleet и provision с каждым трекером"));
}

bool WorkCare::transferring() const
{
    // A negative operation means that none is running.
    return device_.operation() >= 0;
}

void WorkCare::offer_files(bool on)
{
    // Saving is left enabled during a transfer, since only opening would replace the settings. The
    // recent menu also needs at least one entry, the same condition fill_recent_menu() applies.
    open_action_->setEnabled(on);
    recent_menu_->setEnabled(on && !recent_files().isEmpty());
}

void WorkCare::show_journal()
{
    auto *view = new JournalView(Journal::default_path(), frame_.english(), frame_.dialog_parent());
    // open() returns at once, so the view has to outlive this method and deletes itself when
    // closed.
    view->setAttribute(Qt::WA_DeleteOnClose);
    connect(view, &JournalView::exported, this, [this](const QString &file) {
        // The file name is captured by value because the text may be made again later, in another
        // language.
        frame_.show_status([file] { return tr("Журнал заданий сохранён в файл %1").arg(QDir::toNativeSeparators(file)); });
    });
    view->open();
}

// ---- Settings files ----

void WorkCare::open_from_dialog()
{
    // Choosing not to save discards nothing yet: if the file dialog is then cancelled, the changes
    // are still there and still count as unsaved.
    if (!ask_to_keep_changes())
        return;
    const QString name = FileFolders::open_file(frame_.dialog_parent(), FileKind::Settings, tr("Выберите файл настроек"),
                                                tr("Файлы настроек (*.psf)"));
    if (!name.isEmpty())
        open_file(name);
}

// Does not ask about unsaved changes; callers do that first. On failure neither the kept state nor
// the recent list is touched.
bool WorkCare::open_file(const QString &path)
{
    // The connection is looked at only now, after the dialogs, because it may have changed while
    // they were open.
    const bool opened = device_.online() ? open_with_device(path) : open_without_device_(path);
    if (opened)
        file_opened(path);
    return opened;
}

// Every check comes before apply_setting_records(), so a refused file leaves the device data and
// the source as they were.
bool WorkCare::open_with_device(const QString &path)
{
    QWidget *parent = frame_.dialog_parent();
    DeviceData &data = device_.data();
    QByteArray blob;
    QString error;
    // Only a file that cannot be opened stops here; other read results are left to the fit check
    // below.
    if (read_settings_file(path, &blob, &error) == SettingsFileRead::CannotOpen) {
        qDebug() << "Error file opening" << error;
        QMessageBox::critical(parent, tr("Ошибка"), SettingsFileTexts::cannot_open());
        return false;
    }
    // A damaged or foreign file is not laid over the device's settings; one of
    // another type gives what fits and says what it lacked.
    const TSettingsFileFit fit = check_settings_file(blob, data);
    const QString name = QFileInfo(path).fileName();
    // Missing records alone are tolerated if something is usable: Missing with 12 usable goes on
    // and warns at the end, Missing with 0 is refused, and so is any other fault whatever its
    // usable count.
    if (!fit.ok() && (fit.fault != TSettingsFileFit::Missing || fit.usable == 0)) {
        qDebug().noquote() << "Settings file refused:" << fit.reason();
        QMessageBox::critical(parent, tr("Ошибка"), SettingsFileTexts::fault(name, fit));
        return false;
    }
    // A file written for a type that lacks records this tracker uses would
    // leave them as the previous settings had them: refused.
    TSettingsSource source;
    source.kind = TSettingsSource::File;
    source.path = path;
    source.when = QDateTime::currentDateTimeUtc();
    source.device_type = data.device_type();
    // Zero stands for no complete match. The connected type wins whenever it fits completely,
    // otherwise the first complete match stays: for a device of type 3, matches 1 and 3 give 3,
    // while 1 and 2 give 1.
    quint8 written_for = 0;
    for (const TTypeFit &f : matching_device_types(blob.mid(kSettingsHeaderSize))) {
        if (f.missing != 0)
            continue;
        if (f.code == data.device_type()) {
            written_for = f.code;
            break;
        }
        if (written_for == 0)
            written_for = f.code;
    }
    // Without a complete match the source keeps the connected device's type set above.
    if (written_for != 0)
        source.device_type = written_for;
    if (upload_fit(source, QString(), data.device_type()) == UploadFit::Refused) {
        qDebug() << "Settings file of type" << written_for << "refused for type" << data.device_type();
        QMessageBox::critical(parent, tr("Ошибка"),
                              SettingsProvenance::file_type_refusal(path, written_for, data.device_type()));
        return false;
    }
    const TApplyReport report = data.apply_setting_records(blob.mid(kSettingsHeaderSize));
    for (const QString &line : qAsConst(report.log))
        qDebug().noquote() << line.trimmed();
    // The source is set before the frame is told, so whatever the frame reads of it in these calls
    // already belongs to this file.
    settings_.set_source(source);
    frame_.settings_arrived();
    frame_.refresh_title();
    // Shown once the settings are in place. The method still returns true, so a partly loaded file
    // counts as opened.
    if (fit.fault == TSettingsFileFit::Missing)
        QMessageBox::warning(parent, tr("Настройки загружены не полностью"), SettingsFileTexts::fault(name, fit));
    return true;
}

// True only once the file is written. A cancelled dialog or a failed write gives false, which
// ask_to_keep_changes() passes on so that its caller stops too.
bool WorkCare::save_as()
{
    // Named after the tracker the settings are meant for, when it is not the one connected.
    const QString meant = settings_.document().source().meant_for();
    const QString name = frame_.ask_save_name(FileKind::Settings, tr("Файлы настроек (*.psf)"), QStringLiteral("psf"),
                                              meant.isEmpty() ? nullptr : &meant);
    if (name.isEmpty())
        return false;
    QString error;
    DeviceData &data = device_.data();
    // Taken together with the blob, after the dialog has closed, so that what is later marked as
    // kept is what went into the file.
    const SettingRecords records = image_records(data);
    if (!save_settings_file(name, data.build_settings_blob(), &error)) {
        qDebug() << "Error file opening" << error;
        QMessageBox::critical(frame_.dialog_parent(), tr("Ошибка"), SettingsFileTexts::cannot_open());
        return false;
    }
    // Reached only after a successful write; a failed one leaves the changes unsaved.
    settings_.keep(records);
    add_recent_file(name);
    frame_.show_status([name] { return tr("Настройки сохранены в файл %1").arg(QDir::toNativeSeparators(name)); });
    return true;
}

// ---- Unsaved settings ----

void WorkCare::file_opened(const QString &path)
{
    settings_.keep_image();
    add_recent_file(path);
}

bool WorkCare::has_unsaved_changes() const
{
    return settings_.has_unsaved_changes();
}

// True means the caller may go on: nothing was unsaved, the user chose not to save, or the save
// succeeded. Cancel, Escape and a failed save all give false.
bool WorkCare::ask_to_keep_changes()
{
    if (!has_unsaved_changes())
        return true;
    // Buttons of our own: a language switch just before would give standard
    // ones back their stock texts while the box is open.
    QMessageBox box(QMessageBox::Question, tr("Несохранённые изменения"),
                    tr("Настройки изменены, но не переданы в устройство и не сохранены в файл."),
                    QMessageBox::NoButton, frame_.dialog_parent());
    box.setObjectName(QStringLiteral("unsaved_changes"));
    box.setInformativeText(tr("Сохранить изменения в файл настроек?"));
    QPushButton *save = box.addButton(tr("Сохранить", "settings to a file"), QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("save"));
    QPushButton *discard = box.addButton(tr("Не сохранять"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discard"));
    QPushButton *cancel = box.addButton(tr("Отмена"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    // The changes are not undone here; the caller's next step replaces them or closes the window.
    if (box.clickedButton() == discard)
        return true;
    if (box.clickedButton() == save)
        return save_as();
    return false;
}

// The window's state is stored only when closing really goes ahead; on false closeEvent() ignores
// the event.
bool WorkCare::may_close()
{
    if (!ask_to_keep_changes())
        return false;
    remember_window();
    return true;
}

// ---- Recent settings files ----

QStringList WorkCare::recent_files() const
{
    return window_settings()->value(QLatin1String(kRecentKey)).toStringList();
}

void WorkCare::set_recent_files(const QStringList &paths)
{
    // Every change to the list goes through here, which keeps the store and the menu in step.
    window_settings()->setValue(QLatin1String(kRecentKey), paths);
    fill_recent_menu();
}

void WorkCare::add_recent_file(const QString &path)
{
    // One spelling per file, so that reaching it by another relative path does not make a second
    // entry: "/a/../b.psf" becomes "/b.psf".
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The newest goes first and counts towards the limit, and its older entry is dropped: opening
    // B with A, B, C stored gives B, A, C.
    QStringList paths{file};
    for (const QString &p : recent_files())
        if (!same_file(p, file) && !p.isEmpty() && paths.size() < kRecentFiles)
            paths << p;
    set_recent_files(paths);
}

void WorkCare::fill_recent_menu()
{
    recent_menu_->clear();
    const QStringList paths = recent_files();
    // The limit is applied again here because the stored list may be longer.
    for (int i = 0; i < paths.size() && i < kRecentFiles; ++i) {
        // The file name is filled in last, so a "%1" inside it is not taken for a placeholder. Its
        // ampersands are doubled to show as such: "a&b.psf" in first place becomes "&1 a&&b.psf",
        // with 1 as its only key.
        const QString path = paths.at(i);
        // "&1 name": a key for each, the folder in the tip.
        QAction *action = recent_menu_->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName().replace(QLatin1Char('&'),
                                                                                     QStringLiteral("&&"))));
        action->setData(path);
        action->setToolTip(QDir::toNativeSeparators(path));
        action->setStatusTip(QDir::toNativeSeparators(path));
        connect(action, &QAction::triggered, this, [this, path] { open_recent_file(path); });
    }
    recent_menu_->setEnabled(!paths.isEmpty() && !transferring());
}

void WorkCare::open_recent_file(const QString &path)
{
    if (transferring())
        return;
    // Checked before the question about unsaved changes, so nobody has to decide about them for a
    // file that is gone.
    if (!QFileInfo(path).isFile()) {
        QStringList paths = recent_files();
        paths.erase(std::remove_if(paths.begin(), paths.end(), [&](const QString &p) { return same_file(p, path); }),
                    paths.end());
        // The list and the menu are corrected before the message opens.
        set_recent_files(paths);
        QMessageBox::critical(frame_.dialog_parent(), tr("Ошибка"),
                              tr("Файл «%1» не найден, он убран из списка последних файлов.")
                                  .arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (ask_to_keep_changes())
        open_file(path);
}

// ---- The window as it was left ----

void WorkCare::remember_window()
{
    auto settings = window_settings();
    settings->setValue(QLatin1String(kGeometryKey), widgets_.window->saveGeometry());
    settings->setValue(QLatin1String(kLanguageKey), widgets_.language->currentData().toInt());
    // Tabs are stored by name, not index, because the set of pages depends on the device type and
    // an index could point at a different one.
    settings->setValue(QLatin1String(kStateTabKey),
                       tab_name(widgets_.state_tabs, widgets_.state_tabs->currentIndex()));
    settings->setValue(QLatin1String(kSettingsTabKey),
                       tab_name(widgets_.settings_tabs, widgets_.settings_tabs->currentIndex()));
}

// The language is restored before the tabs, since many tabs are known only by their title and a
// switch changes those.
void WorkCare::restore_window()
{
    auto settings = window_settings();
    QWidget *window = widgets_.window;
    const QByteArray saved = settings->value(QLatin1String(kGeometryKey)).toByteArray();
    if (!saved.isEmpty()) {
        // Noted before restoreGeometry() so that an unusable position can be undone.
        const QRect before = window->geometry();
        // Qt brings a window that was left on a screen now gone back onto one;
        // if it still reaches no screen, it opens where it would have.
        if (window->restoreGeometry(saved)) {
            bool seen = false;
            for (const QScreen *screen : QGuiApplication::screens()) {
                const QRect shared = screen->availableGeometry().intersected(window->frameGeometry());
                // Enough to see and grab: at least 100 by 50 pixels on one single screen. On a
                // lone screen 1920 wide, a window starting at x = 1800 shows 120 and stays; at
                // 1850 it shows 70 and is put back.
                seen = seen || (shared.width() >= 100 && shared.height() >= 50);
            }
            if (!seen)
                window->setGeometry(before);
        }
    }

    // Through the combo, as if the user had switched it.
    const int lang = settings->value(QLatin1String(kLanguageKey), 0).toInt();
    // A language the combo does not offer gives -1 and leaves the current one.
    const int index = widgets_.language->findData(lang);
    if (index >= 0 && index != widgets_.language->currentIndex())
        widgets_.language->setCurrentIndex(index);

    // A tab this device type has not got is left alone.
    const auto select = [this](QTabWidget *tabs, const QString &name) {
        if (name.isEmpty())
            return;
        for (int i = 0; i < tabs->count(); ++i) {
            const QString title = tabs->tabText(i);
            // The name may have been stored as a title in the other language, so the title's
            // counterpart is compared too. The first tab that matches wins.
            if (tab_name(tabs, i) == name || title == name || texts_->other_language(title) == name) {
                tabs->setCurrentIndex(i);
                return;
            }
        }
    };
    select(widgets_.state_tabs, settings->value(QLatin1String(kStateTabKey)).toString());
    select(widgets_.settings_tabs, settings->value(QLatin1String(kSettingsTabKey)).toString());
}
