<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en_US">
    <context>
        <name>SettingsSchema</name>
        <message>
            <source>Выключен</source>
            <translation>Off</translation>
        </message>
        <message>
            <source>Выключена</source>
            <translation>Off</translation>
        </message>
        <message>
            <source>Выключены</source>
            <translation>Off</translation>
        </message>
        <message>
            <source>Цифровой</source>
            <translation>Digital</translation>
        </message>
        <message>
            <source>Частотный</source>
            <translation>Frequency</translation>
        </message>
        <message>
            <source>Импульсный</source>
            <translation>Pulse</translation>
        </message>
        <message>
            <source>Аналоговый</source>
            <translation>Analog</translation>
        </message>
        <message>
            <source>Низкий</source>
            <translation>Low</translation>
        </message>
        <message>
            <source>Высокий</source>
            <translation>High</translation>
        </message>
        <message>
            <source>Стали меньше</source>
            <translation>Became less than</translation>
        </message>
        <message>
            <source>Стали больше</source>
            <translation>Became greater than</translation>
        </message>
        <message>
            <source>Изменились</source>
            <translation>Changed</translation>
        </message>
        <message>
            <source>Стали равны</source>
            <translation>Became equal to</translation>
        </message>
        <message>
            <source>Использовать для этого датчика цифровой вход №:</source>
            <translation>Use digital input no.:</translation>
        </message>
        <message>
            <source>Использовать для этого датчика цифровой выход №:</source>
            <translation>Use digital output no.:</translation>
        </message>
        <message>
            <source>Тип входа:</source>
            <translation>Input type:</translation>
        </message>
        <message>
            <source>Выберите тип входа</source>
            <translation>Choose the input type</translation>
        </message>
        <message>
            <source>Активный уровень:</source>
            <translation>Active level:</translation>
        </message>
        <message>
            <source>Интерфейс подключения</source>
            <translation>Connection interface</translation>
        </message>
        <message>
            <source>Время, через которое фиксируется остановка, с:</source>
            <translation>Time before a stop is detected, s:</translation>
        </message>
        <message>
            <source>На время, с:</source>
            <translation>For, s:</translation>
        </message>
        <message>
            <source>Данная функция поддерживается только на моделях 13 и 32</source>
            <translation>This function is supported on models 13 and 32 only</translation>
        </message>
        <message>
            <source>Использовать PIN для этого сервера:</source>
            <translation>Use a PIN for this server:</translation>
        </message>
        <message>
            <source>Адрес сервера:</source>
            <translation>Server address:</translation>
        </message>
        <message>
            <source>IP-адрес и порт через двоеточие, например 192.168.1.10:20100,
или имя сервера и порт через двоеточие, например gps.example.ru:20100</source>
            <translation>An IP address and a port separated by a colon, for example 192.168.1.10:20100,
or a host name and a port separated by a colon, for example gps.example.com:20100</translation>
        </message>
        <message>
            <source>Выходить на связь с периодом, мин.</source>
            <translation>Connect to the server every, min.</translation>
        </message>
        <message>
            <source>Если галочка установлена, устройство будет связываться
с сервером с заданным периодом в секундах, если снята,
соединение будет поддерживаться постоянно</source>
            <translation>If checked, the device will connect
to the server with the given period in seconds; if unchecked,
the connection will be kept permanently</translation>
        </message>
        <message>
            <source>Протокол обмена данными с сервером</source>
            <translation>Server data exchange protocol</translation>
        </message>
        <message>
            <source>Описание</source>
            <translation>Description</translation>
        </message>
        <message>
            <source>Идентификатор терминала на сервере</source>
            <translation>Terminal identifier on the server</translation>
        </message>
        <message>
            <source>Данный идентификатор используется в протоколах EGTS, NDTP и WIALON COMBINE (если не 0)</source>
            <translation>This identifier is used by the EGTS, NDTP and WIALON COMBINE protocols (if not 0)</translation>
        </message>
        <message>
            <source>Записывать трек по времени, сек:</source>
            <translation>Record the track by time, s:</translation>
        </message>
        <message>
            <source>Если галочка установлена, то точки трека будут
