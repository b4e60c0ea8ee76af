<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>MainWindow</name>
    <message>
        <source>Настройки серверов мониторинга</source>
        <translation>Monitoring server settings</translation>
    </message>
    <message>
        <source>Настройки сети</source>
        <translation>Network settings</translation>
    </message>
    <message>
        <source>&lt;b&gt;Настройки SIM-карты %1&lt;/b&gt;</source>
        <translation>&lt;b&gt;SIM card %1 settings&lt;/b&gt;</translation>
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
</context>
<context>
    <name>ServerSettingsWidget</name>
    <message>
        <source>Протокол обмена данными с сервером</source>
        <translation>Server data exchange protocol</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Выключен</source>
        <translation>Off</translation>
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
        <source>Идентификатор терминала на сервере</source>
        <translation>Terminal identifier on the server</translation>
    </message>
    <message>
        <source>Данный идентификатор используется в протоколах EGTS, NDTP и WIALON COMBINE (если не 0)</source>
        <translation>This identifier is used by the EGTS, NDTP and WIALON COMBINE protocols (if not 0)</translation>
    </message>
    <message>
        <source>Использовать PIN для этого сервера:</source>
        <translation>Use a PIN for this server:</translation>
    </message>
    <message>
        <source>&lt;b&gt;Настройки сервера %1&lt;/b&gt;</source>
        <translation>&lt;b&gt;Server %1 settings&lt;/b&gt;</translation>
    </message>
</context>
<context>
    <name>TranslationSettingsWidget</name>
    <message>
        <source>&lt;b&gt;Наименование датчика&lt;/b&gt;</source>
        <translation>&lt;b&gt;Sensor name&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Передача с треком&lt;/b&gt;</source>
        <translation>&lt;b&gt;Send with the track&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Передача с периодом&lt;/b&gt;</source>
        <translation>&lt;b&gt;Send periodically&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Передача при изменении&lt;/b&gt;</source>
        <translation>&lt;b&gt;Send on change&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Если галочка установлена, показания датчика будут передаваться с каждой новой точкой трека</source>
        <translation>If checked, the sensor value will be sent with every new track point</translation>
    </message>
    <message>
        <source>Если галочка установлена, показания датчика будут передаваться с фиксированным периодом, в секундах</source>
        <translation>If checked, the sensor value will be sent with a fixed period, in seconds</translation>
    </message>
    <message>
        <source>Если галочка установлена, показания датчика будут передаваться при изменении более чем на указанную величину</source>
        <translation>If checked, the sensor value will be sent when it changes by more than the given amount</translation>
    </message>
    <message>
        <source>&lt;b&gt;Системные датчики&lt;/b&gt;</source>
        <translation>&lt;b&gt;System sensors&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Навигационные датчики&lt;/b&gt;</source>
        <translation>&lt;b&gt;Navigation sensors&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Входы/выходы&lt;/b&gt;</source>
        <translation>&lt;b&gt;Inputs/outputs&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Датчики сотовой сети&lt;/b&gt;</source>
        <translation>&lt;b&gt;Mobile network sensors&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Датчики CAN-шины&lt;/b&gt;</source>
        <translation>&lt;b&gt;CAN bus sensors&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Датчики Carrier DataCold&lt;/b&gt;</source>
        <translation>&lt;b&gt;Carrier DataCold sensors&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Датчики Радиометок&lt;/b&gt;</source>
        <translation>&lt;b&gt;NRF beacon sensors&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Датчики весов Тензо-М&lt;/b&gt;</source>
        <translation>&lt;b&gt;Tenzo-M scale sensors&lt;/b&gt;</translation>
    </message>
</context>
</TS>
