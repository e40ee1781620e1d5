#!/usr/bin/env python3
"""The Windows program under wine with the stand-in application library.

Each case starts korvala_iptv_player.exe through the launcher with a crafted
command line and reads back what the stand-in recorded: the arguments, the
paths, the window's placement and visibility, the view, the registrations,
the offered messages, the COM apartment and the exit code.

Usage: tst_win32_host.py BUILD_DIR   (WINEPREFIX set; an X display needed)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/win32")
WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine-run")
PLUGINS = ["MpvLibrariesPlugin", "VideoOutputPlugin", "PermissionRequestPlugin", "SystemVolumePlugin"]


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Run:
    def __init__(self, tail, switches="", actions="close", program=None, env=None):
        self.folder = tempfile.mkdtemp(dir=BUILD, prefix="case-")
        record = os.path.join(self.folder, "record.json")
        env = dict(os.environ, **(env or {}), KORVALA_STANDIN=switches, KORVALA_STANDIN_ACTIONS=actions,
                   KORVALA_STANDIN_RECORD=windows_path(record))
        hex_tail = tail.encode("utf-16-le", "surrogatepass").hex()
        program = program or os.path.join(BUILD, "korvala_iptv_player.exe")
        done = subprocess.run([WINE_RUN, os.path.join(BUILD, "launcher.exe"), "run", windows_path(program),
                               hex_tail], env=env, capture_output=True, timeout=120)
        self.code = done.returncode
        self.stderr = done.stderr.decode("utf-8", "replace")
        self.events = []
        if os.path.exists(record):
            with open(record, encoding="utf-8") as f:
                self.events = json.load(f)
        shutil.rmtree(self.folder, ignore_errors=True)

    def calls(self):
        return [e["call"] for e in self.events]

    def first(self, call):
        return next(e for e in self.events if e["call"] == call)

    def __repr__(self):
        return "exit %d\nstderr: %s\nevents:\n%s" % (self.code, self.stderr,
                                                    "\n".join(json.dumps(e) for e in self.events))


def setUpModule():
    # One wine server and its services for every start (each start would
    # otherwise bring up its own, about 4 s); they end with the module. The
    # services are started here with no pipe of a case to hold open.
    subprocess.run([WINE_RUN, "--prefix-only"], check=True)
    subprocess.run(["wineserver", "-p"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([WINE_RUN, os.path.join(BUILD, "launcher.exe")], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def tearDownModule():
    subprocess.run(["wineserver", "-k"])


class Win32Host(unittest.TestCase):
    def test_start_order_and_closing(self):
        r = Run(" --tv")
        self.assertEqual(r.code, 0, r)
        engine = r.first("create_engine")
        self.assertEqual(engine["library"], windows_path(os.path.join(BUILD, "data", "app.dll")))
        self.assertEqual(engine["assets"], windows_path(os.path.join(BUILD, "data", "assets")))
        self.assertEqual(engine["icu"], windows_path(os.path.join(BUILD, "data", "icudtl.dat")))
        self.assertIsNone(engine["entry_point"])
        self.assertEqual(engine["apartment"], "STA")

        # Engine, view of the client size, plug-ins in order, content, then
        # hidden until the first frame, shown after it.
        main = [c for c in r.calls() if c not in ("offered", "view_focused")]
        expected = (["korvala_engine_api", "get_dpi_for_monitor", "create_engine", "create_view_controller"] +
                    [c for name in PLUGINS for c in ["get_plugin_registrar"] +
                     (["register_builtin_plugin"] if name in PLUGINS[:2] else [])] +
                    ["set_next_frame_callback", "force_redraw", "frame", "after_frame",
                     "destroy_view_controller", "unloaded"])
        self.assertEqual(main, expected, r)
        self.assertEqual([e["name"] for e in r.events if e["call"] == "get_plugin_registrar"], PLUGINS)
        self.assertEqual([e["name"] for e in r.events if e["call"] == "register_builtin_plugin"], PLUGINS[:2])

        view = r.first("create_view_controller")
        self.assertEqual(view["host_window"], [10, 10, 1280, 720], r)  # 96 DPI
        self.assertFalse(view["host_visible"])
        self.assertTrue(view["parent_is_host"])
        content = r.first("set_next_frame_callback")
        self.assertEqual([view["width"], view["height"]], content["host_client"][2:])
        self.assertEqual(content["view"], content["host_client"], r)
        self.assertTrue(content["view_is_child"])
        self.assertTrue(content["view_has_focus"])
        self.assertFalse(r.first("frame")["host_visible"])
        self.assertTrue(r.first("after_frame")["host_visible"])
        self.assertIn("WM_CLOSE", [e["message"] for e in r.events if e["call"] == "offered"])
        self.assertFalse(r.first("unloaded")["host_class_registered"])

    def test_arguments(self):
        cases = [
            (' a "b c"  d', ["a", "b c", "d"]),
            (' "" x', ["", "x"]),
            (' a\\b "c\\"d" e\\\\"f g"', ["a\\b", 'c"d', "e\\f g"]),
            (' --data-dir "C:\\Users\\Zeynep Öz\\İçerik ığüşöç"', ["--data-dir", "C:\\Users\\Zeynep Öz\\İçerik ığüşöç"]),
            (" \U0001F3AC film", ["\U0001F3AC", "film"]),
            (" x \ud800 y", ["x", "", "y"]),
            ("", []),
        ]
        for tail, expected in cases:
            with self.subTest(tail=tail):
                r = Run(tail)
                self.assertEqual(r.code, 0, r)
                self.assertEqual(r.first("create_engine")["arguments"], expected, r)
                if "\ud800" in tail:
                    self.assertIn("argument 2 is not valid UTF-16", r.stderr)

    def test_placement_and_window_messages(self):
        r = Run("", switches="dpi=144", actions="resize,dpi-changed,font,close")
        self.assertEqual(r.code, 0, r)
        self.assertEqual(r.first("create_view_controller")["host_window"], [15, 15, 1920, 1080], r)
        resized = r.first("resized")
        self.assertEqual(resized["view"], resized["host_client"], r)
        self.assertEqual(resized["host_client"][:2], [0, 0])
        self.assertEqual(r.first("dpi_changed")["host_window"], [100, 120, 1920, 1080], r)
        offered = [e["message"] for e in r.events if e["call"] == "offered"]
        for message in ("WM_SIZE", "WM_DPICHANGED", "WM_FONTCHANGE"):
            self.assertIn(message, offered)
        calls = r.calls()
        self.assertLess(calls.index("dpi_changed"), calls.index("reload_system_fonts"))

    def test_colourisation_message(self):
        r = Run("", actions="theme-dark,colorization,theme-light,colorization,close")
        self.assertEqual(r.code, 0, r)
        # Wine answers no dark-mode attribute (null here): what the window sets
        # for each stored value is checked through the seam in tst_win32_window.
        sent = [e for e in r.events if e["call"] == "colorization_sent"]
        self.assertEqual(len(sent), 2, r)
        self.assertEqual([e["message"] for e in r.events if e["call"] == "offered"].count(
            "WM_DWMCOLORIZATIONCOLORCHANGED"), 2)

    def test_application_asks_to_close(self):
        r = Run("", actions="app-close")
        self.assertEqual(r.code, 0, r)
        calls = r.calls()
        self.assertLess(calls.index("close_requested"), calls.index("destroy_view_controller"))

    def test_failures_exit_1_and_say_why(self):
        cases = [
            ("fail-engine", "close", "the engine could not be created"),
            ("fail-view", "close", "the view could not be created"),
            ("entry-fails", "close", "the stand-in's entry failed"),
            ("", "entry-fails-later", "the stand-in gave up after its first frame"),
        ]
        for switches, actions, message in cases:
            with self.subTest(switches=switches, actions=actions):
                r = Run("", switches=switches, actions=actions)
                self.assertEqual(r.code, 1, r)
                self.assertIn(message, r.stderr)
                self.assertNotIn("after_frame", r.calls()[:-1] if switches else [])
                if switches:  # never shown
                    self.assertNotIn("frame", r.calls())
                self.assertFalse(r.first("unloaded")["host_class_registered"], r)

    def test_refused_data_folder(self):
        for tail in (' --data-dir ""', " --data-dir="):
            with self.subTest(tail=tail):
                r = Run(tail)
                self.assertEqual(r.code, 1, r)
                self.assertIn("--data-dir", r.stderr)
                self.assertNotIn("create_engine", r.calls())

    def test_library_cannot_be_loaded(self):
        # The launcher runs in BUILD, where missing_dependency.dll lies: a DLL
        # found only in the current folder must not be taken.
        program = os.path.join(BUILD, "korvala_iptv_player.exe")
        for name, library in (("no library", None), ("its own DLL missing", "needs_missing.dll")):
            with self.subTest(name):
                folder = tempfile.mkdtemp(dir=BUILD, prefix="install-")
                try:
                    os.mkdir(os.path.join(folder, "data"))
                    shutil.copy(program, folder)
                    if library:
                        shutil.copy(os.path.join(BUILD, library), os.path.join(folder, "data", "app.dll"))
                    r = Run("", program=os.path.join(folder, "korvala_iptv_player.exe"))
                finally:
                    shutil.rmtree(folder, ignore_errors=True)
                self.assertEqual(r.code, 1, r)
                self.assertIn("cannot load", r.stderr)
                self.assertIn("app.dll", r.stderr)
                self.assertEqual(r.events, [])

    def test_libraries_by_name_only_from_the_program_and_system(self):
        # missing_dependency.dll lies in BUILD, the current folder of every
        # start, and on PATH here: a library the application asks for by name
        # is looked for beside the program and in System32 only.
        program = os.path.join(BUILD, "korvala_iptv_player.exe")
        folder = tempfile.mkdtemp(dir=BUILD, prefix="install-")
        try:
            os.mkdir(os.path.join(folder, "data"))
            shutil.copy(program, folder)
            shutil.copy(os.path.join(BUILD, "data", "app.dll"), os.path.join(folder, "data", "app.dll"))
            r = Run("", switches="load-dll=missing_dependency.dll",
                    program=os.path.join(folder, "korvala_iptv_player.exe"),
                    env={"WINEPATH": windows_path(BUILD)})
            shutil.copy(os.path.join(BUILD, "missing_dependency.dll"), folder)
            beside = Run("", switches="load-dll=missing_dependency.dll",
                         program=os.path.join(folder, "korvala_iptv_player.exe"))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        self.assertEqual(r.code, 0, r)
        self.assertEqual(r.first("dll_loaded"), {"call": "dll_loaded", "name": "missing_dependency.dll",
                                                 "found": False}, r)
        # The same name beside the program is found: the search itself works.
        self.assertTrue(beside.first("dll_loaded")["found"], beside)

    def test_only_system_dlls_to_ship(self):
        # The C and C++ run times and winpthread are linked in.
        out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", os.path.join(BUILD, "korvala_iptv_player.exe")],
                             capture_output=True, text=True, check=True).stdout
        dlls = {line.split(":", 1)[1].strip().lower() for line in out.splitlines() if "DLL Name:" in line}
        self.assertTrue(dlls)
        self.assertLessEqual(dlls, {"kernel32.dll", "user32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
                                    "dwmapi.dll", "msvcrt.dll"}, dlls)

    def test_version_resource_and_manifest(self):
        env = dict(os.environ)
        done = subprocess.run([WINE_RUN, os.path.join(BUILD, "launcher.exe"), "resources",
                               windows_path(os.path.join(BUILD, "korvala_iptv_player.exe"))],
                              env=env, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        info = json.loads(done.stdout.decode("utf-8"))
        self.assertEqual(info["ProductName"], "Korvala IPTV Player")
        self.assertEqual(info["FileDescription"], "Korvala IPTV Player")
        self.assertEqual(info["CompanyName"], "Korvala")
        self.assertEqual(info["InternalName"], "korvala_iptv_player")
        self.assertEqual(info["OriginalFilename"], "korvala_iptv_player.exe")
        self.assertTrue(info["LegalCopyright"])
        self.assertEqual(info["fixed_file_version"], [1, 0, 47, 92])
        self.assertEqual(info["icon_101_size"], 256)
        manifest = info["manifest"]
        self.assertIn('level="asInvoker"', manifest)
        self.assertIn("PerMonitorV2", manifest)
        self.assertIn("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", manifest)  # Windows 10


if __name__ == "__main__":
    unittest.main(verbosity=2)
