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
<context>
    <name>scenario_widget</name>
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
</context>
</TS>
