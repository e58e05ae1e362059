"""The program as installed on a Linux desktop: what `cmake --install` lays out, the
Debian package that CPack builds from the same rules, and the registration of the
quorvane-admin: scheme once that package is installed.

The package is installed for real with dpkg, but inside a private mount namespace
whose /usr, /etc and /var are overlays on the live ones: dpkg, the maintainer
scripts and the desktop tools all run as on a user's machine, and everything they
write vanishes with the namespace. Needs root (as in CI), desktop-file-utils,
appstream, xdg-utils, dpkg-dev and gio (libglib2.0-bin).
"""

import configparser
import json
import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
from functools import cache
from pathlib import Path

BUILD = Path(os.environ["QV_BUILD_DIR"])
SOURCE = Path(os.environ["QV_SOURCE_DIR"])
BINARY = Path(os.environ["QV_BINARY"])
VERSION = os.environ["QV_VERSION"]

APP_ID = "com.quorvane.sistemas.administrador"
DESKTOP_ID = APP_ID + ".desktop"
PACKAGE = "quorvane-admin"
PRODUCT_NAME = "Quorvane Administrador"
DESCRIPTION = "Quorvane Administrador \u2014 o painel do administrador como programa de mesa"
SCHEME_TYPE = "x-scheme-handler/quorvane-admin"
LINK = "quorvane-admin:abrir?ir=/app/administrador/"

# Every file an installation holds, relative to the prefix.
HICOLOR = "share/icons/hicolor"
ICON_SIZES = {f"{HICOLOR}/{n}x{n}/apps/{APP_ID}.png": n for n in (32, 128, 256)}
INSTALLED = {
    "bin/quorvane-admin",
    f"share/applications/{DESKTOP_ID}",
    f"share/metainfo/{APP_ID}.metainfo.xml",
    f"{HICOLOR}/scalable/apps/{APP_ID}.svg",
    "share/doc/quorvane-admin/TERMOS-DE-USO.rtf",
    "share/doc/quorvane-admin/copyright",
    *ICON_SIZES,
}

_work = None


def setUpModule():
    global _work
    _work = Path(tempfile.mkdtemp(prefix="qv-packaging-"))


def tearDownModule():
    shutil.rmtree(_work, ignore_errors=True)


def run(*argv, env=None, timeout=120):
    done = subprocess.run(argv, capture_output=True, text=True, env=env, timeout=timeout)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, argv))} failed ({done.returncode}):\n"
                             f"{done.stdout}{done.stderr}")
    return done.stdout


@cache
def staged_root():
    """A `cmake --install` of the build with prefix /usr into a staging folder."""
    root = _work / "stage"
    run("cmake", "--install", BUILD, "--prefix", "/usr", env={**os.environ, "DESTDIR": str(root)})
    return root


@cache
def debian_package():
    out = _work / "cpack"
    run("cpack", "-G", "DEB", "--config", BUILD / "CPackConfig.cmake", "-B", out, timeout=300)
    debs = list(out.glob("*.deb"))
    if len(debs) != 1:
        raise AssertionError(f"cpack should make one .deb, made {debs}")
    return debs[0]


def files_under(root):
    return {p.relative_to(root).as_posix() for p in root.rglob("*") if not p.is_dir()}


def desktop_entry(path):
    parser = configparser.RawConfigParser(delimiters=("=",), interpolation=None)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def png_size(path):
    head = path.read_bytes()[:24]
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path
    return struct.unpack(">II", head[16:24])


class InstalledTreeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = staged_root()
        cls.prefix = cls.root / "usr"

    def test_every_file_lands_in_its_standard_place(self):
        self.assertEqual(sorted(p.name for p in self.root.iterdir()), ["usr"])
        self.assertEqual(files_under(self.prefix), INSTALLED)
        self.assertTrue(os.access(self.prefix / "bin/quorvane-admin", os.X_OK))

    def test_desktop_entry_validates_and_handles_the_scheme(self):
        path = self.prefix / "share/applications" / DESKTOP_ID
        done = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))

        entry = desktop_entry(path)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], PRODUCT_NAME)
        self.assertEqual(entry["Terminal"], "false")
        # %u: the launcher passes the link as one argument of a new start.
        self.assertEqual(entry["Exec"].split(), ["quorvane-admin", "%u"])
        self.assertIn(SCHEME_TYPE, entry["MimeType"].rstrip(";").split(";"))
        # GTK names the window class after the executable; this ties windows to the entry.
        self.assertEqual(entry["StartupWMClass"], "quorvane-admin")
        icon = entry["Icon"]
        self.assertEqual(icon, APP_ID, "the program sets its window icon name to its identifier")
        for size_dir in ("32x32", "128x128", "256x256"):
            self.assertTrue((self.prefix / HICOLOR / size_dir / "apps" / f"{icon}.png").is_file())

    def test_metainfo_validates_and_points_at_the_installed_entry(self):
        path = self.prefix / "share/metainfo" / f"{APP_ID}.metainfo.xml"
        for argv in (["appstreamcli", "validate", "--no-net", "--pedantic", path],
                     # the tree check also follows the launchable to the desktop file
                     ["appstreamcli", "validate-tree", "--no-net", self.root]):
            with self.subTest(argv[1]):
                run(*argv)

        component = ET.parse(path).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("name"), PRODUCT_NAME)
        self.assertEqual(component.findtext("launchable[@type='desktop-id']"), DESKTOP_ID)
        self.assertEqual(component.findtext("provides/binary"), "quorvane-admin")
        releases = component.findall("releases/release")
        self.assertEqual([r.get("version") for r in releases][:1], [VERSION])
        self.assertRegex(releases[0].get("date", ""), r"^\d{4}-\d{2}-\d{2}$")

    def test_icons_have_the_size_of_their_folder(self):
        for rel, size in ICON_SIZES.items():
            with self.subTest(rel):
                self.assertEqual(png_size(self.prefix / rel), (size, size))
        svg = ET.parse(self.prefix / HICOLOR / "scalable/apps" / f"{APP_ID}.svg").getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(svg.get("width"), svg.get("height"), "an application icon is square")

    def test_terms_of_use_are_plain_rtf(self):
        data = (self.prefix / "share/doc/quorvane-admin/TERMOS-DE-USO.rtf").read_bytes()
        self.assertTrue(data.startswith(b"{\\rtf1\\ansi"))
        self.assertTrue(data.isascii(), "accents are written as RTF escapes")
        text = data.decode("ascii").rstrip()
        depth, outer_groups, i = 0, 0, 0
        while i < len(text):
            if text[i] == "\\":
                i += 2  # an escaped brace or backslash opens or closes nothing
                continue
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                self.assertGreaterEqual(depth, 0, f"unbalanced brace at {i}")
                outer_groups += depth == 0
            i += 1
        self.assertEqual((depth, outer_groups), (0, 1), "the document is one closed group")
        self.assertTrue(text.endswith("}"))

    def test_package_identity_is_the_programs(self):
        # The running program carries the same identity in its configuration; a rename
        # on one side only would split the window from its launcher and data folder.
        program = BINARY.read_bytes()
        for text in (APP_ID, PRODUCT_NAME, DESCRIPTION, "quorvane-admin"):
            with self.subTest(text):
                self.assertIn(text.encode("utf-8"), program)


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = debian_package()

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).rstrip("\n")

    def test_control_fields(self):
        arch = run("dpkg", "--print-architecture").strip()
        for name, value in (("Package", PACKAGE), ("Version", VERSION), ("Architecture", arch),
                            ("Maintainer", "Quorvane Sistemas <suporte@quorvane.com.br>")):
            with self.subTest(name):
                self.assertEqual(self.field(name), value)
        self.assertTrue(self.field("Section"))
        synopsis, *extended = self.field("Description").split("\n")
        self.assertEqual(synopsis, DESCRIPTION)
        self.assertTrue(extended, "a long description follows the synopsis")
        self.assertTrue(all(len(line) <= 80 for line in extended), extended)

    def test_dependencies_cover_the_linked_libraries_and_started_tools(self):
        depends = {d.split()[0] for d in self.field("Depends").split(", ")}
        # The first two come from dpkg-shlibdeps reading the binary; the others are
        # programs it starts by name.
        for package in ("libgtk-4-1", "libwebkitgtk-6.0-4", "xdg-utils", "cups-client"):
            with self.subTest(package):
                self.assertIn(package, depends)
        # The dictionary of the spell checker in text fields.
        self.assertIn("hunspell-pt-br", self.field("Recommends"))

    def test_holds_what_cmake_install_lays_out(self):
        unpacked = _work / "unpacked"
        run("dpkg-deb", "-x", self.deb, unpacked)
        self.assertEqual(sorted(p.name for p in unpacked.iterdir()), ["usr"])
        self.assertEqual(files_under(unpacked / "usr"), INSTALLED)
        stage = staged_root() / "usr"
        for rel in sorted(INSTALLED - {"bin/quorvane-admin"}):  # the package's binary is stripped
            with self.subTest(rel):
                self.assertEqual((unpacked / "usr" / rel).read_bytes(), (stage / rel).read_bytes())

    def test_maintainer_scripts_are_executable_shell(self):
        control = _work / "control"
        run("dpkg-deb", "-e", self.deb, control)
        for script in ("postinst", "postrm"):
            with self.subTest(script):
                path = control / script
                self.assertEqual(path.stat().st_mode & 0o777, 0o755)
                run("sh", "-n", path)


