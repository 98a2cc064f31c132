#!/usr/bin/python3
"""The Flatpak manifest and the files a software centre reads, offline.

    flatpak_test.py CMAKE BUILD_DIR

The manifest passes the schema read from flatpak-manifest(5) and
flatpak-builder reads every key of it back; the build, installed as a
Flatpak installs it (under /app), passes the Flathub rules of
flatpak/flathub_rules.py, and each fixture below, the real files with one
fault put in, fails its own rule and only that one. Exits with 77 (skipped)
when a tool the checks need is missing.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "flatpak"))
sys.dont_write_bytecode = True  # no __pycache__ left in the source tree

import flathub_rules  # noqa: E402
import manifest_schema  # noqa: E402

APP_ID = "org.example.potamop"
MANIFEST = os.path.join(SOURCE, "flatpak", f"{APP_ID}.json")
CMAKE, BUILD = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)


def load_manifest():
    with open(MANIFEST, encoding="utf-8") as f:
        return json.load(f)


def have_schema_tools():
    try:
        import jsonschema  # noqa: F401
    except ImportError:
        return False
    return os.path.exists(manifest_schema.MANUAL)


class ManifestTest(unittest.TestCase):
    @unittest.skipUnless(have_schema_tools(), "needs python3-jsonschema and flatpak-builder's manual")
    def test_schema_from_the_manual(self):
        schema = manifest_schema.make_schema()
        self.assertEqual(manifest_schema.faults(schema, load_manifest()), [])

        def module(m):
            return m["modules"][-1]

        # Each breaks one thing; the schema names where.
        broken = [
            ("finsh-args", lambda m: m.update({"finsh-args": m.pop("finish-args")})),
            ("finish-args", lambda m: m.update({"finish-args": "--share=ipc"})),
            ("modules/1/config-opt", lambda m: module(m).update({"config-opt": []})),
            ("modules/1/buildsystem", lambda m: module(m).update({"buildsystem": "cmake-nonja"})),
            ("modules/1/builddir", lambda m: module(m).update({"builddir": "yes"})),
            ("modules/1", lambda m: module(m).pop("name")),
            ("modules/1/sources/0/type", lambda m: module(m)["sources"][0].update({"type": "folder"})),
            ("modules/1/sources/0/sha256", lambda m: module(m)["sources"][0].update({"sha256": "00"})),
            ("modules/0/sources/0/mirror-urls", lambda m: m["modules"][0]["sources"][0].update({"mirror-urls": "x"})),
            ("build-options/env/CC", lambda m: m.update({"build-options": {"env": {"CC": 1}}})),
        ]
        for where, breaks in broken:
            with self.subTest(where=where):
                manifest = load_manifest()
                breaks(manifest)
                found = manifest_schema.faults(schema, manifest)
                self.assertTrue(found, "passed")
                self.assertTrue(any(f.startswith(where + ":") for f in found), found)
        # Keys for other tools pass, as flatpak-builder lets them.
        manifest = load_manifest()
        manifest["x-checker-data"] = {"type": "anitya"}
        module(manifest)["sources"][0]["x-note"] = "kept"
        self.assertEqual(manifest_schema.faults(schema, manifest), [])

    @unittest.skipUnless(shutil.which("flatpak-builder"), "needs flatpak-builder")
    def test_flatpak_builder_reads_every_key(self):
        # It drops, with a warning, whatever it does not know or cannot
        # read as the type it expects; what it shows back must be the whole
        # manifest.
        shown = subprocess.run(
            ["flatpak-builder", "--show-manifest", MANIFEST], capture_output=True, text=True, check=False
        )
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual(shown.stderr.strip(), "")
        self.assertEqual(json.loads(shown.stdout), load_manifest())


class FlathubRulesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.root = os.path.join(cls.tmp, "installed")
        env = dict(os.environ, DESTDIR=cls.root)
        install = subprocess.run(
            [CMAKE, "--install", BUILD, "--prefix", "/app"], env=env, capture_output=True, text=True, check=False
        )
        if install.returncode != 0:
            raise AssertionError(f"cmake --install: {install.stdout}{install.stderr}")
        cls.app = os.path.join(cls.root, "app")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def fixture(self, name):
        """A copy of the manifest and of the installed share/ to break."""
        folder = os.path.join(self.tmp, name)
        shutil.copytree(os.path.join(self.app, "share"), os.path.join(folder, "app", "share"), symlinks=True)
        shutil.copy(MANIFEST, folder)
        return folder, os.path.join(folder, f"{APP_ID}.json"), os.path.join(folder, "app")

    def rules_failed(self, manifest, root):
        return sorted({f.split(":", 1)[0] for f in flathub_rules.check(manifest, root)})

    def test_the_real_files_pass(self):
        self.assertEqual(flathub_rules.check(MANIFEST, self.app), [])
        # And from the command line, as CI runs it.
        run = subprocess.run(
            [sys.executable, os.path.join(SOURCE, "flatpak", "flathub_rules.py"), MANIFEST, self.app],
            capture_output=True,
            text=True,
            check=False,
        )
        self.assertEqual((run.returncode, run.stdout), (0, ""))

    def test_each_fixture_fails_its_rule(self):
        metainfo = f"app/share/metainfo/{APP_ID}.metainfo.xml"
        desktop = f"app/share/applications/{APP_ID}.desktop"

        def edit(path, pattern, replacement):
            def apply(folder):
                full = os.path.join(folder, path)
                with open(full, encoding="utf-8") as f:
                    text = f.read()
                changed = re.sub(pattern, replacement, text, flags=re.S)
                self.assertNotEqual(changed, text, f"{pattern!r} is not in {path}")
                with open(full, "w", encoding="utf-8") as f:
                    f.write(changed)

            return apply

        def rename(path, new):
            return lambda folder: os.rename(os.path.join(folder, path), os.path.join(folder, new))

        def finish_arg(arg):
            return edit(f"{APP_ID}.json", r'"--share=network"', f'"--share=network", "{arg}"')

        def every_icon_renamed(folder):
            for top, _, files in os.walk(os.path.join(folder, "app/share/icons")):
                for f in files:
                    os.rename(os.path.join(top, f), os.path.join(top, f.replace(APP_ID, "potamop")))

        cases = [
            ("id-file-names", "manifest named otherwise", rename(f"{APP_ID}.json", "potamop.json")),
            ("id-file-names", "manifest's id", edit(f"{APP_ID}.json", f'"id": "{APP_ID}"', '"id": "org.example.Potamop"')),
            ("id-file-names", "metainfo's id", edit(metainfo, f"<id>{APP_ID}</id>", "<id>potamop</id>")),
            ("id-file-names", "metainfo named otherwise", rename(metainfo, "app/share/metainfo/potamop.metainfo.xml")),
            ("id-file-names", "menu entry named otherwise", rename(desktop, "app/share/applications/potamop.desktop")),
            ("id-file-names", "launchable", edit(metainfo, f">{APP_ID}.desktop<", ">potamop.desktop<")),
            ("id-file-names", "menu entry's icon", edit(desktop, f"Icon={APP_ID}", "Icon=potamop")),
            ("id-file-names", "icons named otherwise", every_icon_renamed),
            ("command", "no command", edit(f"{APP_ID}.json", r'"command": "[^"]*",', "")),
            ("release-dated", "release without a date", edit(metainfo, r' date="[0-9-]*"', "")),
            ("release-dated", "no releases", edit(metainfo, r"<releases>.*</releases>", "")),
            ("content-rating", "no content rating", edit(metainfo, r"<content_rating[^>]*/>", "")),
            ("content-rating", "older rating", edit(metainfo, r'"oars-1.1"', '"oars-1.0"')),
            ("screenshots", "no screenshots", edit(metainfo, r"<screenshots>.*</screenshots>", "")),
        ] + [
            ("no-host-or-home", arg, finish_arg(arg))
            for arg in [
                "--filesystem=host",
                "--filesystem=host:ro",
                "--filesystem=host-os",
                "--filesystem=host-etc:ro",
                "--filesystem=home",
                "--filesystem=home:rw",
                "--filesystem=home/Games",
                "--filesystem=home/.local/share/potamop:create",
                "--filesystem=~",
                "--filesystem=~/Games:ro",
            ]
        ]
        for n, (rule, what, breaks) in enumerate(cases):
            with self.subTest(rule=rule, fixture=what):
                folder, manifest, root = self.fixture(f"case{n}")
                breaks(folder)
                if not os.path.exists(manifest):
                    manifest = os.path.join(folder, "potamop.json")
                self.assertEqual(self.rules_failed(manifest, root), [rule])
        # Narrower access passes: folders of the player's own, by name.
        for arg in ["--filesystem=xdg-download:ro", "--filesystem=xdg-data/potamop:create", "--filesystem=homework"]:
            with self.subTest(allowed=arg):
                folder, manifest, root = self.fixture(f"allowed{arg.split('=')[1].replace('/', '_')}")
                finish_arg(arg)(folder)
                self.assertEqual(self.rules_failed(manifest, root), [])


if __name__ == "__main__":
    if CMAKE is None:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    result = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped else 0)
