/*
 * Maps a parameter id to its names, size, type and place in the byte store that DeviceData keeps.
 * The rows of kRows are the source; on first use the Dictionary constructor walks them once and
 * hands out consecutive slots, adding two gaps for outputs that have no id. After that the data is
 * read-only: lookups by id scan the finished array, and the slot functions compute places for
 * numbered items from it. Row order therefore matters three times over: it fixes the slots, the
 * table positions behind the state groups, and the spacing family_slot counts on.
 */
#include "param_dictionary.h"

#include "text_codec.h"

#include <array>
#include <cstring>

namespace {

// One line of the source table, without the slot, which is derived from the sizes of the lines
// before it. The names are zero-terminated UTF-8 text that the Dictionary passes on by pointer, so
// both must be literals or otherwise outlive it.
struct Row {
    // Must be unique: param_index takes the first match, while state_group_range takes the last.
    quint16 id;
    const char *ru;
    const char *en;
    // Bytes the value takes in the store; also what store_param_value demands of a received value.
    // Being a quint8, it cannot describe more than 255 bytes; the widest row here takes 50.
    quint8 size;
    // A code passed on unread. In this table codes 1 and 7 go with 1 byte, 2 with 2 bytes, 3 and 4
    // with 4 bytes, while code 5 comes with several sizes (16, 17, 20, 36, 50), so size cannot be
    // derived from type alone.
    quint8 type;
    // Also passed on unread, and not unique by itself: 61 stands on both 1121 (type 2) and 1041
    // (type 7).
    quint16 aux;
};

// The order of rows is part of the data. Ids are not sorted: 2294 to 2301 stand between 2252 and
// 2253, and 1650 to 1672 come after 2999. A new row moves the slot and the position of the rows
// behind it, whatever its id. Numbered items that family_slot serves, such as 1141 to 1145, have
// to stay next to each other with equal sizes. The array is sized by kParamCount: too many rows
// fail to compile, but too few leave zeroed rows at the end, with id 0 and null names.
const Row kRows[kParamCount] = {
    {1, "Тип устройства", "Device type", 1, 1, 0},
    {2, "Версия прошивки", "Firmware version", 50, 5, 65535},
    {3, "Версия прошивки GSM", "GSM firmware version", 36, 5, 65535},
    {4, "Версия прошивки GPS", "GPS firmware version", 50, 5, 65535},
    {5, "IMEI", "IMEI", 16, 5, 65535},
    {6, "Серийный номер", "Serial", 4, 3, 1},
    {7, "buff_size", "buff_size", 2, 2, 2},
    {8, "ICCID SIM-карты", "SIM ICCID", 20, 5, 65535},
    {9, "Время работы устройства", "Uptime", 4, 3, 3},
    {10, "Текущее время", "Current time", 4, 3, 4},
    {11, "Режим работы", "Operation mode", 1, 1, 5},
    {12, "proto_ver", "proto_ver", 1, 1, 6},
    {13, "Сообщений в ЧЯ 1", "Black box 1 message count", 4, 3, 7},
    {14, "Сообщений в ЧЯ 2", "Black box 2 message count", 4, 3, 8},
    {15, "Сообщений в ЧЯ 3", "Black box 3 message count", 4, 3, 9},
    {16, "Сообщений в ЧЯ 4", "Black box 4 message count", 4, 3, 10},
    {17, "Соединение с сервером 1", "Server 1 connection status", 1, 1, 135},
    {18, "Соединение с сервером 2", "Server 2 connection status", 1, 1, 136},
    {19, "Соединение с сервером 3", "Server 3 connection status", 1, 1, 137},
    {20, "Соединение с сервером 4", "Server 4 connection status", 1, 1, 138},
    {101, "Широта", "Latitude", 4, 4, 11},
    {102, "Долгота", "Longitude", 4, 4, 12},
    {103, "Скорость", "Speed", 4, 4, 13},
    {104, "Курс", "Direction", 4, 4, 14},
    {105, "Высота", "Heading", 4, 4, 15},
    {106, "HDOP", "HDOP", 4, 4, 16},
    {107, "PDOP", "PDOP", 4, 4, 17},
    {108, "VDOP", "VDOP", 4, 4, 18},
    {109, "Видимых спутников GPS", "GPS satellites in view", 1, 1, 19},
    {110, "Видимых спутников ГЛОНАСС", "GLONASS satellites in view", 1, 1, 20},
    {111, "total_inview", "total_inview", 1, 1, 21},
    {112, "Используемых спутников", "Satellites in use", 1, 1, 22},
    {113, "Одометр GPS", "GPS odometer", 4, 4, 23},
    {114, "Датчик движения GPS", "GPS moving sensor", 1, 7, 0},
    {115, "Счетчик поездок", "Trip counter", 4, 3, 24},
    {116, "Датчик глушения GPS", "GPS jamming detector", 1, 7, 1},
    {117, "Геозона 1", "Geozone 1", 1, 7, 11},
    {118, "Геозона 2", "Geozone 2", 1, 7, 12},
    {119, "Геозона 3", "Geozone 3", 1, 7, 13},
    {120, "Геозона 4", "Geozone 4", 1, 7, 14},
    {121, "Геозона 5", "Geozone 5", 1, 7, 15},
    {122, "Геозона 6", "Geozone 6", 1, 7, 16},
    {123, "Геозона 7", "Geozone 7", 1, 7, 17},
    {124, "Геозона 8", "Geozone 8", 1, 7, 18},
    {125, "Геозона 9", "Geozone 9", 1, 7, 19},
    {126, "Геозона 10", "Geozone 10", 1, 7, 20},
    {127, "Геозона 11", "Geozone 11", 1, 7, 21},
    {128, "Геозона 12", "Geozone 12", 1, 7, 22},
    {129, "Геозона 13", "Geozone 13", 1, 7, 23},
    {130, "Геозона 14", "Geozone 14", 1, 7, 24},
    {131, "Геозона 15", "Geozone 15", 1, 7, 25},
    {132, "Геозона 16", "Geozone 16", 1, 7, 26},
    {133, "Геозона 17", "Geozone 17", 1, 7, 27},
    {134, "Геозона 18", "Geozone 18", 1, 7, 28},
    {135, "Геозона 19", "Geozone 19", 1, 7, 29},
    {136, "Геозона 20", "Geozone 20", 1, 7, 30},
    {137, "Геозона 21", "Geozone 21", 1, 7, 31},
    {138, "Геозона 22", "Geozone 22", 1, 7, 32},
    {139, "Геозона 23", "Geozone 23", 1, 7, 33},
    {140, "Геозона 24", "Geozone 24", 1, 7, 34},
    {141, "Геозона 25", "Geozone 25", 1, 7, 35},
    {142, "Геозона 26", "Geozone 26", 1, 7, 36},
    {143, "Геозона 27", "Geozone 27", 1, 7, 37},
    {144, "Геозона 28", "Geozone 28", 1, 7, 38},
    {145, "Геозона 29", "Geozone 29", 1, 7, 39},
    {146, "Геозона 30", "Geozone 30", 1, 7, 40},
    {147, "Геозона 31", "Geozone 31", 1, 7, 41},
    {148, "Геозона 32", "Geozone 32", 1, 7, 42},
    {149, "Геозона 33", "Geozone 33", 1, 7, 43},
    {150, "Геозона 34", "Geozone 34", 1, 7, 44},
    {151, "Геозона 35", "Geozone 35", 1, 7, 45},
    {152, "Геозона 36", "Geozone 36", 1, 7, 46},
    {153, "Геозона 37", "Geozone 37", 1, 7, 47},
    {154, "Геозона 38", "Geozone 38", 1, 7, 48},
    {155, "Геозона 39", "Geozone 39", 1, 7, 49},
    {156, "Геозона 40", "Geozone 40", 1, 7, 50},
    {157, "Геозона 41", "Geozone 41", 1, 7, 51},
    {158, "Геозона 42", "Geozone 42", 1, 7, 52},
    {159, "Геозона 43", "Geozone 43", 1, 7, 53},
    {160, "Геозона 44", "Geozone 44", 1, 7, 54},
    {161, "Геозона 45", "Geozone 45", 1, 7, 55},
    {162, "Геозона 46", "Geozone 46", 1, 7, 56},
    {163, "Геозона 47", "Geozone 47", 1, 7, 57},
    {164, "Геозона 48", "Geozone 48", 1, 7, 58},
    {165, "Геозона 49", "Geozone 49", 1, 7, 59},
    {166, "Геозона 50", "Geozone 50", 1, 7, 60},
    {1001, "Аналоговый вход 1", "Analog input 1", 4, 4, 31},
    {1002, "Аналоговый вход 2", "Analog input 2", 4, 4, 32},
    {1003, "Аналоговый вход 3", "Analog input 3", 4, 4, 33},
    {1004, "Аналоговый вход 4", "Analog input 4", 4, 4, 34},
    {1041, "Цифровой вход 1", "Dihgital input 1", 1, 7, 61},
    {1042, "Цифровой вход 2", "Dihgital input 2", 1, 7, 62},
    {1043, "Цифровой вход 3", "Dihgital input 3", 1, 7, 63},
    {1044, "Цифровой вход 4", "Dihgital input 4", 1, 7, 64},
    {1061, "Цифровой выход 1", "Digital output 1", 1, 7, 81},
    {1062, "Цифровой выход 2", "Digital output 2", 1, 7, 82},
    {1081, "Импульсный вход 1", "Pulse input 1", 4, 3, 41},
    {1082, "Импульсный вход 2", "Pulse input 2", 4, 3, 42},
    {1101, "Частотный вход 1", "Frequency input 1", 4, 4, 51},
    {1102, "Частотный вход 2", "Frequency input 2", 4, 4, 52},
    {1121, "Частотный выход 1", "Frequency output 1", 2, 2, 61},
    {1141, "Датчик уровня топлива 1", "Fuel level sensor 1", 4, 4, 71},
    {1142, "Датчик уровня топлива 2", "Fuel level sensor 2", 4, 4, 72},
    {1143, "Датчик уровня топлива 3", "Fuel level sensor 3", 4, 4, 73},
    {1144, "Датчик уровня топлива 4", "Fuel level sensor 4", 4, 4, 74},
    {1145, "Датчик уровня топлива 5", "Fuel level sensor 5", 4, 4, 75},
    {1181, "Внешний датчик температуры 1", "External temperature sensor 1", 4, 4, 91},
    {1182, "Внешний датчик температуры 2", "External temperature sensor 2", 4, 4, 92},
    {1183, "Внешний датчик температуры 3", "External temperature sensor 3", 4, 4, 93},
    {1184, "Внешний датчик температуры 4", "External temperature sensor 4", 4, 4, 94},
    {1185, "Внешний датчик температуры 5", "External temperature sensor 5", 4, 4, 95},
    {1186, "Внешний датчик температуры 6", "External temperature sensor 6", 4, 4, 96},
    {1187, "Внешний датчик температуры 7", "External temperature sensor 7", 4, 4, 97},
    {1188, "Внешний датчик температуры 8", "External temperature sensor 8", 4, 4, 98},
    {1189, "Внешний датчик температуры 9", "External temperature sensor 9", 4, 4, 99},
    {1190, "Внешний датчик температуры 10", "External temperature sensor 10", 4, 4, 100},
    {1201, "Датчик вскрытия корпуса 1", "Tamper 1", 1, 7, 91},
    {1202, "Датчик вскрытия корпуса 2", "Tamper 2", 1, 7, 92},
    {1241, "Зажигание", "Ignition", 1, 7, 96},
    {1243, "Ось акселерометра X", "Accelerometer axis X", 4, 4, 112},
    {1244, "Ось акселерометра Y", "Accelerometer axis Y", 4, 4, 113},
    {1245, "Ось акселерометра Z", "Accelerometer axis Z", 4, 4, 114},
    {1246, "Датчик качества вождения", "Green driving sensor", 4, 4, 115},
    {1247, "Датчик аварии", "Crash sensor", 1, 7, 97},
    {1248, "Датчик эвакуации", "Evacuation sensor", 1, 7, 98},
    {1249, "Датчик движения акселерометра", "Accelerometer moving sensor", 1, 7, 99},
    {1250, "Внутренний датчик температуры", "Internal temperature", 4, 4, 116},
    {1251, "Тревожная кнопка", "Alarm button", 1, 7, 100},
    {1252, "Напряжение бортовой сети", "External voltage", 4, 4, 117},
    {1253, "Напряжение встроенной АКБ", "Battery voltage", 4, 4, 118},
    {1255, "Заряд встроенной АКБ", "Battery charge", 1, 1, 119},
    {1256, "Датчик авторизации", "Authorization sensor", 1, 7, 101},
    {1257, "Текущий авторизованный ключ", "Current authorized key", 17, 5, 65535},
    {1258, "Датчик моточасов", "Machinery hours", 4, 4, 120},
    {1261, "Внешний аналоговый вход 1", "External analog input 1", 4, 4, 186},
    {1262, "Внешний аналоговый вход 2", "External analog input 2", 4, 4, 187},
    {1263, "Внешний аналоговый вход 3", "External analog input 3", 4, 4, 188},
    {1264, "Внешний аналоговый вход 4", "External analog input 4", 4, 4, 189},
    {1265, "Внешний аналоговый вход 5", "External analog input 5", 4, 4, 190},
    {1266, "Внешний аналоговый вход 6", "External analog input 6", 4, 4, 191},
    {1267, "Внешний аналоговый вход 7", "External analog input 7", 4, 4, 192},
    {1268, "Внешний аналоговый вход 8", "External analog input 8", 4, 4, 193},
    {1269, "Внешний аналоговый вход 9", "External analog input 9", 4, 4, 194},
    {1270, "Внешний аналоговый вход 10", "External analog input 10", 4, 4, 195},
    {1271, "Внешний аналоговый вход 11", "External analog input 11", 4, 4, 196},
    {1272, "Внешний аналоговый вход 12", "External analog input 12", 4, 4, 197},
    {1273, "Внешний аналоговый вход 13", "External analog input 13", 4, 4, 198},
    {1274, "Внешний аналоговый вход 14", "External analog input 14", 4, 4, 199},
    {1275, "Внешний аналоговый вход 15", "External analog input 15", 4, 4, 200},
    {1281, "Внешний частотный вход 1", "External frequency input 1", 4, 4, 201},
    {1282, "Внешний частотный вход 2", "External frequency input 2", 4, 4, 202},
    {1283, "Внешний частотный вход 3", "External frequency input 3", 4, 4, 203},
    {1284, "Внешний частотный вход 4", "External frequency input 4", 4, 4, 204},
    {1285, "Внешний частотный вход 5", "External frequency input 5", 4, 4, 205},
    {1286, "Внешний частотный вход 6", "External frequency input 6", 4, 4, 206},
    {1287, "Внешний частотный вход 7", "External frequency input 7", 4, 4, 207},
    {1288, "Внешний частотный вход 8", "External frequency input 8", 4, 4, 208},
    {1289, "Внешний частотный вход 9", "External frequency input 9", 4, 4, 209},
    {1290, "Внешний частотный вход 10", "External frequency input 10", 4, 4, 210},
    {1291, "Внешний частотный вход 11", "External frequency input 11", 4, 4, 211},
    {1292, "Внешний частотный вход 12", "External frequency input 12", 4, 4, 212},
    {1293, "Внешний частотный вход 13", "External frequency input 13", 4, 4, 213},
    {1294, "Внешний частотный вход 14", "External frequency input 14", 4, 4, 214},
    {1295, "Внешний частотный вход 15", "External frequency input 15", 4, 4, 215},
    {1301, "Внешний импульсный вход 1", "External pulse input 1", 4, 3, 216},
    {1302, "Внешний импульсный вход 2", "External pulse input 2", 4, 3, 217},
    {1303, "Внешний импульсный вход 3", "External pulse input 3", 4, 3, 218},
    {1304, "Внешний импульсный вход 4", "External pulse input 4", 4, 3, 219},
    {1305, "Внешний импульсный вход 5", "External pulse input 5", 4, 3, 220},
    {1306, "Внешний импульсный вход 6", "External pulse input 6", 4, 3, 221},
    {1307, "Внешний импульсный вход 7", "External pulse input 7", 4, 3, 222},
    {1308, "Внешний импульсный вход 8", "External pulse input 8", 4, 3, 223},
    {1309, "Внешний импульсный вход 9", "External pulse input 9", 4, 3, 224},
    {1310, "Внешний импульсный вход 10", "External pulse input 10", 4, 3, 225},
    {1311, "Внешний импульсный вход 11", "External pulse input 11", 4, 3, 226},
    {1312, "Внешний импульсный вход 12", "External pulse input 12", 4, 3, 227},
    {1313, "Внешний импульсный вход 13", "External pulse input 13", 4, 3, 228},
    {1314, "Внешний импульсный вход 14", "External pulse input 14", 4, 3, 229},
    {1315, "Внешний импульсный вход 15", "External pulse input 15", 4, 3, 230},
    {1321, "Внешний цифровой вход 1", "External digital input 1", 1, 7, 206},
    {1322, "Внешний цифровой вход 2", "External digital input 2", 1, 7, 207},
    {1323, "Внешний цифровой вход 3", "External digital input 3", 1, 7, 208},
    {1324, "Внешний цифровой вход 4", "External digital input 4", 1, 7, 209},
    {1325, "Внешний цифровой вход 5", "External digital input 5", 1, 7, 210},
    {1326, "Внешний цифровой вход 6", "External digital input 6", 1, 7, 211},
    {1327, "Внешний цифровой вход 7", "External digital input 7", 1, 7, 212},
    {1328, "Внешний цифровой вход 8", "External digital input 8", 1, 7, 213},
    {1329, "Внешний цифровой вход 9", "External digital input 9", 1, 7, 214},
    {1330, "Внешний цифровой вход 10", "External digital input 10", 1, 7, 215},
    {1331, "Внешний цифровой вход 11", "External digital input 11", 1, 7, 216},
    {1332, "Внешний цифровой вход 12", "External digital input 12", 1, 7, 217},
    {1333, "Внешний цифровой вход 13", "External digital input 13", 1, 7, 218},
    {1334, "Внешний цифровой вход 14", "External digital input 14", 1, 7, 219},
    {1335, "Внешний цифровой вход 15", "External digital input 15", 1, 7, 220},
    {1341, "Внешний цифровой выход 1", "External digital output 1", 1, 7, 221},
    {1342, "Внешний цифровой выход 2", "External digital output 2", 1, 7, 222},
    {1343, "Внешний цифровой выход 3", "External digital output 3", 1, 7, 223},
    {1344, "Внешний цифровой выход 4", "External digital output 4", 1, 7, 224},
    {1345, "Внешний цифровой выход 5", "External digital output 5", 1, 7, 225},
    {1346, "Внешний цифровой выход 6", "External digital output 6", 1, 7, 226},
    {1347, "Внешний цифровой выход 7", "External digital output 7", 1, 7, 227},
    {1348, "Внешний цифровой выход 8", "External digital output 8", 1, 7, 228},
    {1349, "Внешний цифровой выход 9", "External digital output 9", 1, 7, 229},
    {1350, "Внешний цифровой выход 10", "External digital output 10", 1, 7, 230},
    {1351, "Внешний цифровой выход 11", "External digital output 11", 1, 7, 231},
    {1352, "Внешний цифровой выход 12", "External digital output 12", 1, 7, 232},
    {1353, "Внешний цифровой выход 13", "External digital output 13", 1, 7, 233},
    {1354, "Внешний цифровой выход 14", "External digital output 14", 1, 7, 234},
    {1355, "Внешний цифровой выход 15", "External digital output 15", 1, 7, 235},
    {2001, "MCC", "MCC", 2, 2, 121},
    {2002, "MNC", "MNC", 2, 2, 122},
    {2003, "LAC", "LAC", 4, 3, 123},
    {2004, "CELLID", "CELLID", 4, 3, 124},
    {2005, "Уровень сигнала GSM", "GSM signal level", 1, 1, 125},
    {2006, "Баланс SIM", "SIM balance", 2, 2, 126},
    {2007, "Датчик глушения GSM", "GSM jamming sensor", 1, 7, 102},
    {2008, "Передано Кб на сервер 1", "Server 1 TX kbytes", 4, 3, 127},
    {2009, "Передано Кб на сервер 2", "Server 2 TX kbytes", 4, 3, 128},
    {2010, "Передано Кб на сервер 3", "Server 3 TX kbytes", 4, 3, 129},
    {2011, "Передано Кб на сервер 4", "Server 4 TX kbytes", 4, 3, 130},
    {2012, "Принято байт от сервера 1", "Server 1 RX kbytes", 4, 3, 131},
    {2013, "Принято байт от сервера 2", "Server 2 RX kbytes", 4, 3, 132},
    {2014, "Принято байт от сервера 3", "Server 3 RX kbytes", 4, 3, 133},
    {2015, "Принято байт от сервера 4", "Server 4 RX kbytes", 4, 3, 134},
    {2101, "CAN: Суммарное время работы двигателя, мин.", "CAN engine uptime, min.", 4, 3, 151},
    {2102, "CAN: Суммарное время работы двигателя (до сброса), мин.", "CAN engine uptime before reset, min.", 4, 3, 152},
    {2103, "CAN: Полный пробег, км.", "CAN odometer, km.", 4, 4, 153},
    {2104, "CAN: Полный пробег (до сброса), км", "CAN odometer before reset, km.", 4, 4, 154},
    {2105, "CAN: Общее потребление топлива, л.", "CAN fuel consumption, l.", 4, 4, 155},
    {2106, "CAN: Общее потребление топлива (до сброса), л.", "CAN fuel consumption before reset, l.", 4, 4, 156},
    {2107, "CAN: Уровень топлива, %", "CAN fuel level, %", 1, 1, 157},
    {2108, "CAN: Уровень топлива, л", "CAN fuel level, l", 2, 2, 158},
    {2109, "CAN: Обороты двигателя, rpm", "CAN RPM", 2, 2, 159},
    {2110, "CAN: Температура двигателя", "CAN engine temperature", 4, 4, 160},
    {2111, "CAN: Скорость", "CAN vehicle speed", 1, 1, 161},
    {2112, "CAN: Нагрузка на ось 1, кг", "CAN axle 1 load", 2, 2, 162},
    {2113, "CAN: Нагрузка на ось 2, кг", "CAN axle 2 load", 2, 2, 163},
    {2114, "CAN: Нагрузка на ось 3, кг", "CAN axle 3 load", 2, 2, 164},
    {2115, "CAN: Нагрузка на ось 4, кг", "CAN axle 4 load", 2, 2, 165},
    {2116, "CAN: Нагрузка на ось 5, кг", "CAN axle 5 load", 2, 2, 166},
    {2117, "CAN: Мгновенный расход топлива, л/ч", "CAN instant fuel consumption, l/h", 4, 4, 167},
    {2118, "CAN: Уровень жидкости AdBlue, %", "CAN AdBlue level, %", 1, 1, 168},
    {2119, "CAN: Уровень жидкости AdBlue, л", "CAN AdBlue level, l.", 2, 2, 169},
    {2120, "CAN: Время сбора урожая, мин.", "CAN harvesting time, min.", 4, 3, 170},
    {2121, "CAN: Убранная площадь, Га", "CAN harvested area, hectare", 4, 4, 171},
    {2122, "CAN: Эффективность уборки, Га/ч", "CAN harvesting efficiency", 4, 4, 172},
    {2123, "CAN: Количество убранного зерна, кг.", "CAN harvested grain, kg", 4, 3, 173},
    {2124, "CAN: Влажность зерна, %", "CAN grain moisture, %", 1, 1, 174},
    {2125, "CAN: Положение педали акселератора, %", "CAN accelerator, %", 1, 1, 175},
    {2126, "CAN: Нагрузка двигателя, %", "CAN engine load, %", 1, 1, 176},
    {2127, "CAN: Обороты молотильного барабана, rpm", "CAN tresher rpm", 2, 2, 177},
    {2128, "CAN: Отброшенное состояние подбарабанья, мм", "CAN concave dropped, mm", 1, 1, 178},
    {2129, "CAN: Пробег до сервисного обслуживания", "CAN mileage before maintanence, km", 4, 3, 179},
    {2130, "CAN: Превышение пробега до сервисного обслуживания", "CAN mileage exceeding, km", 4, 3, 180},
    {2131, "CAN: Пробег после сервисного обслуживания", "CAN mileage after maintanence, km", 4, 3, 181},
    {2132, "CAN: Время до сервисного обслуживания", "CAN time before maintanence", 2, 2, 182},
    {2133, "CAN: Время превышения сервисного обслуживания", "CAN maintanence exceeding time", 2, 2, 183},
    {2134, "CAN: Время после сервисного обслуживания", "CAN time after last maintanence", 2, 2, 184},
    {2151, "CAN: СТОП", "CAN STOP indicator", 1, 7, 111},
    {2152, "CAN: Давление/уровень масла", "CAN oil pressure/level indicator", 1, 7, 112},
    {2153, "CAN: Температура/уровень хладагента", "CAN antifreeze indicator", 1, 7, 113},
    {2154, "CAN: Система ручного тормоза", "CAN hand break indicator", 1, 7, 114},
    {2155, "CAN: Заряд батареи", "CAN battery indicator", 1, 7, 115},
    {2156, "CAN: AIRBAG", "CAN airbag indicator", 1, 7, 116},
    {2157, "CAN: Check engine", "CAN check engine indicator", 1, 7, 117},
    {2158, "CAN: Неисправность освещения", "CAN light fault indicator", 1, 7, 118},
    {2159, "CAN: Низкое давление воздуха в шинах", "CAN low tire pressure", 1, 7, 119},
    {2160, "CAN: Изношенные тормозные колодки", "CAN brake pads indicator", 1, 7, 120},
    {2161, "CAN: Предупреждение", "CAN warning", 1, 7, 121},
    {2162, "CAN: ABS (антиблокировочная система)", "CAN ABS indicator", 1, 7, 122},
    {2163, "CAN: Низкий уровень топлива", "CAN low fuel level indicator", 1, 7, 123},
    {2165, "CAN: ESP", "CAN ESP indicator", 1, 7, 124},
    {2166, "CAN: Индикатор запальной свечи", "CAN spark plug indicator", 1, 7, 125},
    {2167, "CAN: FAP (Фильтр макрочастиц)", "CAN FAP indicator", 1, 7, 126},
    {2168, "CAN: Электрическая регулировка давления", "CAN electronic pressure control indicator", 1, 7, 127},
    {2169, "CAN: Габаритные огни", "CAN parking lights indicator", 1, 7, 128},
    {2170, "CAN: Ближний свет фар", "CAN dipped headlights", 1, 7, 129},
    {2171, "CAN: Дальний свет фар", "CAN high beam headlights", 1, 7, 130},
    {2172, "CAN: Ремень безопасности пассажира", "CAN passengers safety belt indicator", 1, 7, 131},
    {2173, "CAN: Ремень безопасности водителя", "CAN drivers safety belt indicator", 1, 7, 132},
    {2201, "CAN: Ключ в замке зажигания ", "CAN key in ignition lock", 1, 7, 133},
    {2202, "CAN: Зажигание", "CAN ignition", 1, 7, 134},
    {2203, "CAN: Динамическое зажигание", "CAN dynamic ignition", 1, 7, 135},
    {2204, "CAN: Webasto", "CAN webasto", 1, 7, 136},
    {2205, "CAN: Автомобиль закрыт с заводского пульта управления", "CAN car is closed with the remote control", 1, 7, 137},
    {2206, "CAN: Тревога заводской сигнализации", "CAN car alarm", 1, 7, 138},
    {2207, "CAN: Заводская сигнализация эмулируется модулем", "CAN car alarm emulated by module", 1, 7, 139},
    {2208, "CAN: Коробка передач в положение P", "CAN gearbox in position P", 1, 7, 140},
    {2209, "CAN: Задействован ручной тормоз", "CAN hand brake", 1, 7, 141},
    {2210, "CAN: Задействован ножной тормоз", "CAN brake pedal", 1, 7, 142},
    {2211, "CAN: Двигатель заведен", "CAN engine is on", 1, 7, 143},
    {2212, "CAN: Включена задняя передача", "CAN rear gear", 1, 7, 144},
    {2213, "CAN: Дверь водителя открыта", "CAN drivers door opened", 1, 7, 145},
    {2214, "CAN: Пассажирская дверь открыта", "CAN passengers door open", 1, 7, 146},
    {2215, "CAN: Левая задняя дверь открыта", "CAN rear left door opened", 1, 7, 147},
    {2216, "CAN: Правая задняя дверь открыта", "CAN rear right door opened", 1, 7, 148},
    {2217, "CAN: Капот открыт", "CAN hood opened", 1, 7, 149},
    {2218, "CAN: Крышка багажника открыта", "CAN trunk opened", 1, 7, 150},
    {2219, "CAN: Состояние заводской сигнализации", "CAN car alarm state", 1, 7, 151},
    {2220, "CAN: CAN-модуль вошел в режим «sleep»", "CAN module in sleep mode", 1, 7, 152},
    {2251, "CAN: Молотильный барабан включён", "CAN tresher on", 1, 7, 153},
    {2252, "CAN: Включена выгрузная труба", "CAN unload pipe on", 1, 7, 154},
    {2294, "CAN: Включена первая передняя гидравлика", "CAN first front hydraulics is on", 1, 7, 155},
    {2295, "CAN: Включена вторая передняя гидравлика", "CAN second front hydraulics is on", 1, 7, 156},
    {2296, "CAN: Включена трятья передняя гидравлика", "CAN third front hydraulics is on", 1, 7, 157},
    {2297, "CAN: Включена четвертая передняя гидравлика", "CAN four front hydraulics is on", 1, 7, 158},
    {2298, "CAN: Включена первая задняя гидравлика", "CAN first rear hydraulics is on", 1, 7, 159},
    {2299, "CAN: Включена вторая задняя гидравлика", "CAN second rear hydraulics is on", 1, 7, 160},
    {2300, "CAN: Включена третья задняя гидравлика", "CAN third rear hydraulics is on", 1, 7, 161},
    {2301, "CAN: Включена четвертая задняя гидравлика", "CAN four rear hydraulics is on", 1, 7, 162},
    {2253, "CAN: Включен задний блок отбора мощности", "CAN rear power takeoff is on", 1, 7, 163},
    {2254, "CAN: Включен передний блок отбора мощности", "CAN front power takeoff is on", 1, 7, 164},
    {2255, "CAN: Чрезмерный люфт под молотильным барабаном", "CAN excessive gap under tresher", 1, 7, 165},
    {2256, "CAN: Открыт вход в зерновой бункер", "CAN entrance to the grain bunker is opened", 1, 7, 166},
    {2257, "CAN: Бункер зерна 100%", "CAN grain bunker 100%", 1, 7, 167},
    {2258, "CAN: Бункер зерна 70%", "CAN grain bunker 70%", 1, 7, 168},
    {2259, "CAN: Засорен фильтр масла гидравлической системы", "CAN hydraulic system oil filter is clogged", 1, 7, 169},
    {2260, "CAN: Низкое давление масла гидравлической системы", "CAN hydraulic system low oil pressure", 1, 7, 170},
    {2261, "CAN: Низкий уровень масла гидравлического", "CAN hydraulic system oil level is low", 1, 7, 171},
    {2262, "CAN: Засорен фильтр гидросистемы тормозов", "CAN brake hydraulic system filter is clogged", 1, 7, 172},
    {2263, "CAN: Засорен масляный фильтр двигателя", "CAN engine oil filter is clogged", 1, 7, 173},
    {2264, "CAN: Засорен топливный фильтр", "CAN fuel filter is clogged", 1, 7, 174},
    {2265, "CAN: Засорен воздушный фильтр", "CAN air filter is clogged", 1, 7, 175},
    {2266, "CAN: Аварийная температура масла в гидросистеме ходовой части", "CAN chassis hydraulic system oil temperature alarm", 1, 7, 176},
    {2267, "CAN: Аварийная температура масла в гидросистеме силовых цилиндров", "CAN power cylinders hydraulic system oil temperature alarm", 1, 7, 177},
    {2268, "CAN: Аварийное давление масла в двигателе", "CAN engine oil pressure alarm", 1, 7, 178},
    {2269, "CAN: Аварийный уровень охлаждающей жидкости", "CAN coolant level alarm", 1, 7, 179},
    {2270, "CAN: Переливная секция гидроблока", "CAN hydraulic unit transfusion section", 1, 7, 180},
    {2271, "CAN: Включен привод выгрузного шнека при слож. выгрузн. трубе", "CAN unload auger gear is on", 1, 7, 181},
    {2272, "CAN: Оператор отсутствует", "CAN no operator", 1, 7, 182},
    {2273, "CAN: Забивание соломотряса", "CAN straw rake is clogged", 1, 7, 183},
    {2274, "CAN: Наличие воды в топливе", "CAN water in fuel", 1, 7, 184},
    {2275, "CAN: Обороты вентилятора очистки", "CAN cleaning fan is on", 1, 7, 185},
    {2276, "CAN: Обороты барабана", "CAN drum is on", 1, 7, 186},
    {2277, "CAN: Низкий уровень воды в баке", "CAN water level in tank is low", 1, 7, 187},
    {2278, "CAN: Автономный двигатель заведен", "CAN autonomous engine is on", 1, 7, 188},
    {2279, "CAN: Правый джойстик вправо", "CAN right joystick in right position", 1, 7, 189},
    {2280, "CAN: Правый джойстик влево", "CAN right joystick in left position", 1, 7, 190},
    {2281, "CAN: Правый джойстик вперед", "CAN right joystick in front position", 1, 7, 191},
    {2282, "CAN: Правый джойстик назад", "CAN right joystick in rear position", 1, 7, 192},
    {2283, "CAN: Левый джойстик вправо", "CAN left joystick in right position", 1, 7, 193},
    {2284, "CAN: Левый джойстик влево", "CAN left joystick in left position", 1, 7, 194},
    {2285, "CAN: Левый джойстик вперед", "CAN left joystick in front position", 1, 7, 195},
    {2286, "CAN: Левый джойстик назад", "CAN left joystick in rear position", 1, 7, 196},
    {2287, "CAN: Щетка включена", "CAN brush is on", 1, 7, 197},
    {2288, "CAN: Подача воды включена", "CAN water supply is on", 1, 7, 198},
    {2289, "CAN: Пылесос", "CAN vacuum cleaner is on", 1, 7, 199},
    {2290, "CAN: Выгрузка из бункера", "CAN unloading from the bunker", 1, 7, 200},
    {2291, "CAN: Мойка высокого давления (Kерхер)", "CAN karcher is on", 1, 7, 201},
    {2292, "CAN: Рассеивание соли (песка) включено", "CAN salt diffusion", 1, 7, 202},
    {2293, "CAN: Низкий уровень соли (песка) в баке", "CAN salt low level", 1, 7, 203},
    {2302, "CAN: Включёна передняя трехточечная система подвески", "CAN front three-point suspension system is on", 1, 7, 204},
    {2303, "CAN: Включёна задняя трехточечная система подвески", "CAN rear three-point suspension system", 1, 7, 205},
    {2998, "CAN: Инфо о загрузчике", "CAN bootloader info", 36, 6, 65535},
    {2999, "CAN: Процент обновления CAN", "CAN FW updating percent", 4, 4, 185},
    {1650, "Сканнер радиометок на связи", "NRF beacon scanner online", 1, 1, 65535},
    {1651, "Хотя бы одна авторизованная метка в поле видимости", "Authorized NRF beacon(s) is visible", 1, 1, 65535},
    {1652, "Группа радиометок 1", "NRF beacons group 1", 4, 3, 65535},
    {1653, "Состояние батарей группы радиометок 1", "NRF beacons group 1 battry state", 4, 3, 65535},
    {1654, "Группа радиометок 2", "NRF beacons group 2", 4, 3, 65535},
    {1655, "Состояние батарей группы радиометок 2", "NRF beacons group 2 battry state", 4, 3, 65535},
    {1656, "Группа радиометок 3", "NRF beacons group 3", 4, 3, 65535},
    {1657, "Состояние батарей группы радиометок 3", "NRF beacons group 3 battry state", 4, 3, 65535},
    {1670, "Весы Тензо-М на связи", "Tenzo-M weight online", 1, 1, 65535},
    {1671, "Тензо-М вес нетто (сырые данные)", "Tenzo-M netto (raw data)", 4, 3, 65535},
    {1672, "Тензо-М вес брутто (сырые данные)", "Tenzo-M gross (raw data)", 4, 3, 65535},
};

// The table as the rest of the program sees it, plus what can only be known after laying it out.
// Built once and then const, so readers on different threads share it without a lock.
struct Dictionary {
    // Same order and positions as kRows, so an index into one is an index into the other.
    std::array<TParamInfo, kParamCount> params{};
    // Bytes needed for the slots and both gaps; the device type and proto_ver take none of them.
    int store_size = 0;
    // Start of two 4-byte places with no parameter id. It stays -1 if the table has no row 1004,
    // and analog_output_slot adds to it without a test, so that row must remain.
    int analog_outputs = -1;
    // Start of two 1-byte places for digital outputs 3 and 4; it needs row 1062 in the same way.
    int extra_digital_outputs = -1;

