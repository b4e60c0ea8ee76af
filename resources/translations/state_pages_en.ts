<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>MainWindow</name>
    <message>
        <source>Радиометки</source>
        <translation>NRF beacons</translation>
    </message>
    <message>
        <source>Вкл.</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Выкл.</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>CAN числовые</source>
        <translation>CAN numeric</translation>
    </message>
    <message>
        <source>CAN приборы</source>
        <translation>CAN dashboard</translation>
    </message>
    <message>
        <source>CAN охрана</source>
        <translation>CAN security</translation>
    </message>
    <message>
        <source>CAN спецтехника</source>
        <translation>CAN machinery</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Блок расширения</source>
        <translation>Extension unit</translation>
    </message>
    <message>
        <source>Аналоговый вход </source>
        <translation>Analog input </translation>
    </message>
    <message>
        <source>В</source>
        <translation>V</translation>
    </message>
    <message>
        <source>Цифровой вход </source>
        <translation>Digital input </translation>
    </message>
    <message>
        <source>имп.</source>
        <translation>pulses</translation>
    </message>
    <message>
        <source>Частотный вход </source>
        <translation>Frequency input </translation>
    </message>
    <message>
        <source>Гц</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>Цифровой выход </source>
        <translation>Digital output </translation>
    </message>
    <message>
        <source>вкл.</source>
        <translation>on</translation>
    </message>
    <message>
        <source>выкл.</source>
        <translation>off</translation>
    </message>
    <message>
        <source>Версия прошивки:</source>
        <translation>Firmware version:</translation>
    </message>
    <message>
        <source>Версия прошивки модема:</source>
        <translation>Modem firmware version:</translation>
    </message>
    <message>
        <source>Версия прошивки GPS приемника:</source>
        <translation>GPS firmware version:</translation>
    </message>
    <message>
        <source>Текущее время:</source>
        <translation>Current time:</translation>
    </message>
    <message>
        <source>Время с последней перезагрузки:</source>
        <translation>Uptime:</translation>
    </message>
    <message>
        <source>сек.</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Управление блоком:</source>
        <translation>Device commands:</translation>
    </message>
    <message>
        <source>Рестарт блока</source>
        <translation>Restart device</translation>
    </message>
    <message>
        <source>Очистка черного ящика</source>
        <translation>Clear black box</translation>
    </message>
    <message>
        <source>Сброс к заводским настройкам</source>
        <translation>Factory reset</translation>
    </message>
    <message>
        <source>Управление фотокамерой:</source>
        <translation>Camera commands:</translation>
    </message>
    <message>
        <source>Сделать фото</source>
        <translation>Take a photo</translation>
    </message>
    <message>
        <source>Управление по CAN-шине:</source>
        <translation>CAN bus commands:</translation>
    </message>
    <message>
        <source>Моргнуть поворотниками</source>
        <translation>Flash blinkers</translation>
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
        <source>Открыть дверь водителя</source>
        <translation>Open driver&apos;s door</translation>
    </message>
    <message>
        <source>Количество записей в черных ящиках:</source>
        <translation>Black box records:</translation>
    </message>
    <message>
        <source>Сервер </source>
        <translation>Server </translation>
    </message>
    <message>
        <source>шт.</source>
        <translation>pcs</translation>
    </message>
    <message>
        <source>Состояние соединений:</source>
        <translation>Connection state:</translation>
    </message>
    <message>
        <source>на связи</source>
        <translation>online</translation>
    </message>
    <message>
        <source>нет соединения</source>
        <translation>offline</translation>
    </message>
    <message>
        <source>Широта:</source>
        <translation>Latitude:</translation>
    </message>
    <message>
        <source>Долгота:</source>
        <translation>Longitude:</translation>
    </message>
    <message>
        <source>Скорость:</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>Курс:</source>
        <translation>Course:</translation>
    </message>
    <message>
        <source>град.</source>
        <translation>deg</translation>
    </message>
    <message>
        <source>Высота:</source>
        <translation>Altitude:</translation>
    </message>
    <message>
        <source>м.</source>
        <translation>m</translation>
    </message>
    <message>
        <source>Видимых спутников GPS:</source>
        <translation>GPS satellites in view:</translation>
    </message>
    <message>
        <source>Видимых спутников ГЛОНАСС:</source>
        <translation>GLONASS satellites in view:</translation>
    </message>
    <message>
        <source>Используемых спутников:</source>
        <translation>Satellites in use:</translation>
    </message>
    <message>
        <source>Одометр GPS:</source>
        <translation>GPS odometer:</translation>
    </message>
    <message>
        <source>км.</source>
        <translation>km</translation>
    </message>
    <message>
        <source>Сбросить</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Датчик движения GPS:</source>
        <translation>GPS motion sensor:</translation>
    </message>
    <message>
        <source>движение</source>
        <translation>moving</translation>
    </message>
    <message>
        <source>стоянка</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>Счетчик поездок:</source>
        <translation>Trip counter:</translation>
    </message>
    <message>
        <source>Датчик глушения GPS:</source>
        <translation>GPS jamming sensor:</translation>
    </message>
    <message>
        <source>глушение</source>
        <translation>jamming</translation>
    </message>
    <message>
        <source>норма</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>Геозоны:</source>
        <translation>Geofences:</translation>
    </message>
    <message>
        <source>внутри</source>
        <translation>inside</translation>
    </message>
    <message>
        <source>снаружи</source>
        <translation>outside</translation>
    </message>
    <message>
        <source>Геозона </source>
        <translation>Geofence </translation>
    </message>
    <message>
        <source>Аналоговый выход </source>
        <translation>Analog output </translation>
    </message>
    <message>
        <source>Импульсный вход </source>
        <translation>Pulse input </translation>
    </message>
    <message>
        <source>Частотный выход </source>
        <translation>Frequency output </translation>
    </message>
    <message>
        <source>Датчики уровня топлива:</source>
        <translation>Fuel level sensors:</translation>
    </message>
    <message>
        <source>Датчик уровня топлива </source>
        <translation>Fuel level sensor </translation>
    </message>
    <message>
        <source>польз. код</source>
        <translation>user code</translation>
    </message>
    <message>
        <source>Датчики температуры 1-Wire:</source>
        <translation>1-Wire temperature sensors:</translation>
    </message>
    <message>
        <source>Датчик температуры </source>
        <translation>Temperature sensor </translation>
    </message>
    <message>
        <source>Датчики вскрытия корпуса:</source>
        <translation>Tamper sensors:</translation>
    </message>
    <message>
        <source>Датчик вскрытия </source>
        <translation>Tamper sensor </translation>
    </message>
    <message>
        <source>вскрытие</source>
        <translation>opened</translation>
    </message>
    <message>
        <source>Зажигание:</source>
        <translation>Ignition:</translation>
    </message>
    <message>
        <source>Ось акселерометра Х:</source>
        <translation>Accelerometer X axis:</translation>
    </message>
    <message>
        <source>Ось акселерометра Y:</source>
        <translation>Accelerometer Y axis:</translation>
    </message>
    <message>
        <source>Ось акселерометра Z:</source>
        <translation>Accelerometer Z axis:</translation>
    </message>
    <message>
        <source>Датчик движения акселерометра:</source>
        <translation>Accelerometer motion sensor:</translation>
    </message>
    <message>
        <source>Датчик температуры внутренний:</source>
        <translation>Internal temperature sensor:</translation>
    </message>
    <message>
        <source>Тревожная кнопка:</source>
        <translation>Alarm button:</translation>
    </message>
    <message>
        <source>тревога</source>
        <translation>alarm</translation>
    </message>
    <message>
        <source>Напряжение бортовой сети:</source>
        <translation>Supply voltage:</translation>
    </message>
    <message>
        <source>Напряжение встроенного аккумулятора:</source>
        <translation>Internal battery voltage:</translation>
    </message>
    <message>
        <source>Заряд встроенного аккумулятора:</source>
        <translation>Internal battery charge:</translation>
    </message>
    <message>
        <source>Датчик авторизации:</source>
        <translation>Authorization sensor:</translation>
    </message>
    <message>
        <source>пройдена</source>
        <translation>passed</translation>
    </message>
    <message>
        <source>не пройдена</source>
        <translation>not passed</translation>
    </message>
    <message>
        <source>Текущий авторизованный ключ:</source>
        <translation>Current authorized key:</translation>
    </message>
    <message>
        <source>Моточасы:</source>
        <translation>Engine hours:</translation>
    </message>
    <message>
        <source>ч</source>
        <translation>h</translation>
    </message>
    <message>
        <source>Уровень сигнала:</source>
        <translation>Signal level:</translation>
    </message>
    <message>
        <source>Трафик сервера %1:</source>
        <translation>Server %1 traffic:</translation>
    </message>
    <message>
        <source>Отправлено:</source>
        <translation>Sent:</translation>
    </message>
    <message>
        <source>кБ</source>
        <translation>kB</translation>
    </message>
    <message>
        <source>Принято:</source>
        <translation>Received:</translation>
    </message>
    <message>
        <source>Перезапустить устройство %1?
