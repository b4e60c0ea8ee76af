<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>PexoTool</name>
    <message>
        <source>--%1 is for can-update</source>
        <translation>--%1 — параметр для can-update</translation>
    </message>
    <message>
        <source>can-update needs --login LOGIN</source>
        <translation>can-update нужен --login ЛОГИН</translation>
    </message>
    <message>
        <source>--service takes ADDRESS:PORT, not '%1'</source>
        <translation>--service принимает АДРЕС:ПОРТ, а не «%1»</translation>
    </message>
    <message>
        <source>--host takes a host name, not '%1'</source>
        <translation>--host принимает имя узла, а не «%1»</translation>
    </message>
    <message>
        <source>--timeout takes seconds, 1..3600</source>
        <translation>--timeout принимает секунды, 1..3600</translation>
    </message>
    <message>
        <source>cannot read standard input</source>
        <translation>не удаётся прочитать стандартный ввод</translation>
    </message>
    <message>
        <source>--password-stdin: no password on standard input</source>
        <translation>--password-stdin: на стандартном вводе нет пароля</translation>
    </message>
    <message>
        <source>no password remembered for '%1': give it with --password-stdin</source>
        <translation>для «%1» пароль не сохранён: передайте его через --password-stdin</translation>
    </message>
    <message>
        <source>the CAN co-processor information is invalid</source>
        <translation>информация о CAN-процессоре недействительна</translation>
    </message>
    <message>
        <source>CAN co-processor information read</source>
        <translation>чтение информации о CAN-процессоре</translation>
    </message>
    <message>
        <source>the device was lost during the CAN co-processor update</source>
        <translation>связь с устройством потеряна во время обновления CAN-процессора</translation>
    </message>
    <message>
        <source>the update service gave result %1</source>
        <translation>сервис обновлений вернул результат %1</translation>
    </message>
    <message>
        <source>CAN co-processor firmware upload</source>
        <translation>передача ПО CAN-процессора</translation>
    </message>
    <message>
        <source>the CAN co-processor update made no progress for %1 s</source>
        <translation>обновление CAN-процессора не продвигалось %1 с</translation>
    </message>
    <message>
        <source>device type %1 has no CAN co-processor</source>
        <translation>у типа устройства %1 нет CAN-процессора</translation>
    </message>
    <message>
        <source>--relay takes HOST:PORT, not '%1'</source>
        <translation>--relay принимает УЗЕЛ:ПОРТ, а не «%1»</translation>
    </message>
    <message>
        <source>--usb and --relay: one or the other</source>
        <translation>--usb и --relay: что-то одно</translation>
    </message>
    <message>
        <source>--port is for --usb</source>
        <translation>--port — параметр для --usb</translation>
    </message>
    <message>
        <source>--pin takes four characters</source>
        <translation>--pin принимает четыре символа</translation>
    </message>
    <message>
        <source>--no-backup and --no-verify are for settings-upload and set</source>
        <translation>--no-backup и --no-verify — параметры для settings-upload и set</translation>
    </message>
    <message>
        <source>%1 of %2 values did not arrive: %3</source>
        <translation>не получено значений: %1 из %2: %3</translation>
    </message>
    <message>
        <source>no action given</source>
        <translation>действие не указано</translation>
    </message>
    <message>
        <source>can-update: unknown argument '%1'</source>
        <translation>can-update: неизвестный аргумент «%1»</translation>
    </message>
    <message>
        <source>info takes no argument</source>
        <translation>info не принимает аргументов</translation>
    </message>
    <message>
        <source>%1 takes one argument</source>
        <translation>%1 принимает один аргумент</translation>
    </message>
    <message>
        <source>%1 takes one or more %2</source>
        <translation>%1 принимает один или несколько %2</translation>
    </message>
    <message>
        <source>no setting is named '%1' ('pexo-tool schema' lists them)</source>
        <translation>нет настройки с именем «%1» (список: pexo-tool schema)</translation>
    </message>
    <message>
        <source>state takes a group number 0..12</source>
        <translation>state принимает номер группы 0..12</translation>
    </message>
    <message>
        <source>unknown command '%1'</source>
        <translation>неизвестная команда «%1»</translation>
    </message>
    <message>
        <source>unknown counter '%1'</source>
        <translation>неизвестный счётчик «%1»</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>не удаётся открыть %1</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>не удаётся открыть %1: %2</translation>
    </message>
    <message>
        <source>%1 is not a whole settings file: %2; nothing was sent</source>
        <translation>%1 — не целый файл настроек: %2; ничего не передано</translation>
    </message>
    <message>
        <source>%1 takes N (1..%2) and on|off</source>
        <translation>%1 принимает N (1..%2) и on|off</translation>
    </message>
    <message>
        <source>unknown action '%1'</source>
        <translation>неизвестное действие «%1»</translation>
    </message>
    <message>
        <source>the device was lost (no answer, or the line went away)</source>
        <translation>связь с устройством потеряна (нет ответа или линия пропала)</translation>
    </message>
    <message>
        <source>backup: %1</source>
        <translation>резервная копия: %1</translation>
    </message>
    <message>
        <source>; nothing was uploaded</source>
        <translation>; ничего не передано</translation>
    </message>
    <message>
        <source>backup failed: the device's IMEI could not be read</source>
        <translation>резервная копия не сохранена: не удалось прочитать IMEI устройства</translation>
    </message>
    <message>
        <source>identity read</source>
        <translation>чтение идентификатора</translation>
    </message>
    <message>
        <source>backup failed: the device's IMEI did not arrive or is unusable as a folder name</source>
        <translation>резервная копия не сохранена: IMEI устройства не получен или не годится для имени папки</translation>
    </message>
    <message>
        <source>backup failed: the device's settings could not be read</source>
        <translation>резервная копия не сохранена: не удалось прочитать настройки устройства</translation>
    </message>
    <message>
        <source>settings read</source>
        <translation>чтение настроек</translation>
    </message>
    <message>
        <source>backup failed: cannot create %1</source>
        <translation>резервная копия не сохранена: не удаётся создать %1</translation>
    </message>
    <message>
        <source>backup failed: cannot write %1: %2</source>
        <translation>резервная копия не сохранена: не удаётся записать %1: %2</translation>
    </message>
    <message>
        <source>not read back as written</source>
        <translation>прочитан не таким, каким записан</translation>
    </message>
    <message>
        <source>upload</source>
        <translation>передача</translation>
    </message>
    <message>
        <source>upload verify failed: the settings could not be read back</source>
        <translation>проверка передачи не удалась: настройки не удалось прочитать обратно</translation>
    </message>
    <message>
        <source>read-back</source>
        <translation>обратное чтение</translation>
    </message>
    <message>
        <source>upload verify failed: 1 field differs</source>
        <translation>проверка передачи не удалась: отличается 1 поле</translation>
    </message>
    <message>
        <source>upload verify failed: %1 fields differ</source>
        <translation>проверка передачи не удалась: отличаются поля: %1</translation>
    </message>
    <message>
        <source>upload verified: the device holds the settings sent</source>
        <translation>передача проверена: устройство хранит переданные настройки</translation>
    </message>
    <message>
        <source>download</source>
        <translation>загрузка</translation>
    </message>
    <message>
        <source>nothing was sent</source>
        <translation>ничего не передано</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>не удаётся записать %1: %2</translation>
    </message>
    <message>
        <source>%1 is not a whole settings file of device type %2: %3; nothing was sent</source>
        <translation>%1 — не целый файл настроек типа устройства %2: %3; ничего не передано</translation>
    </message>
    <message>
        <source>%1 holds empty settings (no device PIN); nothing was sent</source>
        <translation>в %1 пустые настройки (нет PIN устройства); ничего не передано</translation>
    </message>
    <message>
        <source>%1 is too large to upload: %2 bytes, at most %3</source>
        <translation>%1 слишком велик для передачи: %2 байт, не больше %3</translation>
    </message>
    <message>
        <source>device type %1 has no %2 %3</source>
        <translation>у типа устройства %1 нет %2 %3</translation>
    </message>
    <message>
        <source>devices takes --relay HOST:PORT and nothing else</source>
        <translation>devices принимает --relay УЗЕЛ:ПОРТ и ничего больше</translation>
    </message>
    <message>
        <source>cannot reach the relay server %1</source>
        <translation>нет связи с сервером-ретранслятором %1</translation>
    </message>
    <message>
        <source>the relay server %1 did not send its device list</source>
        <translation>сервер-ретранслятор %1 не прислал список устройств</translation>
    </message>
    <message>
        <source>no devices connected to the relay server %1</source>
        <translation>к серверу-ретранслятору %1 не подключено ни одного устройства</translation>
    </message>
    <message>
        <source>--relay needs --device ID (see 'pexo-tool devices')</source>
        <translation>--relay нужен --device ID (см. pexo-tool devices)</translation>
    </message>
    <message>
        <source>the relay server lists no device '%1'</source>
        <translation>в списке сервера-ретранслятора нет устройства «%1»</translation>
    </message>
    <message>
        <source>the device rejected the PIN</source>
        <translation>устройство отклонило PIN</translation>
    </message>
    <message>
        <source>the device does not answer</source>
        <translation>устройство не отвечает</translation>
    </message>
    <message>
        <source>could not read the device type: no usable connection</source>
        <translation>не удалось прочитать тип устройства: связь непригодна</translation>
    </message>
    <message>
        <source>cannot connect to the device</source>
        <translation>не удаётся подключиться к устройству</translation>
    </message>
    <message>
        <source>command</source>
        <translation>команда</translation>
    </message>
    <message>
        <source>reset</source>
        <translation>сброс</translation>
    </message>
    <message>
        <source>operation</source>
        <translation>операция</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>отменено</translation>
    </message>
    <message>
        <source>the device refused the %1</source>
        <translation>устройство отказало: %1</translation>
    </message>
    <message>
        <source>the %1 failed: the device's answer failed a check</source>
        <translation>не удалось: %1 — ответ устройства не прошёл проверку</translation>
    </message>
    <message>
        <source>: its signature does not fit (damaged, or for another device)</source>
        <translation>: подпись не подходит (файл повреждён или для другого устройства)</translation>
    </message>
    <message>
        <source>: it takes no file of this kind</source>
        <translation>: такой файл оно не принимает</translation>
    </message>
    <message>
        <source>: the pieces arrived out of order</source>
        <translation>: фрагменты пришли не по порядку</translation>
    </message>
    <message>
        <source>: it reported an error</source>
        <translation>: оно сообщило об ошибке</translation>
    </message>
    <message>
        <source>the device refused the %1%2</source>
        <translation>устройство отказало: %1%2</translation>
    </message>
    <message>
        <source>'%1' is no NAME=VALUE</source>
        <translation>«%1» — не ИМЯ=ЗНАЧЕНИЕ</translation>
    </message>
    <message>
        <source>not JSON: %1 at offset %2</source>
        <translation>не JSON: %1 в позиции %2</translation>
    </message>
    <message>
        <source>the JSON has no "settings" object</source>
        <translation>в JSON нет объекта "settings"</translation>
    </message>
    <message>
        <source>%1: a value is a string, a number or true/false</source>
        <translation>%1: значение — строка, число или true/false</translation>
    </message>
    <message>
        <source>line %1: no NAME = VALUE</source>
        <translation>строка %1: нет ИМЯ = ЗНАЧЕНИЕ</translation>
    </message>
    <message>
        <source>line %1: type takes a device type code</source>
        <translation>строка %1: type принимает код типа устройства</translation>
    </message>