    // Lays the values out back to back, without padding. The first rows show it: id 1 gets no
    // slot, id 2 gets 0 and moves the offset to 50, id 3 gets 50 and moves it to 86, id 4 gets 86,
    // id 5 gets 136. Slots are not aligned (id 13, four bytes wide, lands on 187), so a value has
    // to be copied out with memcpy, as DeviceData does, and not read through a cast pointer.
    Dictionary()
    {
        int offset = 0;
        for (int i = 0; i < kParamCount; ++i) {
            const Row &r = kRows[i];
            // -1 marks a value kept outside the store; write_slot ignores it and read_slot answers
            // it with zeros.
            int slot = -1;
            // The device type has its own member in DeviceData and proto_ver is a constant, so
            // neither may take up bytes. Skipping them keeps the rows around them adjacent: id 11
            // ends at 187 and id 13 begins at 187.
            if (r.id != kParamDeviceType && r.id != kParamProtoVer) {
                slot = offset;
                offset += r.size;
            }
            // The row's size has been added to offset by now, so the saved slot is used, not
            // offset.
            params[i] = TParamInfo{r.id, r.ru, r.en, r.size, r.type, r.aux, slot};
            // Row 1004 has slot 315 and ends at 319. The gap is opened after it, so analog output
            // 1 is at 319, output 2 at 323, and the next row, 1041, starts at 327. Moving this
            // test before the slot is taken would put the gap in front of 1004 instead.
            if (r.id == 1004) {
                analog_outputs = offset;
                offset += 2 * 4;
            } else if (r.id == 1062) {
                // Row 1061 is at 331 and 1062 at 332, which makes this 333: the four digital
                // outputs end up in four neighbouring bytes, 331 to 334, and 1081 follows at 335.
                extra_digital_outputs = offset;
                offset += 2;
            }
        }
        // Taken after the last row, when offset is one past the last used byte. DeviceData's
        // constructor allocates exactly this much, and its bounds tests compare against it.
        store_size = offset;
    }
};

const Dictionary &dictionary()
{
    // A function-local static is built at the first call, which lets static initialisers elsewhere
    // use the dictionary before main. C++ makes a second thread wait until the first has finished
    // the constructor.
    static const Dictionary d;
    return d;
}

// Shared body of the two language getters, which differ in the english flag alone. Each output
// pointer may be null and is then skipped, so a caller can ask for just the slot without paying
// for the text conversion. The result is the value's size in bytes, and as no row has size 0, a
// result of 0 means that the id is unknown.
quint8 lookup(quint16 id, bool english, QByteArray *name, int *slot, quint8 *type, quint16 *aux)
{
    const TParamInfo *p = find_param(id);
    // Leaves the outputs as they were, so the caller must look at the result before using them.
    if (!p)
        return 0;
    if (name) {
        *name = encode_cp1251(QString::fromUtf8(english ? p->name_en : p->name_ru));
        // The zero becomes part of the array's size: IMEI gives 5 bytes, not 4. A caller that
        // shows or compares the text has to leave the last byte out.
        name->append('\0');
    }
    if (slot)
        *slot = p->slot;
    if (type)
        *type = p->type;
    if (aux)
        *aux = p->aux;
    return p->size;
}

} // namespace

