// Settings prepared at the desk, without a device: fresh settings of a chosen
// device type, or a settings file whose type is told from its records. The
// pages are those of that type, as if such a device were connected.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "settings_blob.h"
#include "settings_file.h"
#include "settings_type_match.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

QString MainWindow::device_type_name(int code)
{
    // The code base knows no product names for the type codes.
    return tr("Тип %1").arg(code);
}

void MainWindow::setup_offline_settings()
{
    new_settings_button_ = new QPushButton(ui->sysSettingsPage);
    new_settings_button_->setObjectName(QStringLiteral("NewSettings"));
    retranslate_offline_settings();
    ui->horizontalLayout_3->insertWidget(ui->horizontalLayout_3->indexOf(ui->SettingsFromFile), new_settings_button_);
    connect(new_settings_button_, &QPushButton::clicked, this, &MainWindow::new_offline_settings);
}

void MainWindow::retranslate_offline_settings()
{
    new_settings_button_->setText(tr("Новые настройки для типа…"));
    new_settings_button_->setToolTip(
        tr("Подготовить настройки для устройства выбранного типа без подключения и сохранить их в файл"));
}

void MainWindow::update_offline_offer()
{
    // While a device is connected its own type rules.
    new_settings_button_->setVisible(!device_->online());
    new_settings_button_->setEnabled(!transferring());
}

QString MainWindow::offline_title() const
{
    return version_title() + QStringLiteral(" - ")
           + tr("устройство не подключено, настройки для: %1").arg(device_type_name(offline_type_));
}

quint8 MainWindow::ask_device_type(const QString &question, const QVector<quint8> &types, const QStringList &notes)
{
    QStringList items;
    for (int i = 0; i < types.size(); ++i)
        items << device_type_name(types.at(i)) + notes.value(i);
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("device_type_question"));
    dialog.setWindowTitle(tr("Тип устройства"));
    dialog.setLabelText(question);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    const int chosen = items.indexOf(dialog.textValue());
    return chosen < 0 ? 0 : types.at(chosen);
}

void MainWindow::new_offline_settings()
{
    if (device_->online() || transferring() || !ask_to_keep_changes())
        return;
    QVector<quint8> types;
    for (const quint8 code : kDeviceTypes)
        types << code;
    const quint8 code = ask_device_type(tr("Для какого типа устройства подготовить настройки?"), types);
    // The question is modal, but a device may have connected meanwhile.
    if (code == 0 || device_->online())
        return;
    start_offline_settings(code);
    TSettingsSource source;
    source.kind = TSettingsSource::Fresh;
    source.device_type = code;
    source.when = QDateTime::currentDateTimeUtc();
    settings_.set_source(source);
    // New settings hold nothing to be faithful to: changes count from them as
    // the pages show them.
    set_baseline_as_is();
    show_status([this] { return tr("Новые настройки для: %1").arg(device_type_name(offline_type_)); });
}

void MainWindow::start_offline_settings(quint8 code)
{
    can_info_known = false;
    data_.set_can_program_state(TCan_program_state());
    discard_pages();
    settings_.start_empty(code);
    offline_type_ = code;
    assemble_pages(code);
    set_title();
}

void MainWindow::end_offline_settings()
{
    if (offline_type_ == 0)
        return;
    offline_type_ = 0;
    set_title();
}

bool MainWindow::open_offline_settings_file(const QString &path)
{
    QByteArray blob;  // left empty for a file far larger than any settings file: of no type
    QString error;
    if (read_settings_file(path, &blob, &error) == SettingsFileRead::CannotOpen) {
        qDebug() << "Error file opening" << error;
        critical(tr("Ошибка"), tr("Не удается открыть файл"));
        return false;
    }
    const QByteArray records = blob.mid(kSettingsHeaderSize);
    const QString name = QFileInfo(path).fileName();
    const TSettingsFileFit whole = check_settings_blob(blob);
    if (!whole.ok() && !blob.isEmpty()) {
        qDebug().noquote() << "Settings file refused:" << whole.reason();
        critical(tr("Ошибка"), settings_file_fault_text(name, whole));
        return false;
    }
    const QVector<TTypeFit> fits = matching_device_types(records);
    if (fits.isEmpty()) {
        critical(tr("Ошибка"), tr("Файл «%1» не подходит ни к одному типу устройств: в нём есть настройки, которых "
                                  "нет ни у одного типа, или он обрезан. Настройки не загружены.")
                                   .arg(name));
        return false;
    }
    // The exact fits when there are any; else every type that has all of the
    // file's records, best first.
    QVector<quint8> types;
    QStringList notes;
    for (const TTypeFit &f : fits)
        if (f.missing == 0)
            types << f.code;
    const bool complete = !types.isEmpty();
    if (!complete) {
        for (const TTypeFit &f : fits) {
            types << f.code;
            notes << tr(" (нет настроек в файле: %1)").arg(f.missing);
        }
    }
    quint8 code = types.size() == 1 && complete ? types.first() : 0;
    if (code == 0) {
        const QString question =
            complete ? tr("Файл «%1» подходит к нескольким типам устройств. Для какого типа загрузить настройки?")
                           .arg(name)
                     : tr("В файле «%1» есть не все настройки ни одного типа устройств; недостающие останутся "
                          "нулевыми. Для какого типа загрузить настройки?")
                           .arg(name);
        code = ask_device_type(question, types, notes);
        if (code == 0 || device_->online())
            return false;
    }
    start_offline_settings(code);
    const TApplyReport report = data_.apply_setting_records(records);
    for (const QString &line : qAsConst(report.log))
        qDebug().noquote() << line.trimmed();
    TSettingsSource source;
    source.kind = TSettingsSource::File;
    source.device_type = code;
    source.path = path;
    source.when = QDateTime::currentDateTimeUtc();
    settings_.set_source(source);
    settings_arrived();
    settings_file_opened(path);
    show_status([this, name] { return tr("Настройки для: %1 загружены из файла %2").arg(device_type_name(offline_type_), name); });
    return true;
}