записываться через заданный промежуток времени</source>
            <translation>When ticked, track points are
recorded at the given time interval</translation>
        </message>
        <message>
            <source>Записывать трек по расстоянию, м:</source>
            <translation>Record the track by distance, m:</translation>
        </message>
        <message>
            <source>Если галочка установлена, то точки трека будут
записываться при прохождении заданного расстояния</source>
            <translation>When ticked, track points are
recorded each time the given distance is covered</translation>
        </message>
        <message>
            <source>Записывать трек по курсу, град:</source>
            <translation>Record the track by heading, deg:</translation>
        </message>
        <message>
            <source>Если галочка установлена, то точки трека будут
записываться при изменении курса на заданную величину</source>
            <translation>When ticked, track points are
recorded when the heading changes by the given angle</translation>
        </message>
        <message>
            <source>Фильтровать трек при остановках</source>
            <translation>Filter the track at stops</translation>
        </message>
        <message>
            <source>Если галочка установлена, то на остановках
выбросы трека будут игнорироваться</source>
            <translation>When ticked, track outliers
are ignored at stops</translation>
        </message>
        <message>
            <source>Использовать инерциальную навигацию</source>
            <translation>Use inertial navigation</translation>
        </message>
        <message>
            <source>Если галочка установлена, то блок будет пытаться достроить трек даже при отсутствии спутников</source>
            <translation>When ticked, the unit tries to complete the track even without satellites</translation>
        </message>
        <message>
            <source>Фильтровать трек по HDOP:</source>
            <translation>Filter the track by HDOP:</translation>
        </message>
        <message>
            <source>Если галочка установлена, то при превышении HDOP
заданного значения трек записываться не будет</source>
            <translation>When ticked, the track is not recorded
while HDOP exceeds the given value</translation>
        </message>
        <message>
            <source>Сбрасывать одометр на стоянках</source>
            <translation>Reset the odometer at stops</translation>
        </message>
        <message>
            <source>Если галочка установлена, то при фиксации остановки
встроенный одометр будет сброшен</source>
            <translation>When ticked, the built-in odometer
is reset when a stop is detected</translation>
        </message>
        <message>
            <source>Запоминать последние координаты</source>
            <translation>Keep the last coordinates</translation>
        </message>
        <message>
            <source>Если галочка установлена, то при невозможности решения навигационной задачи будет использоваться последняя валидная координата</source>
            <translation>When ticked, the last valid coordinate is used while no position fix is possible</translation>
        </message>
        <message>
            <source>Считать пробег только при включенном зажигании</source>
            <translation>Count mileage only with the ignition on</translation>
        </message>
        <message>
            <source>Если галочка установлена, то показания встроенного одометра будут увеличиваться только при подключенном зажигании</source>
            <translation>When ticked, the built-in odometer counts only while the ignition is on</translation>
        </message>
        <message>
            <source>Засыпать после выключения зажигания через, мин:</source>
            <translation>Sleep after the ignition is off for, min:</translation>
        </message>
        <message>
            <source>Засыпать после остановки через, мин:</source>
            <translation>Sleep after a stop for, min:</translation>
        </message>
        <message>
            <source>Засыпать после пробуждения через, мин:</source>
            <translation>Sleep after waking up for, min:</translation>
        </message>
        <message>
            <source>Засыпать при выполнении всех выбранных условий</source>
            <translation>Sleep only when all selected conditions are met</translation>
        </message>
        <message>
            <source>Если галочка установлена, то устройство перейдет в спящий режим
только при одновременном выполнении всех выбранных выше условий.
Если галочка сброшена, то срабатывание любого из условий приведет к
переходу в спящий режим</source>
            <translation>When ticked, the unit goes to sleep only when
