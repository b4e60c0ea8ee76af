#pragma once
// Programs a test starts are named by ctest in the environment rather than
// compiled in: the build folder's path in an object would keep a clone in
// another folder from reusing it.

#include <QString>
#include <QtGlobal>

inline QString test_program(const char *variable)
{
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        qFatal("%s is not set: run the test through ctest", variable);
    return path;
}

inline QString pexo_tool_program() { return test_program("PEXO_TOOL"); }
inline QString pexo_sim_program() { return test_program("PEXO_SIM"); }
inline QString journal_worker_program() { return test_program("JOURNAL_WORKER"); }
inline QString pexo_configurator_program() { return test_program("PEXO_CONFIGURATOR"); }