// Points at the first of kParamCount entries, in table order. The entries live as long as the
// dictionary does, so the pointer can be kept, and indexes from param_index and state_group_range
// apply to it.
const TParamInfo *param_table()
{
    return dictionary().params.data();
}

// Position of an id in the table: 2 gives 1, 20 gives 19, 101 gives 20, and 21, which has no row,
// gives -1. Position 0 is a real answer, that of id 1, so test for a negative result and not for
// zero.
int param_index(quint16 id)
{
    const auto &params = dictionary().params;
    // A plain scan, because the table is not in id order and a binary search could miss rows such
    // as 2253 or 1650.
    for (int i = 0; i < kParamCount; ++i)
        if (params[i].id == id)
            return i;
    return -1;
}

// The lookup that the other id-based functions build on. The pointer refers to the shared table
// and is not owned by the caller; it stays valid across later calls, since the array is not
// changed or moved once built. DeviceData's CAN bootloader methods use the result without a null
// test, so the row with that id has to stay.
const TParamInfo *find_param(quint16 id)
{
    const int i = param_index(id);
    return i < 0 ? nullptr : &dictionary().params[i];
}

// Asked for id 5, it returns 16 and sets slot 136, type 5 and aux 65535.
quint8 get_param_ru(quint16 id, QByteArray *name, int *slot, quint8 *type, quint16 *aux)
{
    return lookup(id, false, name, slot, type, aux);
}

