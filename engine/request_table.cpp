#include "request_table.h"

#include "device_requests.h"
#include "usb_handler.h"

#include <QCoreApplication>

namespace {

using K = ERequestKind;
using G = ERequestGate;
using H = usb_handler;

constexpr TRequestTexts kNoTexts{nullptr, nullptr, nullptr, nullptr};

constexpr TRequest operation(ERequest id, const char *flag, int op, TRequestTexts texts = kNoTexts,
                             G gate = G::Always, bool cleared_after = false)
{
    return TRequest{id, flag, K::Operation, op, gate, cleared_after, 0, false, 0, {0, 0}, 0, false, texts,
                    false, nullptr, nullptr, nullptr, nullptr};
}

constexpr TRequest command(ERequest id, const char *flag, quint8 code, bool closes, const char *done,
                           const char *failed, const char *button, const char *question, const char *tool_name)
{
    return TRequest{id, flag, K::Command, H::OP_COMMAND, G::Always, false, 0, false, code, {0, 0}, 0, closes,
                    TRequestTexts{nullptr, done, nullptr, failed}, false, button, question, "command", tool_name};
}

constexpr TRequest counter(ERequest id, const char *flag, quint16 first, quint16 second, quint8 numbers,
                           const char *tool_name)
{
    return TRequest{id, flag, K::CounterReset, H::OP_COUNTER_RESET, G::Always, false, numbers, numbers > 0, 0,
                    {first, second}, 0, false, kNoTexts, false,
                    QT_TRANSLATE_NOOP("MainWindow", "Сбросить"),
                    QT_TRANSLATE_NOOP("MainWindow", "Сбросить «%2» на устройстве %1?"), "reset", tool_name};
}

constexpr TRequest output(ERequest id, const char *flag, quint16 base, quint8 numbers, quint8 value,
                          const char *tool_action)
{
    return TRequest{id, flag, K::OutputSwitch, H::OP_OUTPUT, G::Always, false, numbers, false, 0, {base, 0},
                    value, false, kNoTexts, false,
                    value ? QT_TRANSLATE_NOOP("MainWindow", "Вкл.") : QT_TRANSLATE_NOOP("MainWindow", "Выкл."),
                    nullptr, tool_action, value ? "on" : "off"};
}

// Digital outputs: no device type has more than four (its capabilities say
// so, and only outputs within a type's count have storage to send).
// Extension unit outputs: fifteen.
constexpr quint8 kOutputs = 4;
constexpr quint8 kExtOutputs = 15;
constexpr quint8 kServers = 4;

constexpr TRequest kRows[] = {
    operation(ERequest::StatePoll, "regular_tick", H::OP_STATE,
              {nullptr, QT_TRANSLATE_NOOP("usb_handler", "Устройство подключено"), nullptr, nullptr}, G::Polling),
    operation(ERequest::DownloadSettings, "download_settings_req", H::OP_SETTINGS_DOWNLOAD,
              {QT_TRANSLATE_NOOP("usb_handler", "Загрузка настроек"), QT_TRANSLATE_NOOP("usb_handler", "Настройки загружены"),
               QT_TRANSLATE_NOOP("usb_handler", "Загрузка настроек отменена"),
               QT_TRANSLATE_NOOP("usb_handler", "Ошибка загрузк настроек")},
              G::Always, true),
    operation(ERequest::UploadSettings, "upload_settings_req", H::OP_SETTINGS_UPLOAD,
              {QT_TRANSLATE_NOOP("usb_handler", "Передача настроек"), QT_TRANSLATE_NOOP("usb_handler", "Настройки переданы"),
               QT_TRANSLATE_NOOP("usb_handler", "Передача настроек отменена"),
               QT_TRANSLATE_NOOP("usb_handler", "Ошибка передачи настроек")},
              G::Always, true),
    // After the upload: asked together, the read-back sees what was just sent.
    operation(ERequest::ReadSettingsCopy, "read_settings_copy_req", H::OP_SETTINGS_READ_COPY,
              {QT_TRANSLATE_NOOP("usb_handler", "Чтение настроек устройства"),
               QT_TRANSLATE_NOOP("usb_handler", "Настройки устройства прочитаны"),
               QT_TRANSLATE_NOOP("usb_handler", "Чтение настроек устройства отменено"),
               QT_TRANSLATE_NOOP("usb_handler", "Ошибка чтения настроек устройства")},
              G::Always, true),
    operation(ERequest::StartAddKeys, "start_add_keys_req", H::OP_LEARNING),
    operation(ERequest::StopAddKeys, "stop_add_keys_req", H::OP_LEARNING),
    operation(ERequest::StartAddTemp, "start_add_temp_req", H::OP_LEARNING),
    operation(ERequest::StopAddTemp, "stop_add_temp_req", H::OP_LEARNING),
    [] {
        TRequest r = operation(ERequest::Firmware, "firmware_req", H::OP_FIRMWARE,
                               {nullptr, QT_TRANSLATE_NOOP("usb_handler", "Прошивка успешно загружена - устройство отключено"),
                                QT_TRANSLATE_NOOP("usb_handler", "Передача прошивки отменена"), "Ошибка загрузки прошивки"});
        r.closes = true;
        r.failure_in_russian = true;
        // The window asks first: %1 the file, %2 its size, %3 the device.
        r.question = QT_TRANSLATE_NOOP("MainWindow", "Передать прошивку «%1» (%2 байт) в устройство %3?\n"
                                                     "На время обновления связь с устройством прервётся.");
        return r;
    }(),
    operation(ERequest::DownloadLog, "download_log_req", H::OP_LOG,
              {QT_TRANSLATE_NOOP("usb_handler", "Загрузка LOG-файла"), QT_TRANSLATE_NOOP("usb_handler", "LOG файл успешно загружен"),
               QT_TRANSLATE_NOOP("usb_handler", "Загрузка LOG-файла отменена"),
               QT_TRANSLATE_NOOP("usb_handler", "Ошибка загрузки LOG-файла")}),
    counter(ERequest::ResetOdo, "reset_odo_req", kParamOdometer, 0, 0, "odometer"),
    counter(ERequest::ResetTripcounter, "reset_tripcounter_req", kParamTripCounter, 0, 0, "trip-counter"),
    counter(ERequest::ResetMotohours, "reset_motohours_req", kParamMotohours, 0, 0, "motohours"),
    counter(ERequest::ResetTraffic, "reset_traffic_req", kParamTrafficSentBase, kParamTrafficReceivedBase, kServers,
            "traffic%1"),
    command(ERequest::ResetDevice, "reset_device_req", CMD_RESTART, true,
            QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда на перезагрузку устройства - устройство отключено"), nullptr,
            QT_TRANSLATE_NOOP("MainWindow", "Рестарт блока"),
            QT_TRANSLATE_NOOP("MainWindow", "Перезапустить устройство %1?\nСвязь с ним прервётся."), "restart"),
    command(ERequest::CleanBb, "clean_bb_req", CMD_CLEAR_BLACK_BOX, true,
            QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда на очистку черного ящика - устройство отключено"), nullptr,
            QT_TRANSLATE_NOOP("MainWindow", "Очистка черного ящика"),
            QT_TRANSLATE_NOOP("MainWindow", "Очистить черный ящик устройства %1?\nЗаписи, ещё не переданные на "
                                            "сервер, будут удалены, связь с устройством прервётся."),
            "clean-black-box"),
    command(ERequest::Tofactory, "tofactory_req", CMD_FACTORY_RESET, true,
            QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда на сброс к заводским настройкам - устройство отключено"),
            nullptr, QT_TRANSLATE_NOOP("MainWindow", "Сброс к заводским настройкам"),
            QT_TRANSLATE_NOOP("MainWindow", "Сбросить устройство %1 к заводским настройкам?\nВсе его настройки "
                                            "будут потеряны, связь с устройством прервётся."),
            "factory-reset"),
    command(ERequest::TakePhoto, "take_photo_req", CMD_TAKE_PHOTO, false,
            QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда \"Сделать фото\""),
            QT_TRANSLATE_NOOP("usb_handler", "Ошибка выполнения команды \"Сделать фото\""),
            QT_TRANSLATE_NOOP("MainWindow", "Сделать фото"), nullptr, "photo"),
    command(ERequest::BlinkerFlash, "blinker_flash_req", CMD_BLINKER_FLASH, false,
            QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда \"Моргнуть габаритами\""),
            QT_TRANSLATE_NOOP("usb_handler", "Ошибка выполнения команды \"Моргнуть габаритами\""),
            QT_TRANSLATE_NOOP("MainWindow", "Моргнуть поворотниками"), nullptr, "blinker"),
    command(ERequest::OpenDoors, "open_doors_req", CMD_OPEN_DOORS, false,
            QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда \"Открыть двери\""),
            QT_TRANSLATE_NOOP("usb_handler", "Ошибка выполнения команды \"Открыть двери\""),
            QT_TRANSLATE_NOOP("MainWindow", "Открыть двери"), nullptr, "open-doors"),
    command(ERequest::CloseDoors, "close_doors_req", CMD_CLOSE_DOORS, false,
            QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда \"Закрыть двери\""),
            QT_TRANSLATE_NOOP("usb_handler", "Ошибка выполнения команды \"Закрыть двери\""),
            QT_TRANSLATE_NOOP("MainWindow", "Закрыть двери"), nullptr, "close-doors"),
    command(ERequest::OpenDriverdoor, "open_driverdoor_req", CMD_OPEN_DRIVER_DOOR, false,
            QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда \"Открыть дверь водителя\""),
            QT_TRANSLATE_NOOP("usb_handler", "Ошибка выполнения команды \"Открыть дверь водителя\""),
            QT_TRANSLATE_NOOP("MainWindow", "Открыть дверь водителя"), nullptr, "open-driver-door"),
    operation(ERequest::UploadCanFw, "upload_can_fw_req", H::OP_CAN_FIRMWARE,
              {nullptr, QT_TRANSLATE_NOOP("usb_handler", "ПО CAN-процессора передано на устройство"),
               QT_TRANSLATE_NOOP("usb_handler", "Передача ПО отменена"),
               QT_TRANSLATE_NOOP("usb_handler", "Ошибка передачи ПО на устройство")}),
    operation(ERequest::CanInfo, "can_info_req", H::OP_CAN_INFO,
              {nullptr, nullptr, nullptr, QT_TRANSLATE_NOOP("usb_handler", "Ошибка получения информации о CAN процессоре")},
              G::HasCan),
    output(ERequest::SetOutput, "set_output", kParamOutputBase, kOutputs, 1, "output"),
    output(ERequest::ResetOutput, "reset_output", kParamOutputBase, kOutputs, 0, "output"),
    output(ERequest::SetExtOutput, "set_ext_output", kParamExtOutputBase, kExtOutputs, 1, "ext-output"),
    output(ERequest::ResetExtOutput, "reset_ext_output", kParamExtOutputBase, kExtOutputs, 0, "ext-output"),
    operation(ERequest::Identity, "get_imei_req", H::OP_IDENTITY),
};

