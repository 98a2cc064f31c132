#!/usr/bin/python3
"""The Flathub linter's rules that need no network, on this project's files.

    flathub_rules.py MANIFEST ROOT

MANIFEST is the Flatpak manifest (JSON); ROOT is the installed tree, the
folder holding share/ (what a Flatpak build puts in /app). Prints each
fault as "RULE: message" and exits with 1 when there is one, else 0.

Rules:
  id-file-names    the application's ID (the manifest's "id") names the
                   manifest file, the AppStream file and its <id>, the menu
                   entry (which the AppStream file launches) and the icon
                   (the menu entry's Icon=, installed as a PNG or SVG)
  command          the manifest says what `flatpak run` starts
  release-dated    the AppStream file lists releases, each with a date
  content-rating   the AppStream file has <content_rating type="oars-1.1">
  screenshots      the AppStream file shows at least one screenshot
  no-host-or-home  no --filesystem=host or home in finish-args, in any
                   spelling (host-os, host-etc, :ro, :rw, :create, home/...,
                   ~, ~/...)
"""

import configparser
import json
import os
import re
import sys
import xml.etree.ElementTree as ET

# --filesystem=host, host-os, host-etc, home or ~, alone, with an access
# suffix or (home and ~) with a path below.
HOST_OR_HOME = re.compile(r"^--filesystem=(host(-os|-etc)?|home|~)(/.*)?(:(ro|rw|create))?$")
DATE = re.compile(r"^\d{4}-\d{2}-\d{2}([T ].*)?$")


def check(manifest_path, root):
    faults = []

    def fault(rule, message):
        faults.append(f"{rule}: {message}")

    try:
        with open(manifest_path, encoding="utf-8") as f:
            manifest = json.load(f)
    except (OSError, ValueError) as e:
        return [f"manifest: {manifest_path}: {e}"]
    app_id = manifest.get("id") or manifest.get("app-id") or ""
    if not app_id:
        return ["id-file-names: the manifest has no id"]

    # The ID and the file names.
    name = os.path.basename(manifest_path)
    if name not in (f"{app_id}.json", f"{app_id}.yaml", f"{app_id}.yml"):
        fault("id-file-names", f"the manifest is {name}, not {app_id}.json")
    metainfo_path = os.path.join(root, "share", "metainfo", f"{app_id}.metainfo.xml")
    component = None
    try:
        component = ET.parse(metainfo_path).getroot()
    except (OSError, ET.ParseError) as e:
        fault("id-file-names", f"no AppStream file share/metainfo/{app_id}.metainfo.xml ({e})")
    desktop_name = f"{app_id}.desktop"
    if component is not None:
        if component.findtext("id") != app_id:
            fault("id-file-names", f"the AppStream file's <id> is {component.findtext('id')!r}, not {app_id}")
        launchables = [e.text for e in component.findall("launchable[@type='desktop-id']")]
        if launchables != [desktop_name]:
            fault("id-file-names", f"the AppStream file launches {launchables}, not {desktop_name}")
    entry = configparser.RawConfigParser(interpolation=None, strict=False)
    entry.optionxform = str
    desktop_path = os.path.join(root, "share", "applications", desktop_name)
    if not entry.read(desktop_path, encoding="utf-8") or not entry.has_section("Desktop Entry"):
        fault("id-file-names", f"no menu entry share/applications/{desktop_name}")
    else:
        icon = entry.get("Desktop Entry", "Icon", fallback="")
        if icon != app_id:
            fault("id-file-names", f"the menu entry's icon is {icon!r}, not {app_id}")
    icons = os.path.join(root, "share", "icons", "hicolor")
    found = [
        size
        for size in (sorted(os.listdir(icons)) if os.path.isdir(icons) else [])
        for ext in ("png", "svg")
        if os.path.isfile(os.path.join(icons, size, "apps", f"{app_id}.{ext}"))
    ]
    if not found:
        fault("id-file-names", f"no icon share/icons/hicolor/*/apps/{app_id}.png or .svg")

    if not manifest.get("command"):
        fault("command", "the manifest names no command")

    for arg in manifest.get("finish-args", []):
        if HOST_OR_HOME.match(arg):
            fault("no-host-or-home", f"finish-args has {arg}")

    if component is None:
        return faults
    releases = component.findall("releases/release")
    if not releases:
        fault("release-dated", "the AppStream file lists no release")
    for release in releases:
        if not (DATE.match(release.get("date", "")) or release.get("timestamp", "").isdigit()):
            fault("release-dated", f"release {release.get('version')} has no date")
    ratings = [e.get("type") for e in component.findall("content_rating")]
    if "oars-1.1" not in ratings:
        fault("content-rating", f'no <content_rating type="oars-1.1"> (found {ratings})')
    if not component.findall("screenshots/screenshot/image"):
        fault("screenshots", "the AppStream file shows no screenshot")
    return faults


def main(argv):
    if len(argv) != 2:
        print("usage: flathub_rules.py MANIFEST ROOT", file=sys.stderr)
        return 2
    faults = check(argv[0], argv[1])
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
