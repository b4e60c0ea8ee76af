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
</TS>