constexpr bool rows_in_order()
{
    int i = 0;
    for (const TRequest &r : kRows)
        if (int(r.id) != i++)
            return false;
    return i == kRequestCount;
}
static_assert(rows_in_order(), "one row per request, in the order of ERequest");

// A request kept for each number holds them as bits of its one-byte flag
// (one kept for its latest number holds the number, which a quint8 bounds).
constexpr bool numbers_fit_their_flag()
{
    for (const TRequest &r : kRows)
        if (r.each_number && r.numbers > 8)
            return false;
    return true;
}
static_assert(numbers_fit_their_flag(), "a request's numbers do not fit its one-byte flag");

} // namespace

const TRequest *request_rows()
{
    return kRows;
}

const TRequest &request_info(ERequest id)
{
    return kRows[int(id)];
}

QString request_text(const TRequest &r, int number)
{
    QString text = QLatin1String(r.flag);
    if (text.endsWith(QLatin1String("_req")))
        text.chop(4);
    if (r.numbers && number > 0)
        text += QLatin1Char(' ') + QString::number(number);
    return text;
}

QStringList tool_actions()
{
    QStringList actions;
    for (const TRequest &r : kRows)
        if (r.tool_action && !actions.contains(QLatin1String(r.tool_action)))
            actions << QLatin1String(r.tool_action);
    return actions;
}

QList<const TRequest *> tool_requests(const QString &action)
{
    QList<const TRequest *> rows;
    for (const TRequest &r : kRows)
        if (r.tool_action && action == QLatin1String(r.tool_action))
            rows << &r;
    return rows;
}

QStringList tool_names(const TRequest &r)
{
    if (!r.tool_name)
        return {};
    const QString name = QLatin1String(r.tool_name);
    if (!name.contains(QLatin1String("%1")))
        return {name};
    QStringList names;
    for (int n = 1; n <= r.numbers; ++n)
        names << name.arg(n);
    return names;
}

const TRequest *find_tool_request(const QString &action, const QString &name, int *number)
{
    for (const TRequest *r : tool_requests(action)) {
        const QStringList names = tool_names(*r);
        const int at = names.indexOf(name);
        if (at < 0)
            continue;
        if (number)
            *number = QLatin1String(r->tool_name).contains(QLatin1String("%1")) ? at + 1 : 0;
        return r;
    }
    return nullptr;
}