</context>
<context>
    <name>SettingValues</name>
    <message>
        <source>no setting is named '%1' ('pexo-tool schema' lists them)</source>
        <translation>нет настройки с именем «%1» (список: pexo-tool schema)</translation>
    </message>
    <message>
        <source>device type %1 has no setting '%2'</source>
        <translation>у типа устройства %1 нет настройки «%2»</translation>
    </message>
    <message>
        <source>this device type has no setting '%1'</source>
        <translation>у этого типа устройства нет настройки «%1»</translation>
    </message>
    <message>
        <source>, or %1..%2</source>
        <translation>, или %1..%2</translation>
    </message>
    <message>
        <source>, or 0..255</source>
        <translation>, или 0..255</translation>
    </message>
    <message>
        <source>off or on</source>
        <translation>off или on</translation>
    </message>
    <message>
        <source>0 (off) or %1</source>
        <translation>0 (выключено) или %1</translation>
    </message>
    <message>
        <source>the id of a parameter the device type offers as a scenario's sensor, 0 for none</source>
        <translation>номер параметра, который тип устройства предлагает датчиком сценария, 0 — нет датчика</translation>
    </message>
    <message>
        <source>yes or no</source>
        <translation>yes или no</translation>
    </message>
    <message>
        <source>a number the scenario's sensor admits, at most two decimals</source>
        <translation>число, допустимое для датчика сценария, не более двух знаков после запятой</translation>
    </message>
    <message>
        <source>a number with at most %1 decimals</source>
        <translation>число, не более %1 знаков после запятой</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>число</translation>
    </message>
    <message>
        <source>a text of up to %1 characters of code page 1251</source>
        <translation>текст до %1 символов кодировки 1251</translation>
    </message>
    <message>
        <source> matching %1</source>
        <translation> по образцу %1</translation>
    </message>
    <message>
        <source>up to %1 hexadecimal digits, most significant first</source>
        <translation>до %1 шестнадцатеричных цифр, старшие первыми</translation>
    </message>
    <message>
        <source>hex: and %1 hexadecimal digits, the bytes as stored</source>
        <translation>hex: и %1 шестнадцатеричных цифр — байты как хранятся</translation>
    </message>
    <message>
        <source>%1: the record is too short for the field</source>
        <translation>%1: запись короче поля</translation>
    </message>
    <message>
        <source>%1: '%2' is not allowed; allowed: %3</source>
        <translation>%1: «%2» недопустимо; допустимо: %3</translation>
    </message>
</context>
</TS>