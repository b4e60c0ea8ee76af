// The user's work kept: settings changed on the pages are not lost to a close,
// a disconnect, another file or a download without a question; the settings
// files last used are a click away; and the window opens as it was left.
#include "mainwindow.h"

#include "journal.h"
#include "journal_view.h"
#include "ui_mainwindow.h"

#include "recording_translator.h"
#include "window_settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>

#include <algorithm>
#include <memory>

namespace {

const char kRecentKey[] = "window/recent_files";
const char kGeometryKey[] = "window/geometry";
const char kLanguageKey[] = "window/language";
const char kStateTabKey[] = "window/state_tab";
const char kSettingsTabKey[] = "window/settings_tab";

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
    if (page && !page->objectName().isEmpty())
        return page->objectName();
    return tabs->tabText(index);
}

} // namespace

void MainWindow::setup_work_care()
{
    file_menu_ = ui->menuBar->addMenu(QString());
    file_menu_->setObjectName(QStringLiteral("FileMenu"));
    open_action_ = file_menu_->addAction(QString(), this, &MainWindow::on_SettingsFromFile_clicked);
    save_action_ = file_menu_->addAction(QString(), this, &MainWindow::on_SettingsToFile_clicked);
    file_menu_->addSeparator();
    recent_menu_ = file_menu_->addMenu(QString());
    recent_menu_->setObjectName(QStringLiteral("RecentFiles"));
    file_menu_->addSeparator();
    journal_action_ = file_menu_->addAction(QString(), this, &MainWindow::show_journal);
    journal_action_->setObjectName(QStringLiteral("JournalAction"));
    help_menu_ = ui->menuBar->addMenu(QString());
    help_menu_->setObjectName(QStringLiteral("HelpMenu"));
    about_action_ = help_menu_->addAction(QString(), this, &MainWindow::show_about);
    about_action_->setObjectName(QStringLiteral("AboutAction"));
    retranslate_work_care();
    fill_recent_menu();
    // After the window's own switch, which rebuilds the pages.
    connect(ui->LanguageCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        retranslate_work_care();
        window_settings()->setValue(QLatin1String(kLanguageKey), int(language));
    });
    restore_window();
    // Nothing to lose yet: what the pages show at start counts as kept.
    QMetaObject::invokeMethod(this, [this] { if (!settings_.has_kept()) settings_.keep_image(); },
                              Qt::QueuedConnection);
}

void MainWindow::retranslate_work_care()
{
    file_menu_->setTitle(tr("Файл"));
    open_action_->setText(tr("Загрузить настройки из файла"));
    save_action_->setText(tr("Сохранить настройки в файл"));
    recent_menu_->setTitle(tr("Последние файлы"));
    journal_action_->setText(tr("Журнал заданий…"));
    journal_action_->setToolTip(tr("Что сделали задания pexo-tool fleet и provision с каждым трекером"));
    help_menu_->setTitle(tr("Справка"));
    about_action_->setText(tr("О программе"));
}

void MainWindow::show_journal()
{
    auto *view = new JournalView(Journal::default_path(), language == 1, this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->open();
}

void MainWindow::show_about()
{
    QMessageBox::about(this, tr("О программе"),
                       tr("Конфигуратор трекеров Pexo, версия %1\nQt %2\n\nНастройки, состояние, прошивка и журнал "
                          "трекеров Pexo по USB и через сервер-ретранслятор.")
                           .arg(QLatin1String(kVersion), QLatin1String(qVersion())));
}

// ---- Unsaved settings ----

void MainWindow::settings_file_opened(const QString &path)
{
    settings_.keep_image();
    add_recent_file(path);
}

bool MainWindow::has_unsaved_changes() const
{
    return settings_.has_unsaved_changes();
}

bool MainWindow::ask_to_keep_changes()
{
    if (!has_unsaved_changes())
        return true;
    // Buttons of our own: a language switch just before would give standard
    // ones back their stock texts while the box is open.
    QMessageBox box(QMessageBox::Question, tr("Несохранённые изменения"),
                    tr("Настройки изменены, но не переданы в устройство и не сохранены в файл."),
                    QMessageBox::NoButton, this);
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
    if (box.clickedButton() == discard)
        return true;
    if (box.clickedButton() == save)
        return save_settings_as();
    return false;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!ask_to_keep_changes()) {
        event->ignore();
        return;
    }
    remember_window();
    QMainWindow::closeEvent(event);
}