// Only the name differs from get_param_ru. For 1121 the result is 2, with slot 351, type 2 and aux
// 61.
quint8 get_param_en(quint16 id, QByteArray *name, int *slot, quint8 *type, quint16 *aux)
{
    return lookup(id, true, name, slot, type, aux);
}

// Turns a group number into the first and last table positions of that group, both inclusive.
// Group 0 runs from id 2 to id 20 and gives 1 and 19; group 1, from 101 to 166, gives 20 and 85.
// The range counts rows, not ids, so gaps in the numbering do no harm: 2164 has no row and takes
// no position. Positions 0 and 0 come back for a bad group number, for group 9 (id 1 itself) and
// for group 11, whose ids have no rows, so the result alone does not tell these apart.
void state_group_range(int group, int *first, int *last)
{
    // A pair's place in this list is the group number, so inserting a pair renumbers those behind
    // it. For a real range both ends must name rows, the first standing earlier in the table; if
    // just one is found, the other end stays 0. Order between them is free: 2294 to 2301 stand out
    // of sequence, yet still between 2251 and 2303, so group 7 takes them in.
    static const quint16 kGroups[kStateGroupCount][2] = {
        {2, 20},      {101, 166},   {1001, 1258}, {2001, 2015}, {2101, 2134},
        {2151, 2173}, {2201, 2220}, {2251, 2303}, {2998, 2999}, {1, 1},
        {1261, 1355}, {1401, 1506}, {1650, 1657},
    };
    *first = 0;
    *last = 0;
    // The outputs are already 0 here, so a bad number still leaves defined values. Both pointers
    // must be valid, as they are written without a test.
    if (group < 0 || group >= kStateGroupCount)
        return;
    // Position 0 is never compared and a later duplicate would win: the engine
    // relies on unknown ids falling back to position 0.
    const auto &params = dictionary().params;
    for (int i = 1; i < kParamCount; ++i) {
        if (params[i].id == kGroups[group][0])
            *first = i;
        if (params[i].id == kGroups[group][1])
            *last = i;
    }
}

