<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>usb_handler</name>
    <message>
        <source>Поиск устройства</source>
        <translation>Searching for the device</translation>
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
        <translation>The device is in use by another configurator</translation>
    </message>
    <message>
        <source>Устройство найдено, авторизация</source>
        <translation>Device found, authorizing</translation>
    </message>
    <message>
        <source>Ошибка авторизации</source>
        <translation>Authorization error</translation>
    </message>
    <message>
        <source>Устройство не отвечает</source>
        <translation>The device does not answer</translation>
    </message>
    <message>
        <source>Введен неверный пин-код</source>
        <translation>Wrong PIN</translation>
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
        <translation>Cannot connect to the server</translation>
    </message>
    <message>
        <source>Чтение параметра </source>
        <translation>Reading parameter </translation>
    </message>
    <message>
        <source>Передача параметра </source>
        <translation>Sending parameter </translation>
    </message>
    <message>
        <source>Отправка команды</source>
        <translation>Sending command</translation>
    </message>
    <message>
        <source>Загрузка настроек</source>
        <translation>Reading the settings</translation>
    </message>
    <message>
        <source>Ошибка загрузк настроек</source>
        <translation>Error reading the settings</translation>
    </message>
    <message>
        <source>Загрузка настроек отменена</source>
        <translation>Reading the settings cancelled</translation>
    </message>
    <message>
        <source>Настройки загружены</source>
        <translation>Settings read</translation>
    </message>
    <message>
        <source>Передача настроек</source>
        <translation>Writing the settings</translation>
    </message>
    <message>
        <source>Настройки переданы</source>
        <translation>Settings written</translation>
    </message>
    <message>
        <source>Чтение настроек устройства</source>
        <translation>Reading the device's settings</translation>
    </message>
    <message>
        <source>Настройки устройства прочитаны</source>
        <translation>Device settings read</translation>
    </message>
    <message>
        <source>Чтение настроек устройства отменено</source>
        <translation>Reading the device's settings cancelled</translation>
    </message>
    <message>
        <source>Ошибка чтения настроек устройства</source>
        <translation>Error reading the device's settings</translation>
    </message>
    <message>
        <source>Передача настроек отменена</source>
        <translation>Writing the settings cancelled</translation>
    </message>
    <message>
        <source>Ошибка передачи настроек</source>
        <translation>Error writing the settings</translation>
    </message>
    <message>
        <source>Передача фрагмента </source>
        <translation>Sending piece </translation>
    </message>
    <message>
        <source> из </source>
        <translation> of </translation>
    </message>
    <message>
        <source>Файл не найден</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>Ошибка открытия файла</source>
        <translation>Cannot open the file</translation>
    </message>
    <message>
        <source>Прошивка успешно загружена - устройство отключено</source>
        <translation>Firmware uploaded, device disconnected</translation>
    </message>
    <message>
        <source>Передача прошивки отменена</source>
        <translation>Firmware upload cancelled</translation>
    </message>
    <message>
        <source>Загрузка LOG-файла</source>
        <translation>Reading the log</translation>
    </message>
    <message>
        <source>LOG файл успешно загружен</source>
        <translation>Log read</translation>
    </message>
    <message>
        <source>Ошибка загрузки LOG-файла</source>
        <translation>Error reading the log</translation>
    </message>
    <message>
        <source>Загрузка LOG-файла отменена</source>
        <translation>Reading the log cancelled</translation>
    </message>
    <message>
        <source>ПО CAN-процессора передано на устройство</source>
        <translation>CAN processor firmware sent to the device</translation>
    </message>
    <message>
        <source>Передача ПО отменена</source>
        <translation>Firmware transfer cancelled</translation>
    </message>
    <message>
        <source>Ошибка передачи ПО на устройство</source>
        <translation>Error sending the firmware to the device</translation>
    </message>
    <message>
        <source>Ошибка получения информации о CAN процессоре</source>
        <translation>Error reading the CAN processor information</translation>
    </message>
    <message>
        <source>Ошибка чтения типа устройства</source>
        <translation>Error reading the device type</translation>
    </message>
    <message>
        <source>Файл слишком велик для передачи</source>
        <translation>File is too large to upload</translation>
    </message>
    <message>
        <source>Отправлена команда на перезагрузку устройства - устройство отключено</source>
        <translation>Restart command sent, device disconnected</translation>
    </message>
    <message>
        <source>Отправлена команда на очистку черного ящика - устройство отключено</source>
        <translation>Black box clearing command sent, device disconnected</translation>
    </message>
    <message>
        <source>Отправлена команда на сброс к заводским настройкам - устройство отключено</source>
        <translation>Factory reset command sent, device disconnected</translation>
    </message>
    <message>
        <source>Отправлена команда "Сделать фото"</source>
        <translation>"Take photo" command sent</translation>
    </message>
    <message>
        <source>Ошибка выполнения команды "Сделать фото"</source>
        <translation>"Take photo" command failed</translation>
    </message>
    <message>
        <source>Отправлена команда "Моргнуть габаритами"</source>
        <translation>"Flash side lights" command sent</translation>
    </message>
    <message>
        <source>Ошибка выполнения команды "Моргнуть габаритами"</source>
        <translation>"Flash side lights" command failed</translation>
    </message>
    <message>
        <source>Отправлена команда "Открыть двери"</source>
        <translation>"Open doors" command sent</translation>
    </message>
    <message>
        <source>Ошибка выполнения команды "Открыть двери"</source>
        <translation>"Open doors" command failed</translation>
    </message>
    <message>
        <source>Отправлена команда "Закрыть двери"</source>
        <translation>"Close doors" command sent</translation>
    </message>
    <message>
        <source>Ошибка выполнения команды "Закрыть двери"</source>
        <translation>"Close doors" command failed</translation>
    </message>
    <message>
        <source>Отправлена команда "Открыть дверь водителя"</source>
        <translation>"Open driver's door" command sent</translation>
    </message>
    <message>
        <source>Ошибка выполнения команды "Открыть дверь водителя"</source>
        <translation>"Open driver's door" command failed</translation>
    </message>
    <message>
        <source>Трекер на USB не найден: проверьте кабель и драйвер порта, в Linux - что пользователь входит в группу dialout</source>
        <translation>No tracker found on USB: check the cable and the port driver, and on Linux that the user is in the dialout group</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Состояние</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Диагностика</source>
        <translation>Diagnostics</translation>
    </message>
    <message>
        <source>Обновление</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>Загрузить</source>
        <translation>Read settings</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Write settings</translation>
    </message>
    <message>
        <source>Соединиться</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Система</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Навигация</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <source>Входы/выходы</source>
        <translation>Inputs/outputs</translation>
    </message>
    <message>
        <source>Сеть</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>Соединение</source>
        <translation>Server connection</translation>
    </message>
    <message>
        <source>Передача</source>
        <translation>Data transmission</translation>
    </message>
    <message>
        <source>Трек</source>
        <translation>Track</translation>
    </message>
    <message>
        <source>Энергосбережение</source>
        <translation>Power saving</translation>
    </message>
    <message>
        <source>Безопасность</source>
        <translation>Security</translation>
    </message>
    <message>
        <source>Геозоны</source>
        <translation>Geofences</translation>
    </message>
    <message>
        <source>Сценарии</source>
        <translation>Scenarios</translation>
    </message>
    <message>
        <source>Загрузить настройки из файла</source>
        <translation>Load settings from file</translation>
    </message>
    <message>
        <source>Сохранить настройки в файл</source>
        <translation>Save settings to file</translation>
    </message>
    <message>
        <source>Считать LOG</source>
        <translation>Read log</translation>
    </message>
    <message>
        <source>Сохранить в файл</source>
        <translation>Save to file</translation>
    </message>
    <message>
        <source>Очистить окно</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Настройки принтера</source>
        <translation>Printer settings</translation>
    </message>
    <message>
        <source>Этикетка</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Соединение не установлено</source>
        <translation>Connection not established</translation>
    </message>
    <message>
        <source>Конфигуратор </source>
        <translation>Configurator </translation>
    </message>
    <message>
        <source>CAN числовые</source>
        <translation>CAN numeric</translation>
    </message>
    <message>
        <source>CAN приборы</source>
        <translation>CAN dashboard</translation>
    </message>
    <message>
        <source>CAN охрана</source>
        <translation>CAN security</translation>
    </message>
    <message>
        <source>CAN спецтехника</source>
        <translation>CAN machinery</translation>
    </message>
    <message>
        <source>Блок расширения</source>
        <translation>Extension unit</translation>
    </message>
    <message>
        <source>Радиометки</source>
        <translation>NRF beacons</translation>
    </message>
    <message>
        <source>:/icons/Pexo_logo.png</source>
        <translation>:/icons/Pexo_logo_en.png</translation>
    </message>
    <message>
        <source>Отключиться</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Потеряно соединение с устройством, проверьте подключение</source>
        <translation>Connection to the device lost, check the connection</translation>
    </message>
    <message>
        <source>Устройство отключено</source>
        <translation>Device disconnected</translation>
    </message>
    <message>
        <source>Устройства не найдены</source>
        <translation>No devices found</translation>
    </message>
    <message>
        <source>В данный момент к серверу не подключено ни одно устройство</source>
        <translation>No device is connected to the server at the moment</translation>
    </message>
    <message>
        <source>Введите pin-код</source>
        <translation>Enter the PIN</translation>
    </message>
    <message>
        <source>Загрузка невозможна</source>
        <translation>Cannot upload</translation>
    </message>
    <message>
        <source>Для загрузки ПО необходимо подключить устройство</source>
        <translation>Connect a device to upload firmware</translation>
    </message>
    <message>
        <source>Выберите файл прошивки</source>
        <translation>Choose a firmware file</translation>
    </message>
    <message>
        <source>Файлы прошивок Pexo (*.pbf)</source>
        <translation>Pexo firmware files (*.pbf)</translation>
    </message>
    <message>
        <source>Добавление невозможно</source>
        <translation>Cannot add</translation>
    </message>
    <message>
        <source>Для добавления датчиков необходимо подключить устройство</source>
        <translation>Connect a device to add sensors</translation>
    </message>
    <message>
        <source>Режим добавления датчиков</source>
        <translation>Adding sensors</translation>
    </message>
    <message>
        <source>Включен режим добавления. Подключите новые датчики к устройству, затем нажмите ок. Датчики будут добавлены автоматически.</source>
        <translation>Adding mode is on. Connect the new sensors to the device, then press OK. The sensors will be added automatically.</translation>
    </message>
    <message>
        <source>Для добавления ключей необходимо подключить устройство</source>
        <translation>Connect a device to add keys</translation>
    </message>
    <message>
        <source>Режим добавления ключей</source>
        <translation>Adding keys</translation>
    </message>
    <message>
        <source>Включен режим добавления. Подключите новые ключи к устройству по одному, затем нажмите ок. Ключи будут добавлены автоматически.</source>
        <translation>Adding mode is on. Connect the new keys to the device one at a time, then press OK. The keys will be added automatically.</translation>
    </message>
    <message>
        <source>Укажите место сохранения</source>
        <translation>Choose where to save</translation>
    </message>
    <message>
        <source>Файлы LOG (*.log)</source>
        <translation>Log files (*.log)</translation>
    </message>
    <message>
        <source>Не удается открыть файл, возможно он открыт в другом приложении</source>
        <translation>Cannot open the file, it may be open in another application</translation>
    </message>
    <message>
        <source>Версия процессора: X0%1-%2-%3
