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
</context>

<context>
    <name>TranslationSettingsWidget</name>
    <message>
        <source>&lt;b&gt;Наименование датчика&lt;/b&gt;</source>
        <translation>&lt;b&gt;Sensor name&lt;/b&gt;</translation>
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
