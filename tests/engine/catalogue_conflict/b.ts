<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindow</name>
    <message>
        <source>Сделать фото</source>
        <translation>Take a photo</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <comment>settings to a file</comment>
        <translation>Save</translation>
    </message>
</context>
</TS>