</source>
        <translation>Processor version: X0%1-%2-%3
</translation>
    </message>
    <message>
        <source>Дата прошивки: %1.%2.%3
</source>
        <translation>Firmware date: %1.%2.%3
</translation>
    </message>
    <message>
        <source>Текущий номер программы: %1
</source>
        <translation>Current program number: %1
</translation>
    </message>
    <message>
        <source>Текущий интервал между кадрами: %1
</source>
        <translation>Current interval between frames: %1
</translation>
    </message>
    <message>
        <source>Процент обновления ПО CAN процессора: %1
</source>
        <translation>CAN processor firmware update: %1 %
</translation>
    </message>
    <message>
        <source>Обновление ПО CAN-процессора загружено</source>
        <translation>CAN processor firmware update downloaded</translation>
    </message>
    <message>
        <source>Ошибка авторизации, неправильный логин или пароль</source>
        <translation>Authorization error, wrong login or password</translation>
    </message>
    <message>
        <source>Ошибка ID CAN-процессора</source>
        <translation>CAN processor ID error</translation>
    </message>
    <message>
        <source>Ошибка подключения к серверу CAN-LOG</source>
        <translation>Error connecting to the CAN-LOG server</translation>
    </message>
    <message>
        <source>Для данного процессора обновления отсутствуют</source>
        <translation>No updates for this processor</translation>
    </message>
    <message>
        <source>Ошибка памяти во время обновления</source>
        <translation>Memory error during the update</translation>
    </message>
    <message>
        <source>Обновление ПО CAN-процессора отменено</source>
        <translation>CAN processor firmware update cancelled</translation>
    </message>
    <message>
        <source>Передача ПО CAN-процессора</source>
        <translation>Sending the CAN processor firmware</translation>
    </message>
    <message>
        <source>подключенное устройство</source>
        <translation>the connected device</translation>
    </message>
    <message>
        <source>Подтверждение</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Устройство подключено</source>
        <translation>Device connected</translation>
    </message>
    <message>
        <source>Передача прошивки</source>
        <translation>Sending the firmware</translation>
    </message>
    <message>
        <source>Передача настроек</source>
        <translation>Sending the settings</translation>
    </message>
    <message>
        <source>Загрузка настроек</source>
        <translation>Reading the settings</translation>
    </message>
    <message>
        <source>Загрузка LOG-файла</source>
        <translation>Reading the log</translation>
    </message>
    <message>
        <source>Устройство «%1» запрашивает пин-код:</source>
        <translation>Device "%1" asks for its PIN:</translation>
    </message>
    <message>
        <source>Неверный пин-код для устройства «%1». Введите пин-код ещё раз:</source>
        <translation>Wrong PIN for device "%1". Enter the PIN again:</translation>
    </message>
    <message>
        <source>Введите пин-код устройства</source>
        <translation>Enter the device's PIN</translation>
    </message>
    <message>
        <source>Журнал сохранён в файл %1</source>
        <translation>Log saved to %1</translation>
    </message>
    <message>
        <source>Резервная копия настроек</source>
        <translation>Settings backup</translation>
    </message>
    <message>
        <source>Проверка настроек</source>
        <translation>Verifying settings</translation>
    </message>
    <message>
        <source>Передать прошивку «%1» (%2 байт) в устройство %3?
