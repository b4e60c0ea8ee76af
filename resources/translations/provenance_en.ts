<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>SettingsProvenance</name>
    <message>
        <source>Настройки прочитаны из трекера %1 (тип %2). Записать их в трекер %3 (тип %4)?</source>
        <translation>The settings were read from tracker %1 (type %2). Write them to tracker %3 (type %4)?</translation>
    </message>
    <message>
        <source>Настройки загружены из файла «%1» (тип %2). Записать их в трекер %3 (тип %4)?</source>
        <translation>The settings were loaded from the file “%1” (type %2). Write them to tracker %3 (type %4)?</translation>
    </message>
    <message>
        <source>Настройки подготовлены для устройств типа %1. Записать их в трекер %2 (тип %3)?</source>
        <translation>The settings were prepared for devices of type %1. Write them to tracker %2 (type %3)?</translation>
    </message>
    <message>
        <source>Настройки предназначены для устройств типа %1, а трекер %2 — типа %3: части его настроек в них нет, и они были бы записаны нулями. Настройки не переданы.</source>
        <translation>The settings are meant for devices of type %1, but tracker %2 is of type %3: some of its settings are missing from them and would be written as zeros. The settings were not sent.</translation>
    </message>
    <message>
        <source>Файл «%1» записан для устройств типа %2, а подключено устройство типа %3: части его настроек в файле нет. Настройки не загружены.</source>
        <translation>The file “%1” was written for devices of type %2, but the device connected is of type %3: some of its settings are missing from the file. The settings were not loaded.</translation>
    </message>
    <message>
        <source>настройки трекера %1</source>
        <translation>settings of tracker %1</translation>
    </message>
    <message>
        <source>настройки из файла %1</source>
        <translation>settings from the file %1</translation>
    </message>
    <message>
        <source>Подключен трекер %1 (тип %2); на страницах настройки из файла %3</source>
        <translation>Tracker %1 (type %2) connected; the pages show the settings from the file %3</translation>
    </message>
    <message>
        <source>Подключен трекер %1 (тип %2); на страницах настройки трекера %3 (тип %4)</source>
        <translation>Tracker %1 (type %2) connected; the pages show the settings of tracker %3 (type %4)</translation>
    </message>
</context>
</TS>
