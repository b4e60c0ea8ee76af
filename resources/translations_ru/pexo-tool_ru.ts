<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>MainWindow</name>
    <message>
        <source>Версия процессора: X0%1-%2-%3
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Процент обновления ПО CAN процессора: %1
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PexoTool</name>
    <message>
        <source>stopping: the step under way ends first, and no other begins (interrupt again to stop at once)</source>
        <translation>остановка: начатый шаг сначала закончится, новый не начнётся (прервите ещё раз, чтобы остановить сразу)</translation>
    </message>
    <message>
        <source>stopped at once: what the tracker holds of the step under way is not known</source>
        <translation>остановлено сразу: что трекер сохранил из начатого шага, неизвестно</translation>
    </message>
    <message>
        <source>interrupted: the %1 was not begun, nor anything after it</source>
        <translation>прервано до шага «%1»: ни он, ни следующие не начаты</translation>
    </message>
    <message>
        <source>interrupted before the upload: nothing was sent; the tracker holds its settings as they were</source>
        <translation>прервано перед записью: ничего не отправлено; настройки трекера остались прежними</translation>
    </message>
    <message>
        <source>interrupted after the upload: the tracker holds the new settings, not read back to be checked</source>
        <translation>прервано после записи: трекер хранит новые настройки, они не прочитаны обратно для проверки</translation>
    </message>
    <message>
        <source>'%1' is given twice</source>
        <translation>«%1» указан дважды</translation>
    </message>
    <message>
        <source>'%1' and '%2' name one setting</source>
        <translation>«%1» и «%2» называют одну настройку</translation>
    </message>
    <message>
        <source>a NUL byte at offset %1: it is no settings text</source>
        <translation>нулевой байт по смещению %1: это не текст настроек</translation>
    </message>
    <message>
        <source>it is not UTF-8 text</source>
        <translation>это не текст в UTF-8</translation>
    </message>
    <message>
        <source>binary data (byte 0x%1 at offset %2): it is no settings text</source>
        <translation>двоичные данные (байт 0x%1 по смещению %2): это не текст настроек</translation>
    </message>
    <message>
        <source>it names no setting</source>
        <translation>в нём не названо ни одной настройки</translation>
    </message>
    <message>
        <source>the JSON names %1 more than once</source>
        <translation>в JSON %1 названо больше одного раза</translation>
    </message>
    <message>
        <source>the relay server cannot be reached: waiting for it</source>
        <translation>сервер-ретранслятор недоступен: ожидание</translation>
    </message>
    <message>
        <source>%1 (for %2 minutes)</source>
        <translation>%1 (в течение %2 мин)</translation>
    </message>
    <message>
        <source>the relay server answers again</source>
        <translation>сервер-ретранслятор снова отвечает</translation>
    </message>
    <message>
        <source>the device holds these settings already: nothing was sent</source>
        <translation>устройство уже хранит эти настройки: ничего не передано</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>the tracker behind %1 now answers with IMEI %2, not %3 as before: left alone</source>
        <translation>трекер за %1 теперь отвечает с IMEI %2, а не %3, как прежде: не тронут</translation>
    </message>
    <message>
        <source>the relay connected IMEI %1 for %2: left alone</source>
        <translation>сервер-ретранслятор подключил IMEI %1 вместо %2: не тронут</translation>
    </message>
    <message>
        <source>uncertain</source>
        <translation>под вопросом</translation>
    </message>
    <message>
        <source>taken by the tracker in an earlier attempt, whose run ended before its row</source>
        <translation>принято трекером в прежней попытке, запуск которой прервался до записи строки</translation>
    </message>
    <message>
        <source>an earlier attempt began the %1 and did not see its end; the tracker cannot tell whether it took it: 'pexo-tool fleet --resume --job %2 --again' sends it again</source>
        <translation>прежняя попытка начала %1 и не дождалась конца; по трекеру не понять, принял ли он: 'pexo-tool fleet --resume --job %2 --again' отправит снова</translation>
    </message>
    <message>
        <source>IMEI %1 answered for %2 already in this job: left alone</source>
        <translation>IMEI %1 уже ответил за %2 в этом задании: не тронут</translation>
    </message>
    <message>
        <source>stopped: %1</source>
        <translation>остановлено: %1</translation>
    </message>
    <message>
        <source>the firmware was taken in an earlier attempt: the versions were %1, are %2</source>
        <translation>прошивка принята в прежней попытке: версии были %1, стали %2</translation>
    </message>
    <message>
        <source>the tracker held these settings already: nothing was sent</source>
        <translation>трекер уже хранил эти настройки: ничего не передано</translation>
    </message>
    <message>
        <source>not recorded: the journal cannot be written</source>
        <translation>не записано: журнал не удаётся записать</translation>
    </message>
    <message>
        <source>no transfer begins from now on; those under way end, and the job is resumed with --resume once the journal can be written</source>
        <translation>новые передачи не начинаются; начатые завершаются, а задание продолжается с --resume, когда журнал снова можно записать</translation>
    </message>
    <message>
        <source>job %1: %2 done, %3 failed, %4 skipped, %5 uncertain, %6 not done of %7 in %8 s</source>
        <translation>задание %1: готово %2, с ошибкой %3, пропущено %4, под вопросом %5, не сделано %6 из %7 за %8 с</translation>
    </message>
    <message>
        <source>device type %1 is not known</source>
        <translation>тип устройства %1 неизвестен</translation>
    </message>
    <message>
        <source>--again is for --resume</source>
        <translation>--again — параметр для --resume</translation>
    </message>
    <message>
        <source>--type takes a known device type: 36..42 or 45</source>
        <translation>--type принимает известный тип устройства: 36..42 или 45</translation>
    </message>
    <message>
        <source>cannot open the journal: %1</source>
        <translation>не удаётся открыть журнал: %1</translation>
    </message>
    <message>
        <source>the newest fleet job, %1, has ended; 'pexo-tool fleet --resume --job %1' tries its failed trackers again</source>
        <translation>последнее задание, %1, завершено; 'pexo-tool fleet --resume --job %1' повторит его неудавшиеся трекеры</translation>
    </message>
    <message>
        <source>the journal has no fleet job</source>
        <translation>в журнале нет заданий fleet</translation>
    </message>
    <message>
        <source>job %1 is being run by process %2 on %3 (heard of at %4): it is resumed once that run has ended</source>
        <translation>задание %1 выполняет процесс %2 на %3 (последний отклик в %4): его можно продолжить, когда тот запуск завершится</translation>
    </message>
    <message>
        <source>the relay server lists '%1' %2 times: it is left alone</source>
        <translation>сервер-ретранслятор перечисляет '%1' %2 раз(а): не тронут</translation>
    </message>
    <message>
        <source>--%1 is for can-update</source>
        <translation>--%1 — параметр для can-update</translation>
    </message>
    <message>
        <source>can-update needs --login LOGIN</source>
        <translation>can-update нужен --login ЛОГИН</translation>
    </message>
    <message>
        <source>--service takes ADDRESS:PORT, not &apos;%1&apos;</source>
        <translation>--service принимает АДРЕС:ПОРТ, а не «%1»</translation>
    </message>
    <message>
        <source>--host takes a host name, not &apos;%1&apos;</source>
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
        <source>no password remembered for &apos;%1&apos;: give it with --password-stdin</source>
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
        <source>--relay takes HOST:PORT, not &apos;%1&apos;</source>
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
        <source>can-update: unknown argument &apos;%1&apos;</source>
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
        <source>no setting is named &apos;%1&apos; (&apos;pexo-tool schema&apos; lists them)</source>
        <translation>нет настройки с именем «%1» (список: pexo-tool schema)</translation>
    </message>
    <message>
        <source>state takes a group number 0..12</source>
        <translation>state принимает номер группы 0..12</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>неизвестная команда «%1»</translation>
    </message>
    <message>
        <source>unknown counter &apos;%1&apos;</source>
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
        <source>unknown action &apos;%1&apos;</source>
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
        <source>backup failed: the device&apos;s IMEI could not be read</source>
        <translation>резервная копия не сохранена: не удалось прочитать IMEI устройства</translation>
    </message>
    <message>
        <source>identity read</source>
        <translation>чтение идентификатора</translation>
    </message>
    <message>
        <source>backup failed: the device&apos;s IMEI did not arrive or is unusable as a folder name</source>
        <translation>резервная копия не сохранена: IMEI устройства не получен или не годится для имени папки</translation>
    </message>
    <message>
        <source>backup failed: the device&apos;s settings could not be read</source>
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
        <source>--relay needs --device ID (see &apos;pexo-tool devices&apos;)</source>
        <translation>--relay нужен --device ID (см. pexo-tool devices)</translation>
    </message>
    <message>
        <source>the relay server lists no device &apos;%1&apos;</source>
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
        <source>the %1 failed: the device&apos;s answer failed a check</source>
        <translation>не удалось: %1 — ответ устройства не прошёл проверку</translation>
    </message>
    <message>
        <source>the device refused the %1%2</source>
        <translation>устройство отказало: %1%2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no NAME=VALUE</source>
        <translation>«%1» — не ИМЯ=ЗНАЧЕНИЕ</translation>
    </message>
    <message>
        <source>not JSON: %1 at offset %2</source>
        <translation>не JSON: %1 в позиции %2</translation>
    </message>
    <message>
        <source>the JSON has no &quot;settings&quot; object</source>
        <translation>в JSON нет объекта &quot;settings&quot;</translation>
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
    <message>
        <source>the device is busy with another configurator</source>
        <translation>устройство занято другим конфигуратором</translation>
    </message>
    <message>
        <source>device type %1, not %2: left alone</source>
        <translation>тип устройства %1, а не %2: не тронуто</translation>
    </message>
    <message>
        <source>%1 is too large for a list of trackers</source>
        <translation>%1 слишком велик для списка трекеров</translation>
    </message>
    <message>
        <source>%1 names no tracker</source>
        <translation>в %1 не названо ни одного трекера</translation>
    </message>
    <message>
        <source>stopped at once; the trackers under way are resumed with --resume</source>
        <translation>остановлено сразу; начатые трекеры продолжит --resume</translation>
    </message>
    <message>
        <source>stopping: the trackers under way end first (interrupt again to stop at once)</source>
        <translation>остановка: начатые трекеры сначала завершатся (прервите ещё раз, чтобы остановить сразу)</translation>
    </message>
    <message>
        <source>%1; tried again later</source>
        <translation>%1; будет повторено позже</translation>
    </message>
    <message>
        <source>settings kept</source>
        <translation>настройки сохранены</translation>
    </message>
    <message>
        <source>uploaded and verified</source>
        <translation>записано и проверено</translation>
    </message>
    <message>
        <source>firmware sent</source>
        <translation>прошивка отправлена</translation>
    </message>
    <message>
        <source>command sent</source>
        <translation>команда отправлена</translation>
    </message>
    <message>
        <source>device type %1; %2</source>
        <translation>тип устройства %1; %2</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>ожидает</translation>
    </message>
    <message>
        <source>backup %1</source>
        <translation>резервная копия %1</translation>
    </message>
    <message>
        <source>running</source>
        <translation>выполняется</translation>
    </message>
    <message>
        <source>done</source>
        <translation>готово</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>ошибка</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>пропущено</translation>
    </message>
    <message>
        <source>the journal cannot be written: %1</source>
        <translation>журнал не записывается: %1</translation>
    </message>
    <message>
        <source>done %1, failed %2, skipped %3, running %4, left %5, %6 a minute</source>
        <translation>готово %1, ошибок %2, пропущено %3, выполняется %4, осталось %5, %6 в минуту</translation>
    </message>
    <message>
        <source>job %1: %2 done, %3 failed, %4 skipped, %5 not done of %6 in %7 s</source>
        <translation>задание %1: готово %2, ошибок %3, пропущено %4, не сделано %5 из %6 за %7 с</translation>
    </message>
    <message>
        <source>--resume goes on with the job&apos;s own trackers: no --all, --match, --type or --devices</source>
        <translation>--resume продолжает задание с его трекерами: без --all, --match, --type и --devices</translation>
    </message>
    <message>
        <source>choose the trackers: --all, --match TEXT and/or --type N, or --devices FILE</source>
        <translation>выберите трекеры: --all, --match ТЕКСТ и/или --type N, или --devices ФАЙЛ</translation>
    </message>
    <message>
        <source>--job is for --resume</source>
        <translation>--job — только вместе с --resume</translation>
    </message>
    <message>
        <source>cannot open the journal %1: %2</source>
        <translation>не открывается журнал %1: %2</translation>
    </message>
    <message>
        <source>job %1 is not a fleet job</source>
        <translation>задание %1 — не задание для парка</translation>
    </message>
    <message>
        <source>job %1 is &apos;%2&apos;, not &apos;%3&apos;</source>
        <translation>задание %1 — «%2», а не «%3»</translation>
    </message>
    <message>
        <source>the journal has no fleet job %1</source>
        <translation>в журнале нет задания для парка %1</translation>
    </message>
    <message>
        <source>the journal has no unfinished fleet job</source>
        <translation>в журнале нет незавершённого задания для парка</translation>
    </message>
    <message>
        <source>--relay HOST:PORT is needed</source>
        <translation>нужен --relay ХОСТ:ПОРТ</translation>
    </message>
    <message>
        <source>--type takes a device type, 0..255</source>
        <translation>--type принимает тип устройства, 0..255</translation>
    </message>
    <message>
        <source>no tracker of the relay server %1 is chosen</source>
        <translation>не выбран ни один трекер сервера %1</translation>
    </message>
    <message>
        <source>cannot write the journal %1: %2</source>
        <translation>не записывается журнал %1: %2</translation>
    </message>
    <message>
        <source>job %1: %2 on %3 trackers through %4, %5 at once; journal %6</source>
        <translation>задание %1: %2 на %3 трекерах через %4, по %5 одновременно; журнал %6</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>waiting for a tracker on %1...</source>
        <translation>ожидание трекера на %1...</translation>
    </message>
    <message>
        <source>unplug the tracker</source>
        <translation>отключите трекер</translation>
    </message>
    <message>
        <source>FAILED %1: %2</source>
        <translation>ОШИБКА %1: %2</translation>
    </message>
    <message>
        <source>the IMEI did not arrive</source>
        <translation>IMEI не получен</translation>
    </message>
    <message>
        <source>cannot read the tracker: %1</source>
        <translation>трекер не читается: %1</translation>
    </message>
    <message>
        <source>%1 was provisioned on %2 (job %3): left alone (--again does it again)</source>
        <translation>%1 уже подготовлен %2 (задание %3): не тронут (--again подготовит заново)</translation>
    </message>
    <message>
        <source>%1: type %2; %3</source>
        <translation>%1: тип %2; %3</translation>
    </message>
    <message>
        <source>%1: done: %2</source>
        <translation>%1: готово: %2</translation>
    </message>
    <message>
        <source>%1: firmware...</source>
        <translation>%1: прошивка...</translation>
    </message>
    <message>
        <source>firmware: %1</source>
        <translation>прошивка: %1</translation>
    </message>
    <message>
        <source>%1: waiting for the tracker to restart...</source>
        <translation>%1: ожидание перезапуска трекера...</translation>
    </message>
    <message>
        <source>the tracker did not come back within %1 s of its firmware</source>
        <translation>трекер не вернулся за %1 с после прошивки</translation>
    </message>
    <message>
        <source>%1: settings...</source>
        <translation>%1: настройки...</translation>
    </message>
    <message>
        <source>after its firmware: %1</source>
        <translation>после прошивки: %1</translation>
    </message>
    <message>
        <source>settings: %1</source>
        <translation>настройки: %1</translation>
    </message>
    <message>
        <source>another tracker (%1) answered: was the unit changed?</source>
        <translation>ответил другой трекер (%1): блок заменили?</translation>
    </message>
    <message>
        <source>settings verified</source>
        <translation>настройки проверены</translation>
    </message>
    <message>
        <source>%1: label...</source>
        <translation>%1: этикетка...</translation>
    </message>
    <message>
        <source>label: %1</source>
        <translation>этикетка: %1</translation>
    </message>
    <message>
        <source>label printed (%1)</source>
        <translation>этикетка напечатана (%1)</translation>
    </message>
    <message>
        <source>checked</source>
        <translation>проверено</translation>
    </message>
    <message>
        <source>the IMEI it answered with cannot be used: %1</source>
        <translation>IMEI, которым он ответил, непригоден: %1</translation>
    </message>
    <message>
        <source>%1 (interrupted: not tried again)</source>
        <translation>%1 (прервано: повторов не было)</translation>
    </message>
    <message>
        <source>firmware</source>
        <translation>прошивка</translation>
    </message>
    <message>
        <source>the wait for its restart</source>
        <translation>ожидание его перезапуска</translation>
    </message>
    <message>
        <source>settings</source>
        <translation>настройки</translation>
    </message>
    <message>
        <source>the check after its firmware</source>
        <translation>проверка после прошивки</translation>
    </message>
    <message>
        <source>the check</source>
        <translation>проверка</translation>
    </message>
    <message>
        <source>label</source>
        <translation>этикетка</translation>
    </message>
    <message>
        <source>interrupted before anything was sent; not done: %1</source>
        <translation>прервано до какой-либо передачи; не сделано: %1</translation>
    </message>
    <message>
        <source>interrupted; done: %1; not done: %2</source>
        <translation>прервано; сделано: %1; не сделано: %2</translation>
    </message>
    <message>
        <source>back after its firmware</source>
        <translation>вернулся после прошивки</translation>
    </message>
    <message>
        <source>check: %1</source>
        <translation>проверка: %1</translation>
    </message>
    <message>
        <source>stopping: the step under way is finished, no other is begun (interrupt again to stop at once)</source>
        <translation>остановка: начатый шаг завершится, следующий не начнётся (прервите ещё раз, чтобы остановить сразу)</translation>
    </message>
    <message>
        <source>stopped at once: the unit under way is left as it was, its row running</source>
        <translation>остановлено сразу: начатый блок оставлен как был, его строка в работе</translation>
    </message>
    <message>
        <source>no printer: give --printer NAME</source>
        <translation>нет принтера: укажите --printer ИМЯ</translation>
    </message>
    <message>
        <source>the label was not made within two minutes</source>
        <translation>этикетка не получена за две минуты</translation>
    </message>
    <message>
        <source>the label could not be made</source>
        <translation>этикетка не получилась</translation>
    </message>
    <message>
        <source>provision takes options only, not &apos;%1&apos;</source>
        <translation>provision принимает только параметры, а не «%1»</translation>
    </message>
    <message>
        <source>--printer is for --label</source>
        <translation>--printer — только вместе с --label</translation>
    </message>
    <message>
        <source>--label prints, --label-pdf writes files: one or the other</source>
        <translation>--label печатает, --label-pdf пишет файлы: одно из двух</translation>
    </message>
    <message>
        <source>cannot create %1</source>
        <translation>не создаётся %1</translation>
    </message>
    <message>
        <source>production line: job %1, journal %2; interrupt to stop</source>
        <translation>производственная линия: задание %1, журнал %2; прервите, чтобы остановить</translation>
    </message>
    <message>
        <source>--job takes a job&apos;s number, as &apos;pexo-tool journal list&apos; shows it</source>
        <translation>--job принимает номер задания, как его показывает «pexo-tool journal list»</translation>
    </message>