all the conditions selected above are met at once.
When not ticked, any one of the conditions
sends it to sleep</translation>
        </message>
        <message>
            <source>Просыпаться по включению зажигания</source>
            <translation>Wake up when the ignition is switched on</translation>
        </message>
        <message>
            <source>Если галочка установлена, то устройство проснется при включении зажигания</source>
            <translation>When ticked, the unit wakes up when the ignition is switched on</translation>
        </message>
        <message>
            <source>Просыпаться по движению</source>
            <translation>Wake up on motion</translation>
        </message>
        <message>
            <source>Если галочка установлена, то устройство проснется при наличии движения</source>
            <translation>When ticked, the unit wakes up when it moves</translation>
        </message>
        <message>
            <source>Просыпаться по времени, мин:</source>
            <translation>Wake up after, min:</translation>
        </message>
        <message>
            <source>Если галочка установлена, то устройство проснется через заданное количество
минут после перехода в спящий режим, даже если отсутствует движение и зажигание выключено</source>
            <translation>When ticked, the unit wakes up the given number of minutes
after going to sleep, even without motion and with the ignition off</translation>
        </message>
        <message>
            <source>Пин-код доступа к устройству:</source>
            <translation>Device access PIN:</translation>
        </message>
        <message>
            <source>Защитить устройство пин-кодом при использовании USB, Bluetooth, SMS-команд:</source>
            <translation>Require the PIN over USB, Bluetooth and for SMS commands:</translation>
        </message>
        <message>
            <source>Если галочка снята, датчик выключен</source>
            <translation>When not ticked, the sensor is off</translation>
        </message>
        <message>
            <source>Сбрасывать авторизацию после остановки через, мин.:</source>
            <translation>Reset the authorisation after a stop of, min:</translation>
        </message>
        <message>
            <source>Сбрасывать авторизацию при выключении зажигания</source>
            <translation>Reset the authorisation when the ignition is switched off</translation>
        </message>
        <message>
            <source>Работать по напряжению бортовой сети</source>
            <translation>Run on the supply voltage</translation>
        </message>
        <message>
            <source>Если галочка снята, датчик работает по зажиганию</source>
            <translation>When not ticked, the sensor runs on the ignition</translation>
        </message>
        <message>
            <source>Делать снимки через промежуток времени, мин:</source>
            <translation>Take pictures every, min:</translation>
        </message>
        <message>
            <source>Если галочка снята, снимки по времени делаться не будут</source>
            <translation>When not ticked, no pictures are taken by time</translation>
        </message>
        <message>
            <source>Если выбрано Выключена - камера не используется</source>
            <translation>Off: the camera is not used</translation>
        </message>
        <message>
            <source>Разрешение камеры</source>
            <translation>Camera resolution</translation>
        </message>
        <message>
            <source>Тип камеры</source>
            <translation>Camera type</translation>
        </message>
        <message>
            <source>Номер программы CAN:</source>
            <translation>CAN program number:</translation>
        </message>
        <message>
            <source>Интервал времени между кадрами CAN, сек.:</source>
            <translation>Interval between CAN frames, s:</translation>
        </message>
        <message>
            <source>Данные с CAN-шины автомобиля будут выдаваться с этим интервалом</source>
            <translation>The vehicle's CAN bus data is reported at this interval</translation>
        </message>
        <message>
            <source>Просыпаться по активности на CAN-шине</source>
            <translation>Wake up on CAN bus activity</translation>
        </message>
        <message>
            <source>Если галочка установлена, то устройство проснется при наличии активности на CAN-шине автомобиля</source>
            <translation>When ticked, the unit wakes up when there is activity on the vehicle's CAN bus</translation>
        </message>
        <message>
            <source>Использовать для этого датчика показания CAN-шины автомобиля:</source>
            <translation>Use the vehicle's CAN bus data:</translation>
        </message>
        <message>
            <source>Если галочка установлена, для определения подключенного зажигания будут
 использованы данные CAN-шины</source>
            <translation>When ticked, the ignition state is taken