На время обновления связь с устройством прервётся.</source>
        <translation>Upload the firmware “%1” (%2 bytes) to the device %3?
The connection to the device is interrupted during the update.</translation>
    </message>
    <message>
        <source>Обновление прошивки</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>Передача прошивки прервана: устройство продолжит работу с прежней прошивкой или будет ждать новую; подключите его и передайте прошивку снова.</source>
        <translation>The firmware upload was interrupted: the device goes on with its previous firmware or waits for a new one; connect it and upload the firmware again.</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Конфигуратор трекеров Pexo, версия %1
Qt %2

Настройки, состояние, прошивка и журнал трекеров Pexo по USB и через сервер-ретранслятор.</source>
        <translation>Pexo tracker configurator, version %1
Qt %2

Settings, state, firmware and log of Pexo trackers over USB and through a relay server.</translation>
    </message>
</context>
<context>
    <name>connection_window</name>
    <message>
        <source>Выбор соединения</source>
        <translation>Connection type</translation>
    </message>
    <message>
        <source>Соединиться через USB</source>
        <translation>Connect via USB</translation>
    </message>
    <message>
        <source>Соединиться по TCP</source>
        <translation>Connect via TCP</translation>
    </message>
    <message>
        <source>Адрес:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>Порт:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Соединиться</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>login_password_dialog</name>
    <message>
        <source>Логин</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Запомнить пароль</source>
        <translation>Remember the password</translation>
    </message>
