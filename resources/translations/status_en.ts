<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>StatusLine</name>
    <message>
        <source>Сообщения…</source>
        <translation>Messages…</translation>
    </message>
    <message>
        <source>Все сообщения строки состояния за этот сеанс, со временем</source>
        <translation>Every status bar message of this session, with its time</translation>
    </message>
    <message>
        <source>Сообщения</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>Копировать всё</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>PinDialog</name>
    <message>
        <source>Введите pin-код</source>
        <translation>Enter the PIN</translation>
    </message>
    <message>
        <source>Пин-код — четыре символа, введено: %1</source>
        <translation>The PIN has four characters; typed: %1</translation>
    </message>
</context>
<context>
    <name>SerialPortChoice</name>
    <message>
        <source>%1 — трекер Pexo</source>
        <translation>%1 — Pexo tracker</translation>
    </message>
    <message>
        <source>Порт USB:</source>
        <translation>USB port:</translation>
    </message>
    <message>
        <source>трекер по USB</source>
        <translation>the tracker on USB</translation>
    </message>
    <message>
        <source>Порты системы, порт трекера первым; можно ввести имя любого порта (COM3, /dev/ttyACM0)</source>
        <translation>The system's ports, the tracker's first; the name of any port can be typed (COM3, /dev/ttyACM0)</translation>
    </message>
    <message>
        <source>Обновить список портов</source>
        <translation>List the ports again</translation>
    </message>
</context>
</TS>