from the CAN bus data</translation>
        </message>
        <message>
            <source>Если выбрано Выключена - внешняя плата расширения не используется</source>
            <translation>Off: the external extension board is not used</translation>
        </message>
        <message>
            <source>Интерфейс подключения считывателя радиометок</source>
            <translation>Radio tag reader interface</translation>
        </message>
        <message>
            <source>Если выбрано Выключена - весы не используются</source>
            <translation>Off: the scales are not used</translation>
        </message>
        <message>
            <source>Адрес весов на интерфейсе</source>
            <translation>Scales address on the interface</translation>
        </message>
        <message>
            <source>Имя пользователя:</source>
            <translation>User name:</translation>
        </message>
        <message>
            <source>Пароль:</source>
            <translation>Password:</translation>
        </message>
        <message>
            <source>Код запроса баланса SIM:</source>
            <translation>SIM balance request code:</translation>
        </message>
        <message>
            <source>Передача с треком</source>
            <translation>Send with the track</translation>
        </message>
        <message>
            <source>Если галочка установлена, показания датчика будут передаваться с каждой новой точкой трека</source>
            <translation>If checked, the sensor value will be sent with every new track point</translation>
        </message>
        <message>
            <source>Передача с периодом</source>
            <translation>Send periodically</translation>
        </message>
        <message>
            <source>Если галочка установлена, показания датчика будут передаваться с фиксированным периодом, в секундах</source>
            <translation>If checked, the sensor value will be sent with a fixed period, in seconds</translation>
        </message>
        <message>
            <source>Передача при изменении</source>
            <translation>Send on change</translation>
        </message>
        <message>
            <source>Если галочка установлена, показания датчика будут передаваться при изменении более чем на указанную величину</source>
            <translation>If checked, the sensor value will be sent when it changes by more than the given amount</translation>
        </message>
        <message>
            <source>Инвертировать</source>
            <translation>Invert</translation>
        </message>
        <message>
            <source>Если галочка установлена, показания входа инвертируются</source>
            <translation>When ticked, the input reading is inverted</translation>
        </message>
        <message>
            <source>Если галочка снята, импульсный датчик выключен</source>
            <translation>When not ticked, the pulse sensor is off</translation>
        </message>
        <message>
            <source>Если галочка снята, частотный вход выключен</source>
            <translation>When not ticked, the frequency input is off</translation>
        </message>
        <message>
            <source>Если галочка снята, частотный выход выключен</source>
            <translation>When not ticked, the frequency output is off</translation>
        </message>
        <message>
            <source>Тип датчика:</source>
            <translation>Sensor type:</translation>
        </message>
        <message>
            <source>выберите тип подключенного датчика</source>
            <translation>choose the type of the connected sensor</translation>
        </message>
        <message>
            <source>Адрес на шине RS-485:</source>
            <translation>RS-485 bus address:</translation>
        </message>
        <message>
            <source>Настройка используется только для варианта датчика "RS-485"</source>
            <translation>Used only for the "RS-485" sensor type</translation>
        </message>
        <message>
            <source>Датчик температуры %1</source>
            <translation>Temperature sensor %1</translation>
        </message>
        <message>
            <source>Широта</source>
            <translation>Latitude</translation>
        </message>
        <message>
            <source>Долгота</source>
            <translation>Longitude</translation>
        </message>
        <message>
            <source>Радиус, м.</source>
            <translation>Radius, m</translation>
        </message>
        <message>
            <source>Номер телефона %1:</source>
            <translation>Phone number %1:</translation>
        </message>
        <message>
            <source>Ключ %1</source>
            <translation>Key %1</translation>
        </message>
        <message>
            <source>Датчик 1:</source>
            <translation>Sensor 1:</translation>
        </message>
        <message>
            <source>Показания:</source>
            <translation>Readings:</translation>
        </message>
        <message>
            <source>И</source>
            <translation>AND</translation>
        </message>
        <message>
            <source>Датчик 2:</source>
            <translation>Sensor 2:</translation>
        </message>
        <message>
            <source>Звонок на авторизованный номер</source>
            <translation>Call an authorized number</translation>
        </message>
        <message>
            <source>Включить цифровой выход:</source>
            <translation>Switch on digital output:</translation>
        </message>
        <message>
            <source>Выключить цифровой выход:</source>
            <translation>Switch off digital output:</translation>
        </message>
        <message>
            <source>Отправить СМС на номер</source>
            <translation>Send an SMS to number</translation>
        </message>
        <message>
            <source>Отправка СМС на один из авторизованных телефонных номеров</source>
            <translation>Send an SMS to one of the authorized phone numbers</translation>
        </message>
        <message>
            <source>Текст СМС:</source>
            <translation>SMS text:</translation>
        </message>
        <message>
            <source>Сделать фото</source>
            <translation>Take a photo</translation>
        </message>
        <message>
            <source>Вспышка поворотников</source>
            <translation>Flash the blinkers</translation>
        </message>
        <message>
            <source>Открыть двери</source>
            <translation>Open the doors</translation>
        </message>
        <message>
            <source>Закрыть двери</source>
            <translation>Close the doors</translation>
        </message>
        <message>
            <source>Включить внешний цифровой выход:</source>
            <translation>Switch on extension digital output:</translation>
        </message>
        <message>
            <source>Выключить внешний цифровой выход:</source>
            <translation>Switch off extension digital output:</translation>
        </message>
        <message>
            <source>При подаче на вход активного уровня состояние датчика станет равно 1</source>
            <translation>The sensor reads 1 while the input is at its active level</translation>
        </message>
        <message>
            <source>Радиометка %1</source>
            <translation>Radio tag %1</translation>
        </message>
        <message>
            <source>Настройки сервера %1</source>
            <translation>Server %1 settings</translation>
        </message>
        <message>
            <source>Датчик зажигания</source>
            <translation>Ignition sensor</translation>
        </message>
        <message>
            <source>Датчик движения акселерометра</source>
            <translation>Accelerometer motion sensor</translation>
        </message>
        <message>
            <source>Датчик движения GPS</source>
            <translation>GPS motion sensor</translation>
        </message>
        <message>
            <source>Тревожная кнопка</source>
            <translation>Alarm button</translation>
        </message>
        <message>
            <source>Датчик авторизации</source>
            <translation>Authorisation sensor</translation>
        </message>
        <message>
            <source>Датчик моточасов</source>
            <translation>Engine hours sensor</translation>
        </message>
        <message>
            <source>Фотокамера</source>
            <translation>Camera</translation>
        </message>
        <message>
            <source>Внешний мультифункциональный вход %1</source>
            <translation>Extension multi-function input %1</translation>
        </message>
        <message>
            <source>Внешняя плата расширения</source>
            <translation>External extension board</translation>
        </message>
        <message>
            <source>Автомобильные весы Тензо-М</source>
            <translation>Tenzo-M truck scales</translation>
        </message>
        <message>
            <source>Настройки SIM-карты %1</source>
            <translation>SIM card %1 settings</translation>
        </message>
        <message>
            <source>Цифровой вход %1</source>
            <translation>Digital input %1</translation>
        </message>
        <message>
            <source>Импульсный вход %1</source>
            <translation>Pulse input %1</translation>
        </message>
        <message>
            <source>Частотный вход %1</source>
            <translation>Frequency input %1</translation>
        </message>
        <message>
            <source>Частотный выход %1</source>
            <translation>Frequency output %1</translation>
        </message>
        <message>
            <source>Датчик уровня топлива %1</source>
            <translation>Fuel level sensor %1</translation>
        </message>
        <message>
            <source>Внешние датчики температуры</source>
            <translation>External temperature sensors</translation>
        </message>
        <message>
            <source>Геозона %1:</source>
            <translation>Geofence %1:</translation>
        </message>
        <message>
            <source>Авторизованные телефоны</source>
            <translation>Authorised phones</translation>
        </message>
        <message>
            <source>Авторизованные ключи</source>
            <translation>Authorised keys</translation>
        </message>
        <message>
            <source>Сценарий %1</source>
            <translation>Scenario %1</translation>
        </message>
        <message>
            <source>Мультифункциональный вход %1</source>
            <translation>Multi-function input %1</translation>
        </message>
        <message>
            <source>Не отправлять</source>
            <translation>Do not send</translation>
        </message>
    </context>
</TS>