</context>
<context>
    <name>select_device_dialog</name>
    <message>
        <source>Выберите устройство</source>
        <translation>Choose a device</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Поиск по IMEI или описанию</source>
        <translation>Search by IMEI or description</translation>
    </message>
</context>
<context>
    <name>choose_canupd_dialog</name>
    <message>
        <source>Поднять версию ПО CAN-процессора</source>
        <translation>Raise the CAN processor firmware version</translation>
    </message>
    <message>
        <source>Обновить ПО CAN-процессора</source>
        <translation>Update the CAN processor firmware</translation>
    </message>
    <message>
        <source>Выбрать версию из списка, который предлагает сервер CAN-LOG</source>
        <translation>Choose a version from the list the CAN-LOG server offers</translation>
    </message>
    <message>
        <source>Загрузить обновление, которое сервер CAN-LOG предлагает для установленной версии</source>
        <translation>Download the update the CAN-LOG server offers for the installed version</translation>
    </message>
</context>
<context>
    <name>CanUpdateController</name>
    <message>
        <source>Вход в учётную запись CAN-LOG…</source>
        <translation>Signing in to the CAN-LOG account…</translation>
    </message>
    <message>
        <source>Выберите прошивку:</source>
        <translation>Choose the firmware:</translation>
    </message>
    <message>
        <source>Выбор прошивки</source>
        <translation>Choose the firmware</translation>
    </message>
    <message>
        <source>Загрузка ПО CAN-процессора: %1 КБ</source>
        <translation>Downloading the CAN processor firmware: %1 KB</translation>
    </message>
    <message>
        <source>Настройки загружены</source>
        <translation>Settings read</translation>
    </message>
    <message>
        <source>Обновление ПО CAN-процессора не продвигается: проверьте устройство</source>
        <translation>The CAN processor firmware update makes no progress: check the device</translation>
    </message>
    <message>
        <source>Ошибка получения информации о CAN процессоре</source>
        <translation>Error reading the CAN processor information</translation>
    </message>
    <message>
        <source>Подключение к серверу CAN-LOG…</source>
        <translation>Connecting to the CAN-LOG server…</translation>
    </message>
    <message>
        <source>Поиск обновлений для CAN-процессора…</source>
        <translation>Looking for CAN processor firmware updates…</translation>
    </message>
    <message>
        <source>Устройство отключено, ПО CAN-процессора не передано</source>
        <translation>Device disconnected, the CAN processor firmware was not sent</translation>
    </message>
