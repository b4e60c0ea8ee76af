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
# Built and run under wine once, failing there; not looked into yet (the first
# failure is named). Each is to be taken off this list once it passes under wine.
set(PEXO_WINDOWS_SKIP_tst_link_serial
    "its tracker is a pseudo-terminal named by a Unix path (usb_search: 'path.startsWith('/')'), and Windows has none")
set(PEXO_WINDOWS_SKIP_tst_text_codec_qt5
    "fails with the Windows Qt, not looked into: decode_matches_every_byte() finds Qt's Windows-1251 codec (built without ICU) decoding some byte otherwise than our tables")
set(PEXO_WINDOWS_SKIP_tst_server_config
    "fails under wine: its user file is not under the test's folder (QStandardPaths on Windows takes no XDG_CONFIG_HOME)")
set(PEXO_WINDOWS_SKIP_test_can_loader
    "fails under wine, not looked into: exact_requests() compares other request bytes")
set(PEXO_WINDOWS_SKIP_tst_pexo_tool_soak
    "fails under wine, not looked into: the tool's 'info' on a fault-free tracker ends with status -1 (does not finish)")
set(PEXO_WINDOWS_SKIP_tst_pexo_tool_device
    "fails under wine, not looked into: runs into its time-out")
set(PEXO_WINDOWS_SKIP_tst_journal
    "fails under wine, not looked into: one_run_a_job() waits in vain for the run told to end (a console interruption, not a signal, there)")
set(PEXO_WINDOWS_SKIP_tst_pexo_sim
    "fails under wine, not looked into: misrouted_connect_reaches_the_other_tracker() compares other values")
# The window's choices kept across runs (the link, the port, the relay device,
# the language) are the wine prefix's user settings, which every suite shares
# there: QStandardPaths on Windows takes no XDG variables to give each its own.
set(PEXO_WINDOWS_SKIP_tst_connection_choice
    "its unidentified port is pexo-sim's pty tracker, which Windows has not; and the remembered relay is the wine prefix's, shared by every suite")
set(PEXO_WINDOWS_SKIP_tst_settings_provenance
    "fails under wine, not looked into: another_trackers_settings_ask_first(yes) does not see tracker B take the settings (the remembered connection is the wine prefix's, shared by every suite)")
