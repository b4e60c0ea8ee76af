<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindow</name>
    <message>
        <source>&lt;b&gt;Условие&lt;/b&gt;</source>
        <translation>&lt;b&gt;Condition&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Действие&lt;/b&gt;</source>
        <translation>&lt;b&gt;Action&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Сделать фото</source>
        <translation>Take a photo</translation>
    </message>
    <message>
        <source>Открыть двери</source>
        <translation>Open the doors</translation>
    </message>
    <message>
        <source>Закрыть двери</source>
        <translation>Close the doors</translation>
    </message>
</context>
</TS>
