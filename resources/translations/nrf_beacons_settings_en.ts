<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>NRFBeaconsSettingsWidget</name>
    <message>
        <source>Интерфейс подключения считывателя радиометок</source>
        <translation>Radio tag reader interface</translation>
    </message>
    <message>
        <source>Выключен</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Радиометка %1</source>
        <translation>Radio tag %1</translation>
    </message>
</context>
</TS>
