<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>usb_handler</name>
    <message>
        <source>Поиск устройства</source>
        <translation>Searhing device</translation>
    </message>
    <message>
        <source>Ошибка подключения</source>
        <translation>Connection error</translation>
    </message>
    <message>
        <source>Устройство не найдено</source>
        <translation>Device not found</translation>
    </message>
    <message>
        <source>Устройство занято другим конфигуратором</source>
        <translation>Device is busy by another configurator</translation>
    </message>
    <message>
        <source>Устройство найдено, авторизация</source>
        <translation>Device found, authorization</translation>
    </message>
    <message>
        <source>Ошибка авторизации</source>
        <translation>Authorization error</translation>
    </message>
    <message>
        <source>Устройство не отвечает</source>
        <translation>No answer from device</translation>
    </message>
    <message>
        <source>Введен неверный пин-код</source>
        <translation>Incorrect PIN</translation>
    </message>
    <message>
        <source>Устройство подключено</source>
        <translation>Device connected</translation>
    </message>
    <message>
        <source>Устройство отключено</source>
        <translation>Device disconnected</translation>
    </message>
    <message>
        <source>Невозможно соединиться с сервером</source>
        <translation>Can't connect to server</translation>
    </message>
    <message>
        <source>Чтение параметра </source>
        <translation>Read parameter </translation>
    </message>
    <message>
        <source>Передача параметра </source>
        <translation>Upload parameter</translation>
    </message>
    <message>
        <source>Отправка команды</source>
        <translation>Sending command</translation>
    </message>
    <message>
        <source>Загрузка настроек</source>
        <translation>Downloading settings</translation>
    </message>
    <message>
        <source>Ошибка загрузк настроек</source>
        <translation>Settings downloading error</translation>
    </message>
    <message>
        <source>Загрузка настроек отменена</source>
        <translation>Settings downloading cancelled</translation>
    </message>
    <message>
        <source>Настройки загружены</source>
        <translation>Settings downloaded</translation>
    </message>
    <message>
        <source>Передача настроек</source>
        <translation>Uploading settings</translation>
    </message>
    <message>
        <source>Настройки переданы</source>
        <translation>Settings uploaded</translation>
    </message>
    <message>
        <source>Передача настроек отменена</source>
        <translation>Settings uploading cancelled</translation>
    </message>
    <message>
        <source>Ошибка передачи настроек</source>
        <translation>Settings uploading error</translation>
    </message>
    <message>
        <source>Передача фрагмента </source>
        <translation>Uploading chunk</translation>
    </message>
    <message>
        <source> из </source>
        <translation> from </translation>
    </message>
    <message>
        <source>Файл не найден</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>Ошибка открытия файла</source>
        <translation>File opening error</translation>
    </message>
    <message>
        <source>Прошивка успешно загружена - устройство отключено</source>
        <translation>Firmware transferred, device disconnected</translation>
    </message>
    <message>
        <source>Передача прошивки отменена</source>
        <translation>Fermware uploading cancelled</translation>
    </message>
    <message>
        <source>Загрузка LOG-файла</source>
        <translation>Downloading LOG</translation>
    </message>
    <message>
        <source>LOG файл успешно загружен</source>
        <translation>LOG file downloaded</translation>
    </message>
    <message>
        <source>Ошибка загрузки LOG-файла</source>
        <translation>LOG file downloading error</translation>
    </message>
    <message>
        <source>Загрузка LOG-файла отменена</source>
        <translation>LOG file downloading cancelled</translation>
    </message>
    <message>
        <source>ПО CAN-процессора передано на устройство</source>
        <translation>CAN mcu firmware uploaded to device</translation>
    </message>
    <message>
        <source>Передача ПО отменена</source>
        <translation>Firmware uploading cancelled</translation>
    </message>
    <message>
        <source>Ошибка передачи ПО на устройство</source>
        <translation>Firmware uploading error</translation>
    </message>
    <message>
        <source>Ошибка получения информации о CAN процессоре</source>
        <translation>CAN-mcu info downloading error</translation>
    </message>
    <message>
        <source>Отправлена команда на перезагрузку устройства - устройство отключено</source>
        <translation>Reset command sent, device disconnected</translation>
    </message>
    <message>
        <source>Отправлена команда на очистку черного ящика - устройство отключено</source>
        <translation>Black box clean command sent, device disconnected</translation>
    </message>
    <message>
        <source>Отправлена команда на сброс к заводским настройкам - устройство отключено</source>
        <translation>Factory reset command sent, device disconnected</translation>
    </message>
    <message>
        <source>Отправлена команда "Сделать фото"</source>
        <translation>Make photo command sent</translation>
    </message>
    <message>
        <source>Ошибка выполнения команды "Сделать фото"</source>
        <translation>Make photo command error</translation>
    </message>
    <message>
        <source>Отправлена команда "Моргнуть габаритами"</source>
        <translation>Blinker flash command sent</translation>
    </message>
    <message>
        <source>Ошибка выполнения команды "Моргнуть габаритами"</source>
        <translation>Blinker flash command error</translation>
    </message>
    <message>
        <source>Отправлена команда "Открыть двери"</source>
        <translation>Open doors command sent</translation>
    </message>
    <message>
        <source>Ошибка выполнения команды "Открыть двери"</source>
        <translation>Open doors command error</translation>
    </message>
    <message>
        <source>Отправлена команда "Закрыть двери"</source>
        <translation>Close doors command sent</translation>
    </message>
    <message>
        <source>Ошибка выполнения команды "Закрыть двери"</source>
        <translation>Close door command error</translation>
    </message>
    <message>
        <source>Отправлена команда "Открыть дверь водителя"</source>
        <translation>Open drivers door command sent</translation>
    </message>
    <message>
        <source>Ошибка выполнения команды "Открыть дверь водителя"</source>
        <translation>Open drivers door command error</translation>
    </message>
</context>
</TS>