Связь с ним прервётся.</source>
        <translation>Restart the device %1?
The connection to it will end.</translation>
    </message>
    <message>
        <source>Очистить черный ящик устройства %1?
Записи, ещё не переданные на сервер, будут удалены, связь с устройством прервётся.</source>
        <translation>Clear the black box of the device %1?
Records not yet sent to the server will be deleted, and the connection to the device will end.</translation>
    </message>
    <message>
        <source>Сбросить устройство %1 к заводским настройкам?
Все его настройки будут потеряны, связь с устройством прервётся.</source>
        <translation>Reset the device %1 to factory settings?
All its settings will be lost, and the connection to the device will end.</translation>
    </message>
    <message>
        <source>Сбросить «%2» на устройстве %1?</source>
        <translation>Reset “%2” on the device %1?</translation>
    </message>
</context>
<context>
    <name>NRFBeaconsStateWidget</name>
    <message>
        <source>Сканер меток: </source>
        <translation>Beacon reader: </translation>
    </message>
    <message>
        <source>состояние не известно</source>
        <translation>state unknown</translation>
    </message>
    <message>
        <source>В зоне видимости есть авторизованные метки: </source>
        <translation>Authorized beacons in view: </translation>
    </message>
    <message>
        <source>не в зоне видимости</source>
        <translation>out of view</translation>
    </message>
    <message>
        <source>батарея ок</source>
        <translation>battery ok</translation>
    </message>
    <message>
        <source>Радиометка %1 </source>
        <translation>Beacon %1 </translation>
    </message>
    <message>
        <source>на связи</source>
        <translation>online</translation>
    </message>
    <message>
        <source>отключен в настройках</source>
        <translation>disabled in settings</translation>
    </message>
    <message>
        <source>нет связи</source>
        <translation>offline</translation>
    </message>
    <message>
        <source>да</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>no</translation>
    </message>
    <message>
        <source>в зоне видимости</source>
        <translation>in view</translation>
    </message>
    <message>
        <source>батарея разряжена</source>
        <translation>battery low</translation>
    </message>
</context>
</TS>