// ---- Recent settings files ----

QStringList MainWindow::recent_files() const
{
    return window_settings()->value(QLatin1String(kRecentKey)).toStringList();
}

void MainWindow::set_recent_files(const QStringList &paths)
{
    window_settings()->setValue(QLatin1String(kRecentKey), paths);
    fill_recent_menu();
}

void MainWindow::add_recent_file(const QString &path)
{
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList paths{file};
    for (const QString &p : recent_files())
        if (!same_file(p, file) && !p.isEmpty() && paths.size() < kRecentFiles)
            paths << p;
    set_recent_files(paths);
}

void MainWindow::fill_recent_menu()
{
    recent_menu_->clear();
    const QStringList paths = recent_files();
    for (int i = 0; i < paths.size() && i < kRecentFiles; ++i) {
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

void MainWindow::open_recent_file(const QString &path)
{
    if (transferring())
        return;
    if (!QFileInfo(path).isFile()) {
        QStringList paths = recent_files();
        paths.erase(std::remove_if(paths.begin(), paths.end(), [&](const QString &p) { return same_file(p, path); }),
                    paths.end());
        set_recent_files(paths);
        critical(tr("Ошибка"), tr("Файл «%1» не найден, он убран из списка последних файлов.")
                                   .arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (ask_to_keep_changes())
        open_settings_file(path);
}

// ---- The window as it was left ----

void MainWindow::remember_window()
{
    auto settings = window_settings();
    settings->setValue(QLatin1String(kGeometryKey), saveGeometry());
    settings->setValue(QLatin1String(kLanguageKey), int(language));
    settings->setValue(QLatin1String(kStateTabKey), tab_name(ui->sysStateTabs, ui->sysStateTabs->currentIndex()));
    settings->setValue(QLatin1String(kSettingsTabKey),
                       tab_name(ui->sysSettingsTabs, ui->sysSettingsTabs->currentIndex()));
}

void MainWindow::restore_window()
{
    auto settings = window_settings();
    const QByteArray saved = settings->value(QLatin1String(kGeometryKey)).toByteArray();
    if (!saved.isEmpty()) {
        const QRect before = geometry();
        // Qt brings a window that was left on a screen now gone back onto one;
        // if it still reaches no screen, it opens where it would have.
        if (restoreGeometry(saved)) {
            bool seen = false;
            for (const QScreen *screen : QGuiApplication::screens()) {
                const QRect shared = screen->availableGeometry().intersected(frameGeometry());
                seen = seen || (shared.width() >= 100 && shared.height() >= 50);
            }
            if (!seen)
                setGeometry(before);
        }
    }

    // Through the combo, as if the user had switched it.
    const int lang = settings->value(QLatin1String(kLanguageKey), 0).toInt();
    const int index = ui->LanguageCombo->findData(lang);
    if (index >= 0 && index != ui->LanguageCombo->currentIndex())
        ui->LanguageCombo->setCurrentIndex(index);

    // A tab this device type has not got is left alone.
    const auto select = [this](QTabWidget *tabs, const QString &name) {
        if (name.isEmpty())
            return;
        for (int i = 0; i < tabs->count(); ++i) {
            const QString title = tabs->tabText(i);
            if (tab_name(tabs, i) == name || title == name || texts_->other_language(title) == name) {
                tabs->setCurrentIndex(i);
                return;
            }
        }
    };
    select(ui->sysStateTabs, settings->value(QLatin1String(kStateTabKey)).toString());
    select(ui->sysSettingsTabs, settings->value(QLatin1String(kSettingsTabKey)).toString());
}
