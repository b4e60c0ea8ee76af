// The engine's requests and one-shot commands, each described once: the
// dispatcher serves them in this table's order, pending_requests names them,
// a connection's end forgets them, and the state pages' buttons, the questions
// asked before them and pexo-tool's actions are read from here. Data only: no
// widgets, no engine.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// In the dispatcher's order; a row's place in the table is its value.
enum class ERequest : quint8 {
    StatePoll,
    DownloadSettings,
    UploadSettings,
    ReadSettingsCopy,
    StartAddKeys,
    StopAddKeys,
    StartAddTemp,
    StopAddTemp,
    Firmware,
    DownloadLog,
    ResetOdo,
    ResetTripcounter,
    ResetMotohours,
    ResetTraffic,
    ResetDevice,
    CleanBb,
    Tofactory,
    TakePhoto,
    BlinkerFlash,
    OpenDoors,
    CloseDoors,
    OpenDriverdoor,
    UploadCanFw,
    CanInfo,
    SetOutput,
    ResetOutput,
    SetExtOutput,
    ResetExtOutput,
    Identity,
};
constexpr int kRequestCount = int(ERequest::Identity) + 1;

enum class ERequestKind : quint8 {
    Operation,     // a transfer, a read or a learning mode, each with its own code
    Command,       // a one-shot command sent with no arguments
    CounterReset,  // parameters set to 32-bit 0 and written, in the row's order
    OutputSwitch,  // an output parameter set to the row's value and written
};

// What must hold besides a device being connected; until it does, the request
// stays pending.
enum class ERequestGate : quint8 {
    Always,
    Polling,  // state polling is switched on
    HasCan,   // the device type has a CAN co-processor
};

// Status texts in the engine's translation context; null where there is none.
struct TRequestTexts {
    const char *begin;
    const char *done;
    const char *cancelled;
    const char *failed;
};

struct TRequest {
    ERequest id;
    const char *flag;       // the engine's request flag or number
    ERequestKind kind;
    int operation;          // the usb_handler::Operation its end reports
    ERequestGate gate;
    bool cleared_after;     // the flag stays set while it is served, else it is cleared first
    // The request carries a number 1..numbers (a server, an output); 0: none.
    quint8 numbers;
    // Every number asked is served, each in its own step, in order (the
    // servers' traffic); else a later number replaces the one pending.
    bool each_number;
    quint8 command;         // a one-shot command's code
    // A counter reset's parameters (+ the number), written in this order; an
    // output's parameter is params[0] + its number. 0: none.
    quint16 params[2];
    quint8 value;           // an output's new state: 1 on, 0 off
    bool closes;            // done, the device starts over: the program ends the connection
    TRequestTexts texts;
    bool failure_in_russian;  // its failure text is shown untranslated
    // The state pages' button (MainWindow context), null where the pages have none.
    const char *button;
    // Asked before the request is made (MainWindow context): %1 the device,
    // %2 what a counter reset clears. Null: it is made at once.
    const char *question;
    // pexo-tool device ACTION and NAME: "command restart"; "reset traffic%1",
    // numbered 1..numbers in the name; "output N on", a name without %1 after
    // the number. Null: not offered.
    const char *tool_action;
    const char *tool_name;
};

// Every row, in the dispatcher's order.
const TRequest *request_rows();
const TRequest &request_info(ERequest id);

// As pending_requests() gives it: the flag without its "_req", then the number
// where the request carries one ("reset_odo", "reset_traffic 2", "set_output 3").
QString request_text(const TRequest &r, int number = 0);

// pexo-tool: the actions offered, in the table's order, each once; the rows
// offered under one action; the names of a "command" or "reset" row
// ("restart"; "traffic1" .. "traffic4"); the row and number behind an action
// and its NAME (null when there is none).
QStringList tool_actions();
QList<const TRequest *> tool_requests(const QString &action);
QStringList tool_names(const TRequest &r);
const TRequest *find_tool_request(const QString &action, const QString &name, int *number);