// The length DeviceData gives its store vector. It grows with each row that has a slot, so it has
// to be asked for, not copied as a number.
int state_store_size()
{
    return dictionary().store_size;
}

// Place of analog output 1 or 2 in the store. These have no parameter id, so find_param cannot
// reach them and their place is computed from the gap the constructor left. Output 1 gives 319 and
// output 2 gives 323; other numbers give -1.
int analog_output_slot(int n)
{
    if (n < 1 || n > 2)
        return -1;
    return dictionary().analog_outputs + (n - 1) * 4;
}

// Place of the nth item in a run of numbered parameters, from the first one's slot and size. Fuel
// sensor 3 is family_slot(1141, 3): 353 + 2 * 4 = 361, the slot of 1143. There is no upper limit
// on n, so the caller keeps it within the family: for the four digital inputs from 1041, n = 5
// gives 331, which belongs to digital output 1.
int family_slot(quint16 first_id, int n)
{
    const TParamInfo *p = find_param(first_id);
    // Tested before the arithmetic: an unknown first id has no entry to read, and adding to a slot
    // of -1 could yield a place that belongs to another value.
    if (!p || p->slot < 0 || n < 1)
        return -1;
    return p->slot + (n - 1) * p->size;
}

// Place of digital output 1 to 4. Outputs 1 and 2 have table rows, 1061 and 1062; 3 and 4 live in
// the gap behind them, so callers need not know that the four are of two kinds.
int digital_output_slot(int n)
{
    if (n < 1 || n > 4)
        return -1;
    // Outputs 1 and 2 give 331 and 332 by way of the table, 3 and 4 give 333 + 0 and 333 + 1. The
    // step is 1 because each state takes one byte.
    return n <= 2 ? family_slot(1061, n) : dictionary().extra_digital_outputs + (n - 3);
}
