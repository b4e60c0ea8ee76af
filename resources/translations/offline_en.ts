<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>OfflineController</name>
    <message>
        <source> (нет настроек в файле: %1)</source>
        <translation> (settings missing from the file: %1)</translation>
    </message>
    <message>
        <source>В файле «%1» есть не все настройки ни одного типа устройств; недостающие останутся нулевыми. Для какого типа загрузить настройки?</source>
        <translation>The file “%1” lacks some settings of every device type; the missing ones will stay zero. Which type are the settings for?</translation>
    </message>
    <message>
        <source>Для какого типа устройства подготовить настройки?</source>
        <translation>Which device type are the settings for?</translation>
    </message>
    <message>
        <source>Настройки для: %1 загружены из файла %2</source>
        <translation>Settings for: %1 loaded from the file %2</translation>
    </message>
    <message>
        <source>Новые настройки для типа…</source>
        <translation>New settings for type…</translation>
    </message>
    <message>
        <source>Новые настройки для: %1</source>
        <translation>New settings for: %1</translation>
    </message>
    <message>
        <source>Подготовить настройки для устройства выбранного типа без подключения и сохранить их в файл</source>
        <translation>Prepare settings for a device of the chosen type without connecting it, and save them to a file</translation>
    </message>
    <message>
        <source>Тип %1</source>
        <translation>Type %1</translation>
    </message>
    <message>
        <source>Тип устройства</source>
        <translation>Device type</translation>
    </message>
    <message>
        <source>Файл «%1» не подходит ни к одному типу устройств: в нём есть настройки, которых нет ни у одного типа, или он обрезан. Настройки не загружены.</source>
        <translation>The file “%1” fits no device type: it holds settings that no type has, or it has been cut short. No settings were loaded.</translation>
    </message>
    <message>
        <source>Файл «%1» подходит к нескольким типам устройств. Для какого типа загрузить настройки?</source>
        <translation>The file “%1” fits several device types. Which type are the settings for?</translation>
    </message>
    <message>
        <source>устройство не подключено, настройки для: %1</source>
        <translation>no device connected, settings for: %1</translation>
    </message>
</context>
</TS>
