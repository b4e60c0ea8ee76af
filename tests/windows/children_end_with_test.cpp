// On Windows the programs a test starts (pexo-sim, pexo-tool, the journal's
// worker) end with it, however it ends: killed at its time-out it would
// otherwise leave them running, as nothing there ends a process's children
// with it. Linked into every test program of the Windows build.
#include <windows.h>

namespace {

struct ChildrenEndWithTest {
    ChildrenEndWithTest()
    {
        // Whatever the test starts is in its job; the job's one handle is the
        // test's, closed as the test ends, and its closing ends what is left.
        HANDLE job = CreateJobObjectW(nullptr, nullptr);
        if (!job)
            return;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)
            || !AssignProcessToJobObject(job, GetCurrentProcess()))
            CloseHandle(job);
    }
};

const ChildrenEndWithTest children_end_with_test;

} // namespace
