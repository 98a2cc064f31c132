#!/usr/bin/python3
"""Checks Flatpak manifests against a JSON schema of flatpak-builder's own.

    manifest_schema.py [--manual FILE] [--print] MANIFEST...

Debian 12's flatpak-builder (1.2.3) ships no JSON schema, but it does ship
its manifest format's manual, flatpak-manifest(5). The schema is read from
that page: each section ("Toplevel properties", "Build Options",
"Extension", "Module", "Sources" and each kind of source in it) lists its
properties as "name (type)", and a property the page does not list is
refused, as is a value of the wrong type, a build system it does not name,
a source of a kind it does not describe or a module without a name (which
flatpak-builder will not build). Keys starting with "x-" are
left to other tools, as flatpak-builder leaves them.

Prints each fault as "MANIFEST: path: message" and exits with 1 when there
is one, 0 when every manifest passes; --print prints the schema instead.
Needs python3-jsonschema.
"""

import argparse
import gzip
import json
import re
import sys

MANUAL = "/usr/share/man/man5/flatpak-manifest.5.gz"

# "\fBname\fR (type)" or "\fBid\fR or \fBapp-id\fR (string)".
PROPERTY = re.compile(r"^\\fB([a-z0-9-]+)\\fR(?: or \\fB([a-z0-9-]+)\\fR)? \(([a-z ]+)\)$")
# A block of its own inside "Sources": "\fBGit sources\fR".
BLOCK = re.compile(r"^\\fB([A-Za-z ,()-]+)\\fR$")
# A description that lists the values allowed: "Build system to use: a, b, c".
CHOICES = re.compile(r"^[A-Z][^:]*: ([a-z0-9-]+(?:, [a-z0-9-]+)+)$")

TYPES = {
    "string": {"type": "string"},
    "boolean": {"type": "boolean"},
    "integer": {"type": "integer"},
    "number": {"type": "number"},
    "object": {"type": "object"},
    "objects": {"type": "object"},
    "array of strings": {"type": "array", "items": {"type": "string"}},
    "array of objects or strings": {"type": "array", "items": {"type": ["object", "string"]}},
}


def read_manual(path):
    """The page's lines with troff's escapes for '-', '&' and quotes undone."""
    with gzip.open(path, "rt", encoding="utf-8") if path.endswith(".gz") else open(path, encoding="utf-8") as f:
        text = f.read()
    for escape, plain in (("\\-", "-"), ("\\&", ""), ("\\*(Aq", "'")):
        text = text.replace(escape, plain)
    return text.splitlines()


def sections(lines):
    """{section: {property: type}}, plus {source kind: {property: type}}."""
    found, kinds = {}, {}
    section = block = None
    for i, line in enumerate(lines):
        if line.startswith(".SS "):
            section, block = line[4:].strip('"'), None
            found.setdefault(section, {})
            continue
        if section is None:
            continue
        if section == "Sources":
            # "\fBtype\fR" then, past ".RS 4", the kind in quotes.
            if line == "\\fBtype\\fR" and block is not None:
                kind = lines[i + 2].strip('"')
                kinds[kind] = kinds.pop(block, {})
                block = kind
                continue
            m = BLOCK.match(line)
            if m:
                block = m.group(1)
                continue
        m = PROPERTY.match(line)
        if not m:
            continue
        names = [n for n in m.group(1, 2) if n]
        kind = m.group(3)
        if kind not in TYPES:
            raise ValueError(f"{line!r}: a type this script does not know")
        schema = dict(TYPES[kind])
        # The description's first line, after ".RS 4".
        choices = CHOICES.match(lines[i + 2]) if i + 2 < len(lines) else None
        if choices and kind == "string":
            schema["enum"] = choices.group(1).split(", ")
        target = kinds.setdefault(block, {}) if section == "Sources" and block else found[section]
        for name in names:
            target[name] = schema
    return found, kinds