# Runs inside the private mount namespace. Each step leaves NAME.out and NAME.rc in $out.
IN_NAMESPACE = r"""
set -u
work=$1 deb=$2 out=$3 standins=$4 link=$5
step() { name=$1; shift; "$@" >"$out/$name.out" 2>&1; echo $? >"$out/$name.rc"; }

# userxattr: inside a user namespace (the test harness runs in one) the overlay cannot
# write its trusted.* attributes, and dpkg's renames of new folders would fail.
for d in usr etc var; do
    mkdir -p "$work/overlay/$d/upper" "$work/overlay/$d/work"
    mount -t overlay overlay \
        -o "lowerdir=/$d,upperdir=$work/overlay/$d/upper,workdir=$work/overlay/$d/work,userxattr" "/$d" || exit 90
done

step default-before xdg-mime query default x-scheme-handler/quorvane-admin
# No triggers: the package's own scripts must register the scheme, and the triggers of
# desktop-file-utils would otherwise do it for them on this machine.
step install dpkg --no-triggers -i "$deb"
step status dpkg-query -W -f '${Status}' quorvane-admin
step mimeinfo-installed cat /usr/share/applications/mimeinfo.cache
step default-installed xdg-mime query default x-scheme-handler/quorvane-admin
step icon-cache cp /usr/share/icons/hicolor/icon-theme.cache "$out/icon-theme.cache"
step xdg-open env "PATH=$standins:$PATH" "QV_RECORD=$out/xdg-open.json" xdg-open "$link"
step gio-open env "PATH=$standins:$PATH" "QV_RECORD=$out/gio-open.json" gio open "$link"
step remove dpkg --no-triggers -r quorvane-admin
step mimeinfo-removed cat /usr/share/applications/mimeinfo.cache
step default-removed xdg-mime query default x-scheme-handler/quorvane-admin
exit 0
"""

