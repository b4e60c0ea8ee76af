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
        <source>Звонок на авторизованный номер</source>
        <translation>Call an authorized number</translation>
    </message>
    <message>
        <source>Включить цифровой выход:</source>
        <translation>Switch on digital output:</translation>
    </message>
    <message>
        <source>На время, с:</source>
        <translation>For, s:</translation>
    </message>
    <message>
        <source>Выключить цифровой выход:</source>
        <translation>Switch off digital output:</translation>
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
        <source>Отправить СМС на номер</source>
        <translation>Send an SMS to number</translation>
    </message>
    <message>
        <source>Отправка СМС на один из авторизованных телефонных номеров</source>
        <translation>Send an SMS to one of the authorized phone numbers</translation>
    </message>
    <message>
        <source>Не отправлять</source>
        <translation>Do not send</translation>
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
        <source>Данная функция поддерживается только на моделях 13 и 32</source>
        <translation>This function is supported on models 13 and 32 only</translation>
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