def closed(properties, required=()):
    return {
        "type": "object",
        "properties": properties,
        "patternProperties": {"^x-": {}},
        "additionalProperties": False,
        "required": list(required),
    }


def make_schema(manual=MANUAL):
    found, kinds = sections(read_manual(manual))
    needed = ["Toplevel properties", "Build Options", "Extension", "Module", "Sources"]
    missing = [s for s in needed if not found.get(s) and s != "Sources"]
    common = kinds.pop("All sources", {})
    if missing or not common or len(kinds) < 5:
        raise ValueError(f"{manual}: not the manifest page this script reads (sections {sorted(found)})")

    toplevel = dict(found["Toplevel properties"])
    build_options = dict(found["Build Options"])
    module = dict(found["Module"])
    ref = {"$ref": "#/definitions/build-options"}
    build_options["env"] = {"type": "object", "additionalProperties": {"type": "string"}}
    build_options["arch"] = {"type": "object", "additionalProperties": ref}
    modules = {"type": "array", "items": {"anyOf": [{"type": "string"}, {"$ref": "#/definitions/module"}]}}
    extensions = {"type": "object", "additionalProperties": {"$ref": "#/definitions/extension"}}
    for props in (toplevel, module):
        props["build-options"] = ref
        props["modules"] = modules
    toplevel["add-extensions"] = toplevel["add-build-extensions"] = extensions
    module["sources"] = {"type": "array", "items": {"anyOf": [{"type": "string"}, {"$ref": "#/definitions/source"}]}}

    # A source is one of the kinds, told apart by its "type".
    source_kinds = []
    for kind, props in sorted(kinds.items()):
        props = {**common, **props, "type": {"const": kind}}
        source_kinds.append({"if": {"properties": {"type": {"const": kind}}}, "then": closed(props)})
    source = {
        "type": "object",
        "required": ["type"],
        "properties": {"type": {"enum": sorted(kinds)}},
        "allOf": source_kinds,
    }
    # Extension points also take flatpak's own metadata keys (version,
    # subdirectories, ...), so they stay open.
    extension = {"type": "object", "properties": found["Extension"]}
    schema = closed(toplevel)
    schema["$schema"] = "http://json-schema.org/draft-07/schema#"
    schema["title"] = "Flatpak manifest, after flatpak-manifest(5)"
    schema["definitions"] = {
        "build-options": closed(build_options),
        "module": closed(module, required=["name"]),
        "source": source,
        "extension": extension,
    }
    return schema


def faults(schema, manifest):
    import jsonschema  # python3-jsonschema

    out = []
    for error in jsonschema.Draft7Validator(schema).iter_errors(manifest):
        # Of the ways an "anyOf" failed, the one that went deepest.
        error = jsonschema.exceptions.best_match([error])
        where = "/".join(str(p) for p in error.absolute_path)
        if error.validator == "additionalProperties":
            known = error.schema.get("properties", {})
            patterns = error.schema.get("patternProperties", {})
            for key in error.instance:
                if key not in known and not any(re.match(p, key) for p in patterns):
                    out.append(f"{where + '/' if where else ''}{key}: not a property flatpak-manifest(5) lists here")
        else:
            out.append(f"{where or '(top)'}: {error.message}")
    return sorted(out)


def main(argv):
    parser = argparse.ArgumentParser(description="Checks Flatpak manifests against flatpak-manifest(5).")
    parser.add_argument("--manual", default=MANUAL, help="the manual page to read (default: %(default)s)")
    parser.add_argument("--print", action="store_true", help="print the schema")
    parser.add_argument("manifests", nargs="*")
    args = parser.parse_args(argv)
    schema = make_schema(args.manual)
    if args.print:
        json.dump(schema, sys.stdout, indent=2)
        print()
    status = 0
    for path in args.manifests:
        try:
            with open(path, encoding="utf-8") as f:
                manifest = json.load(f)
        except (OSError, ValueError) as e:
            print(f"{path}: {e}")
            status = 1
            continue
        for fault in faults(schema, manifest):
            print(f"{path}: {fault}")
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