</context>
<context>
    <name>LabelController</name>
    <message>
        <source>Для печати этикеток выберите принтер: печать в файл не подходит. Принтер этикеток не изменён.</source>
        <translation>Choose a printer for the labels: printing to a file will not do. The label printer is unchanged.</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>OfflineController</name>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>SettingsFileTexts</name>
    <message>
        <source>В файле «%1» нет %2 настроек этого устройства (ID/подномер: %3). Они сохранили прежние значения; остальные настройки загружены из файла.</source>
        <translation>“%1” lacks %2 of this device&apos;s settings (ID/sub-ID: %3). They keep their previous values; the other settings were loaded from the file.</translation>
    </message>
    <message>
        <source>В файле «%1» нет ни одной настройки этого устройства. Настройки не загружены.</source>
        <translation>“%1” holds none of this device&apos;s settings. No settings were loaded.</translation>
    </message>
    <message>
        <source>Не удается открыть файл</source>
        <translation>Cannot open the file</translation>
    </message>
    <message>
        <source>Подпись файла «%1» не совпадает с его содержимым: файл повреждён, обрезан или подписан другим ключом. Настройки не загружены.</source>
        <translation>The signature of “%1” does not match its content: the file is damaged, cut short or signed with another key. No settings were loaded.</translation>
    </message>
    <message>
        <source>Файл «%1» не является файлом настроек. Настройки не загружены.</source>
        <translation>“%1” is not a settings file. No settings were loaded.</translation>
    </message>
    <message>
        <source>Файл «%1» обрезан: его последняя запись неполная. Настройки не загружены.</source>
        <translation>“%1” is cut short: its last record is incomplete. No settings were loaded.</translation>
    </message>
