<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>SettingsSearchBox</name>
    <message>
        <source>Поиск настройки (Ctrl+F)</source>
        <translation>Find a setting (Ctrl+F)</translation>
    </message>
    <message>
        <source>Найти настройку по названию или подсказке, на русском или английском</source>
        <translation>Find a setting by its name or tooltip, in Russian or English</translation>
    </message>
    <message>
        <source>Ничего не найдено</source>
        <translation>Nothing found</translation>
    </message>
</context>
</TS>