</context>
<context>
    <name>SettingValues</name>
    <message>
        <source>up to %1 hexadecimal digits in pairs, most significant first; fewer fill from the most significant byte</source>
        <translation>до %1 шестнадцатеричных цифр парами, старшие первыми; меньшее число заполняет байты со старшего</translation>
    </message>
    <message>
        <source>exactly %1 digits</source>
        <translation>ровно %1 цифры</translation>
    </message>
    <message>
        <source>up to %1 digits</source>
        <translation>до %1 цифр</translation>
    </message>
    <message>
        <source>up to %1 characters</source>
        <translation>до %1 символов</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 и %2</translation>
    </message>
    <message>
        <source>, not empty</source>
        <translation>, не пустой</translation>
    </message>
    <message>
        <source>no setting is named &apos;%1&apos; (&apos;pexo-tool schema&apos; lists them)</source>
        <translation>нет настройки с именем «%1» (список: pexo-tool schema)</translation>
    </message>
    <message>
        <source>device type %1 has no setting &apos;%2&apos;</source>
        <translation>у типа устройства %1 нет настройки «%2»</translation>
    </message>
    <message>
        <source>this device type has no setting &apos;%1&apos;</source>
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
        <source>the id of a parameter the device type offers as a scenario&apos;s sensor, 0 for none</source>
        <translation>номер параметра, который тип устройства предлагает датчиком сценария, 0 — нет датчика</translation>
    </message>
    <message>
        <source>yes or no</source>
        <translation>yes или no</translation>
    </message>
    <message>
        <source>a number the scenario&apos;s sensor admits, at most two decimals</source>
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
        <source>%1: &apos;%2&apos; is not allowed; allowed: %3</source>
        <translation>%1: «%2» недопустимо; допустимо: %3</translation>
    </message>
</context>
<context>
    <name>UploadRefusal</name>
    <message>
        <source>its signature does not fit (damaged, or for another device)</source>
        <translation>подпись не подходит. Файл повреждён или предназначен не для этого устройства.</translation>
    </message>
    <message>
        <source>it takes no file of this kind</source>
        <translation>такой файл оно не принимает.</translation>
    </message>
    <message>
        <source>the pieces arrived out of order; try to send it again</source>
        <translation>нарушен порядок фрагментов передачи. Попробуйте передать его снова.</translation>
    </message>
    <message>
        <source>it reported an error</source>
        <translation>оно сообщило об ошибке</translation>
    </message>
    <message>
        <source>The device refused the file.</source>
        <translation>Устройство отклонило файл.</translation>
    </message>
    <message>
        <source>The device refused the file: %1.</source>
        <translation>Устройство отклонило файл: %1</translation>
    </message>
</context>
</TS>