</context>
<context>
    <name>UploadController</name>
    <message>
        <source>Восстановить из резервной копии</source>
        <translation>Restore from the backup</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Настройка</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>Настройки не переданы</source>
        <translation>Settings not uploaded</translation>
    </message>
    <message>
        <source>Настройки не переданы: настройки устройства не изменены.</source>
        <translation>The settings were not uploaded: the device&apos;s settings are unchanged.</translation>
    </message>
    <message>
        <source>Настройки отличаются</source>
        <translation>Settings differ</translation>
    </message>
    <message>
        <source>Настройки переданы</source>
        <translation>Settings uploaded</translation>
    </message>
    <message>
        <source>Настройки переданы и проверены</source>
        <translation>Settings uploaded and verified</translation>
    </message>
    <message>
        <source>Настройки переданы, но не проверены</source>
        <translation>Settings uploaded but not verified</translation>
    </message>
    <message>
        <source>Настройки переданы, но прочитать их обратно не удалось: устройство не ответило</source>
        <translation>Settings uploaded, but they could not be read back: the device did not answer</translation>
    </message>
    <message>
        <source>Настройки переданы, но устройство хранит их иначе</source>
        <translation>Settings uploaded, but the device holds them differently</translation>
    </message>
    <message>
        <source>Настройки переданы, проверка отменена</source>
        <translation>Settings uploaded, verification cancelled</translation>
    </message>
    <message>
        <source>Настройки устройства до передачи сохранены в резервной копии:
%1</source>
        <translation>The device&apos;s settings before the upload were kept in a backup:
%1</translation>
    </message>
    <message>
        <source>Настройки устройства перед передачей сохранены в резервной копии:
%1
Её можно открыть как любой файл настроек.</source>
        <translation>The device's settings before the upload were saved in a backup:
%1
It can be opened like any settings file.</translation>
    </message>
    <message>
        <source>Настройки, прочитанные из устройства после передачи, отличаются от переданных:</source>
        <translation>The settings read back from the device after the upload differ from those sent:</translation>
    </message>
    <message>
        <source>Не удалось сохранить резервную копию настроек устройства. Передать настройки без резервной копии?</source>
        <translation>The device's settings could not be backed up. Upload the settings without a backup?</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Передано</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>Передать снова</source>
        <translation>Send again</translation>
    </message>
    <message>
        <source>Передать устройству настройки, которые оно хранило до передачи</source>
        <translation>Send the device the settings it held before the upload</translation>
    </message>
    <message>
        <source>Передать устройству переданные настройки ещё раз</source>
        <translation>Send the settings that were sent to the device once more</translation>
    </message>
    <message>
        <source>Передача настроек прервана: устройство могло принять их частично. Подключите устройство снова и проверьте или передайте настройки ещё раз.</source>
        <translation>The settings upload was interrupted: the device may have taken part of them. Connect the device again, then check the settings or upload them once more.</translation>
    </message>
    <message>
        <source>Подзапись</source>
        <translation>Sub-record</translation>
    </message>
    <message>
        <source>Подтверждение</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Поле</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>Поле, которого нет на страницах</source>
        <translation>A field no page shows</translation>
    </message>
    <message>
        <source>Попытка передачи пустых настроек</source>
        <translation>No settings to write: read them from the device or load a file first</translation>
    </message>
    <message>
        <source>Прочитано</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Резервная копия настроек устройства перед передачей не сохранена.</source>
        <translation>No backup of the device's settings was saved before the upload.</translation>
    </message>
    <message>
        <source>Сохранение резервной копии настроек устройства</source>
        <translation>Saving a backup of the device's settings</translation>
    </message>
    <message>
        <source>исправленных при загрузке значений: %1</source>
        <translation>values adjusted on loading: %1</translation>
    </message>
    <message>
        <source>прежние настройки устройства в резервной копии %1</source>
        <translation>the device&apos;s previous settings are in the backup %1</translation>
    </message>
</context>
<context>
    <name>WorkCare</name>
    <message>
        <source>Выберите файл настроек</source>
        <translation>Choose a settings file</translation>
    </message>
    <message>
        <source>Загрузить настройки из файла</source>
        <translation>Load settings from file</translation>
    </message>
    <message>
        <source>Настройки загружены не полностью</source>
        <translation>Settings loaded in part</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Сохранить настройки в файл</source>
        <translation>Save settings to file</translation>
    </message>
    <message>
        <source>Файлы настроек (*.psf)</source>
        <translation>Settings files (*.psf)</translation>
    </message>
</context>
</TS>