# Stands in for the program: records how it was started, then ends.
STANDIN = """#!/usr/bin/python3
import json, os, sys
record = os.environ["QV_RECORD"]
with open(record + ".part", "w") as f:
    json.dump({"argv": sys.argv[1:], "desktop_file": os.environ.get("GIO_LAUNCHED_DESKTOP_FILE")}, f)
os.rename(record + ".part", record)
"""


@unittest.skipUnless(os.geteuid() == 0, "installing the package in a mount namespace needs root")
class SchemeRegistrationTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        deb = debian_package()
        cls.work = Path(tempfile.mkdtemp(prefix="ns-", dir=_work))
        for live in ("/usr", "/etc", "/var"):
            # an overlay's upper folder may not sit inside its own lower folder
            assert not str(cls.work).startswith(live + "/"), cls.work
        cls.out = cls.work / "out"
        standins = cls.work / "bin"
        cls.out.mkdir()
        standins.mkdir()
        (standins / "quorvane-admin").write_text(STANDIN)
        (standins / "quorvane-admin").chmod(0o755)
        home = cls.work / "home"
        home.mkdir()
        env = {
            "PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
            "LANG": "C.UTF-8",
            "HOME": str(home),
            "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_DATA_HOME": str(home / ".local/share"),
            "XDG_CACHE_HOME": str(home / ".cache"),
            # xdg-open asks the desktop's handlers only in a graphical session, which it
            # recognises by this variable alone; nothing here connects to it.
            "WAYLAND_DISPLAY": str(cls.work / "no-compositor"),
            # Without a handler xdg-open would fall back to a web browser; make that fail.
            "BROWSER": "false",
        }
        done = subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "bash", "-c", IN_NAMESPACE, "in-namespace",
             str(cls.work), str(deb), str(cls.out), str(standins), LINK],
            capture_output=True, text=True, env=env, timeout=300)
        if done.returncode != 0:
            raise AssertionError(f"the overlay namespace could not be set up ({done.returncode}):\n"
                                 f"{done.stdout}{done.stderr}")

    def step(self, name):
        return int((self.out / f"{name}.rc").read_text()), (self.out / f"{name}.out").read_text().strip()

    def launch(self, name):
        # gio starts the handler without waiting for it.
        path = self.out / f"{name}.json"
        deadline = time.monotonic() + 10
        while not path.exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        return json.loads(path.read_text()) if path.exists() else None

    def test_package_installs_and_registers_the_scheme(self):
        self.assertEqual(self.step("default-before"), (0, ""), "no handler before the package")
        rc, log = self.step("install")
        self.assertEqual(rc, 0, log)
        self.assertEqual(self.step("status"), (0, "install ok installed"))
        rc, cache = self.step("mimeinfo-installed")
        self.assertEqual(rc, 0)
        self.assertIn(f"{SCHEME_TYPE}={DESKTOP_ID};", cache.splitlines())
        self.assertEqual(self.step("default-installed"), (0, DESKTOP_ID))

    def test_icon_cache_lists_the_icon(self):
        self.assertEqual(self.step("icon-cache")[0], 0, "the hicolor icon cache exists")
        self.assertIn(APP_ID.encode(), (self.out / "icon-theme.cache").read_bytes())

    def test_opened_link_reaches_the_program_as_its_argument(self):
        for opener, desktop_file in (("xdg-open", None),
                                     ("gio-open", f"/usr/share/applications/{DESKTOP_ID}")):
            with self.subTest(opener):
                rc, output = self.step(opener)
                self.assertEqual(rc, 0, output)
                self.assertEqual(self.launch(opener), {"argv": [LINK], "desktop_file": desktop_file})

    def test_removal_unregisters_the_scheme(self):
        rc, log = self.step("remove")
        self.assertEqual(rc, 0, log)
        rc, cache = self.step("mimeinfo-removed")
        self.assertEqual(rc, 0)
        self.assertNotIn("quorvane-admin", cache)
        self.assertEqual(self.step("default-removed"), (0, ""))


if __name__ == "__main__":
    unittest.main()
