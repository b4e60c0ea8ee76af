/*
 * Lets settings be prepared for a chosen device type while no device is connected, either from
 * nothing or from a settings file. Both paths settle on a type code first and then go through
 * start(), which replaces the pages and the settings; the file path then lays the file's records
 * over the empty set. The type prepared for is kept in type_, where 0 means none, and the title
 * and status texts read it. A refused file or an unanswered question returns before start(),
 * leaving the current settings as they were.
 */
#include "offline_controller.h"

#include "device_data.h"
#include "device_session.h"
#include "settings_blob.h"
#include "settings_file.h"
#include "settings_file_texts.h"
#include "settings_session.h"
#include "settings_type_match.h"
#include "window_frame.h"

#include <QBoxLayout>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

OfflineController::OfflineController(DeviceSession &device, SettingsSession &settings, WindowFrame &frame,
                                     QBoxLayout *place, QWidget *before, std::function<bool()> keep_work,
                                     QObject *parent)
    : QObject(parent), device_(device), settings_(settings), frame_(frame), keep_work_(std::move(keep_work))
{
    button_ = new QPushButton;
    button_->setObjectName(QStringLiteral("NewSettings"));
    button_->installEventFilter(this);
    retranslate();
    // If `before` is not in the layout, indexOf gives -1 and the button goes to the end. The
    // layout's widget becomes the button's parent.
    place->insertWidget(place->indexOf(before), button_);
    connect(button_, &QPushButton::clicked, this, &OfflineController::new_settings);
}

// The controller is no widget and gets no language change of its own, so it watches the button's.
// The event is passed on, so the button still handles it too.
bool OfflineController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == button_ && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

QString OfflineController::device_type_name(int code)
{
    // The code base knows no product names for the type codes.
    return tr("Тип %1").arg(code);
}

void OfflineController::retranslate()
{
    button_->setText(tr("Новые настройки для типа…"));
    button_->setToolTip(
        tr("Подготовить настройки для устройства выбранного типа без подключения и сохранить их в файл"));
}

// Reads the device's state at the moment of the call; nothing here watches it, so call again when
// the connection or the operation changes. A negative operation means none is under way.
void OfflineController::update_offer()
{
    // While a device is connected its own type rules.
    button_->setVisible(!device_.online());
    button_->setEnabled(device_.operation() < 0);
}

// Meant for while type_ is set: with type 5 the version is followed by " - устройство не
// подключено, настройки для: Тип 5".
QString OfflineController::title(const QString &version) const
{
    return version + QStringLiteral(" - ")
           + tr("устройство не подключено, настройки для: %1").arg(device_type_name(type_));
}

quint8 OfflineController::ask_device_type(const QString &question, const QVector<quint8> &types,
                                          const QStringList &notes)
{
    QStringList items;
    // value(i) gives an empty string past the end of the list, so notes may be left out
    // altogether.
    for (int i = 0; i < types.size(); ++i)
        items << device_type_name(types.at(i)) + notes.value(i);
    QInputDialog dialog(frame_.dialog_parent());
    dialog.setObjectName(QStringLiteral("device_type_question"));
    dialog.setWindowTitle(tr("Тип устройства"));
    dialog.setLabelText(question);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // The answer comes back as text and is matched to its place in the list, so the labels must
    // differ; the type code in each sees to that. The result 0 stands for no choice and cannot be
    // a type code.
    const int chosen = items.indexOf(dialog.textValue());
    return chosen < 0 ? 0 : types.at(chosen);
}

void OfflineController::new_settings()
{
    // keep_work_ comes last so that the user is asked about unsaved work only when new settings
    // can really be started.
    if (device_.online() || device_.operation() >= 0 || !keep_work_())
        return;
    QVector<quint8> types;
    for (const quint8 code : kDeviceTypes)
        types << code;
    quint8 code = 0;
    // The question is modal, but a device may connect meanwhile: still none.
    if (!device_.ask([&] {
            code = ask_device_type(tr("Для какого типа устройства подготовить настройки?"), types);
            return code != 0;
        }))
        return;
    start(code);
    TSettingsSource source;
    source.kind = TSettingsSource::Fresh;
    source.device_type = code;
    source.when = QDateTime::currentDateTimeUtc();
    settings_.set_source(source);
    // New settings hold nothing to be faithful to: changes count from them as
    // the pages show them.
    frame_.take_as_is();
    frame_.show_status([this] { return tr("Новые настройки для: %1").arg(device_type_name(type_)); });
}

