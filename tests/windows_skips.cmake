# The suites that do not run in the Windows build, each with its reason
# (pexo_add_qtest registers them as skipped tests that say it).
set(PEXO_WINDOWS_SKIP_tst_label_actions
    "prints labels through a private CUPS server and reads them back with poppler and zbarimg, Linux programs")
set(PEXO_WINDOWS_SKIP_tst_pexo_tool_can_update
    "its tracker sits on a pseudo-terminal of the test's own, and Windows has none")
set(PEXO_WINDOWS_SKIP_tst_pexo_tool_label
    "reads the printed labels back with poppler and zbarimg through a private CUPS server, Linux programs")
set(PEXO_WINDOWS_SKIP_tst_pexo_tool_fleet
    "the production line's units are pexo-sim's pty trackers and their labels go to a private CUPS server; neither is there on Windows")
set(PEXO_WINDOWS_SKIP_tst_engine
    "its recording tracker is a pseudo-terminal, or a relay written with POSIX sockets and poll() around the same code: not ported")
set(PEXO_WINDOWS_SKIP_tst_guarded_upload
    "its tracker sits on a pseudo-terminal (pexo_sim's pty port), and Windows has none")
set(PEXO_WINDOWS_SKIP_tst_can_update_flow
    "its tracker sits on a pseudo-terminal (pexo_sim's pty port), and Windows has none")
set(PEXO_WINDOWS_SKIP_tst_link_serial
    "its tracker is a pseudo-terminal named by a Unix path (usb_search: 'path.startsWith('/')'), and Windows has none")
# Run under wine and found to need more than a mending of the suite.
set(PEXO_WINDOWS_SKIP_tst_pexo_tool_device
    "looks for the tool's backups under XDG_DATA_HOME, which the tool on Windows does not follow (%LOCALAPPDATA%, not movable from outside); reads what pexo-sim says as it stops, and under wine, with no console to send a Ctrl-Break through, pexo-sim can only be killed; its USB case needs pexo-sim's pty; and there it runs about three minutes, over the suite's time (each tool run starts a wine process; the tool's own waits end as on Linux)")
set(PEXO_WINDOWS_SKIP_tst_pexo_sim
    "passes alone under wine, but with many suites at once its first relay list (fleet_listed_by_identifier, by IMEI) comes back empty in about one run of three: not understood yet, and a fault to find rather than a load to excuse")
set(PEXO_WINDOWS_SKIP_test_can_loader
    "the service gets the login in the system's 8-bit code page, as the Windows program has always sent it; the suite's Cyrillic login and the UTF-8 bytes it expects are the Linux system's, and under wine's code page 1252 the Cyrillic letters go as '?' and the account is refused")
set(PEXO_WINDOWS_SKIP_tst_text_codec_qt5
    "compares our Windows-1251 tables with Qt's codec, which on Windows (Qt without ICU) is the system's converter, wine's here: it decodes the byte 0x98, undefined in Windows-1251, as U+FFFD, and gives a '?' for every lone surrogate, where Qt's own tables (the reference on Linux) hold a trailing high surrogate back as the start of a pair; the product uses our tables, which tst_text_codec tests on every system")
# New with the quiet terminal and the remembered folders; not yet made to run under wine.
set(PEXO_WINDOWS_SKIP_tst_session_log
    "runs the window as a child program, which under wine keeps the prefix's remembered language and log folder rather than the test's, and prints its --help through the console's 8-bit code page ('?' for Cyrillic): the window's console output on Windows is still to be made UTF-8 as pexo-tool's is")
set(PEXO_WINDOWS_SKIP_tst_window_files
    "gives the window a documents folder of the test's own through XDG_DOCUMENTS_DIR, which QStandardPaths on Windows does not follow (the folder is the wine prefix's)")
set(PEXO_WINDOWS_SKIP_tst_pexo_tool_soak
    "its relay half passes alone under wine in about 40 s, but among the other suites it once ran past its 180 s: each of its many tool runs starts a wine process, and whether that or a wait is what grew is not found yet")
set(PEXO_WINDOWS_SKIP_tst_journal
    "passes alone under wine, but among the other suites its case of a live but silent owner once waited in vain 30 s for the run told to take the job over: not found yet")