// The order matters: started goes out while type_ and the settings are still the old ones, the old
// pages go before the settings under them are replaced, and the title is refreshed once type_
// holds the new code.
void OfflineController::start(quint8 code)
{
    emit started(code);
    frame_.discard_pages();
    settings_.start_empty(code);
    type_ = code;
    frame_.assemble_pages(code);
    frame_.refresh_title();
}

// Only the type and the title change; the pages and settings stay for the caller to deal with. A
// repeated call does nothing.
void OfflineController::end()
{
    if (type_ == 0)
        return;
    type_ = 0;
    frame_.refresh_title();
}

// Expects no device connected and unsaved work already settled: unlike new_settings(), it does not
// check these on entry. Returns true only once the file's settings are in place.
bool OfflineController::open_file(const QString &path)
{
    QWidget *parent = frame_.dialog_parent();
    QByteArray blob;  // left empty for a file far larger than any settings file: of no type
    QString error;
    if (read_settings_file(path, &blob, &error) == SettingsFileRead::CannotOpen) {
        qDebug() << "Error file opening" << error;
        QMessageBox::critical(parent, tr("Ошибка"), SettingsFileTexts::cannot_open());
        return false;
    }
    // For a file shorter than the header, mid() gives an empty array.
    const QByteArray records = blob.mid(kSettingsHeaderSize);
    const QString name = QFileInfo(path).fileName();
    const TSettingsFileFit whole = check_settings_blob(blob);
    // An empty blob passes by this check and is left to the type match below.
    if (!whole.ok() && !blob.isEmpty()) {
        qDebug().noquote() << "Settings file refused:" << whole.reason();
        QMessageBox::critical(parent, tr("Ошибка"), SettingsFileTexts::fault(name, whole));
        return false;
    }
    const QVector<TTypeFit> fits = matching_device_types(records);
    if (fits.isEmpty()) {
        QMessageBox::critical(parent, tr("Ошибка"),
                              tr("Файл «%1» не подходит ни к одному типу устройств: в нём есть настройки, которых "
                                 "нет ни у одного типа, или он обрезан. Настройки не загружены.")
                                  .arg(name));
        return false;
    }
    // The exact fits when there are any; else every type that has all of the
    // file's records, best first.
    QVector<quint8> types;
    QStringList notes;
    // With fits missing 0, 0 and 3 records, only the first two types are offered, without notes.
    // With 2 and 5 missing, both are offered, each note at the same index as its type.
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
    // Only a single exact fit is loaded without a question. A single incomplete one is still asked
    // about, as the user has to accept that some settings stay zero.
    quint8 code = types.size() == 1 && complete ? types.first() : 0;
    if (code == 0) {
        const QString question =
            complete ? tr("Файл «%1» подходит к нескольким типам устройств. Для какого типа загрузить настройки?")
                           .arg(name)
                     : tr("В файле «%1» есть не все настройки ни одного типа устройств; недостающие останутся "
                          "нулевыми. Для какого типа загрузить настройки?")
                           .arg(name);
        // Still no device once it is answered.
        if (!device_.ask([&] {
                code = ask_device_type(question, types, notes);
                return code != 0;
            }))
            return false;
    }
    start(code);
    // Has to follow start(), which empties the settings; records the file lacks stay as start()
    // left them.
    const TApplyReport report = device_.data().apply_setting_records(records);
    for (const QString &line : qAsConst(report.log))
        qDebug().noquote() << line.trimmed();
    TSettingsSource source;
    source.kind = TSettingsSource::File;
    source.device_type = code;
    source.path = path;
    source.when = QDateTime::currentDateTimeUtc();
    settings_.set_source(source);
    // Unlike fresh settings, which are taken as they are, a file's settings go through arrival.
    frame_.settings_arrived();
    // The text is passed as a function so it can be worded again; the file name is copied because
    // it outlives this call.
    frame_.show_status([this, name] {
        return tr("Настройки для: %1 загружены из файла %2").arg(device_type_name(type_), name);
    });
    return true;
}
