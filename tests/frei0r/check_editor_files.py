#!/usr/bin/env python3
"""The Kdenlive effect descriptions and Shotcut filter folders, as installed, against the
filters themselves: well-formed, every parameter a filter has described and no other, and the
ranges and defaults shown being the functions' own once put through the filter's mapping
(frei0r_arguments runs the filter's code).

usage: check_editor_files.py FREI0R_ARGUMENTS KDENLIVE_DIR SHOTCUT_DIR
"""
import json
import math
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

FILTERS = ["tinctora", "tinctessa", "tinctivo"]
# The functions' arguments: default, and the range frei0r's 0..1 covers (the README's table).
FUNCTIONS = {
    "hue": ("hue", 0.0, -180.0, 180.0),
    "saturation": ("sat", 1.0, -1.0, 3.0),
    "brightness": ("bright", 0.0, -256.0, 256.0),
    "contrast": ("cont", 1.0, -1.0, 3.0),
}
ARGUMENTS = ["hue", "sat", "bright", "cont", "lightness"]

failures = []


def fail(where, what):
    failures.append(f"{where}: {what}")


def filter_params(tool, name):
    out = subprocess.run([tool, name], check=True, capture_output=True, text=True).stdout
    rows = [line.split("\t") for line in out.splitlines()]
    params = {name: kind for name, kind, _ in rows}
    words = [name for name, _, role in rows if role == "word"]  # not the former names
    return params, words


def arguments(tool, name, values):
    """The function arguments the filter makes of {parameter name: value}."""
    r = subprocess.run([tool, name] + [f"{k}={v}" for k, v in values.items()],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise KeyError(r.stderr.strip())
    return dict(zip(ARGUMENTS, map(float, r.stdout.split())))


def check_numbers(where, tool, name, param, shown_to_x, shown):
    """shown: {"default"|"minimum"|"maximum": number shown}; each must be the function's value."""
    if param not in FUNCTIONS:
        fail(where, f"{param} is no numeric parameter of the functions")
        return
    arg, default, low, high = FUNCTIONS[param]
    expected = {"default": default, "minimum": low, "maximum": high}
    for what, value in shown.items():
        x = shown_to_x(value)
        try:
            got = arguments(tool, name, {param: repr(x)})[arg]
        except KeyError as e:
            fail(where, str(e))
            return
        if not math.isclose(got, expected[what], abs_tol=1e-3):
            fail(where, f"{param} {what}: shown {value}, x = {x}, the filter makes {arg}={got}, "
                        f"the function's {what} is {expected[what]}")


def check_kdenlive(tool, folder):
    for name in FILTERS:
        path = os.path.join(folder, f"frei0r_{name}.xml")
        where = path
        try:
            root = ET.parse(path).getroot()
        except (OSError, ET.ParseError) as e:
            fail(where, f"not readable XML: {e}")
            continue
        params, words = filter_params(tool, name)
        if root.tag != "effect" or root.get("tag") != f"frei0r.{name}" or root.get("id") != f"frei0r.{name}":
            fail(where, "not an <effect> for frei0r." + name)
        for child in ("name", "description"):
            if not (root.findtext(child) or "").strip():
                fail(where, f"no <{child}>")
        described = []
        for p in root.findall("parameter"):
            pname = p.get("name")
            described.append(pname)
            here = f"{where}: {pname}"
            if pname not in params:
                fail(here, "the filter has no such parameter")
                continue
            if not (p.findtext("name") or "").strip():
                fail(here, "no label")
            if params[pname] == "string":  # the switch, written as Kdenlive writes a boolean
                if p.get("type") != "bool" or p.get("default") != "0":
                    fail(here, "the switch is no type=bool with default 0")
                for text, on in (("0", 0), ("1", 1)):
                    if arguments(tool, name, {pname: text})["lightness"] != on:
                        fail(here, f"Kdenlive's {text} does not switch to {on}")
                continue
            if p.get("type") != "animated":
                fail(here, "not keyframable (type=animated)")
            factor = float(p.get("factor", "1"))
            if "offset" in p.attrib:
                fail(here, "offset: Debian's Kdenlive reads none, so it would show other numbers")
            # Kdenlive's default is the filter's value; min and max are shown, value * factor.
            check_numbers(here, tool, name, pname, lambda v: v,
                          {"default": float(p.get("default"))})
            check_numbers(here, tool, name, pname, lambda v: v / factor,
                          {"minimum": float(p.get("min")), "maximum": float(p.get("max"))})
        if sorted(described) != sorted(words):
            fail(where, f"parameters {described}, the filter's are {words}")


def qml_strings_passed(text, functions):
    pattern = r"filter\.(?:%s)\(\s*'([^']*)'" % "|".join(functions)
    return set(re.findall(pattern, text))


def check_shotcut(tool, folder):
    for name in FILTERS:
        here_dir = os.path.join(folder, name)
        params, words = filter_params(tool, name)
        meta_path, ui_path = os.path.join(here_dir, "meta.qml"), os.path.join(here_dir, "ui.qml")
        try:
            meta = open(meta_path, encoding="utf-8").read()
            ui = open(ui_path, encoding="utf-8").read()
        except OSError as e:
            fail(here_dir, str(e))
            continue
        for text, path in ((meta, meta_path), (ui, ui_path)):
            if text.count("{") != text.count("}") or text.count("[") != text.count("]"):
                fail(path, "unbalanced braces or brackets")
        if f"mlt_service: 'frei0r.{name}'" not in meta:
            fail(meta_path, f"mlt_service is not frei0r.{name}")
        if "qml: 'ui.qml'" not in meta:
            fail(meta_path, "does not name ui.qml")
        for prop in re.findall(r"property:\s*'([^']*)'", meta):
            if prop not in params:
                fail(meta_path, f"keyframe parameter {prop}: the filter has no such parameter")
        # The keyframe curves are in the filter's 0..1: the functions' range.
        for prop, low, high in re.findall(r"property:\s*'([^']*)'.*?minimum:\s*([-\d.]+).*?maximum:\s*([-\d.]+)",
                                          meta, re.S):
            check_numbers(meta_path, tool, name, prop, lambda v: v,
                          {"minimum": float(low), "maximum": float(high)})

        table = re.search(r"readonly property var params: (\[.*?\n    \])", ui, re.S)
        if not table:
            fail(ui_path, "no params table")
            continue
        entries = json.loads(table.group(1))
        for e in entries:
            if e["name"] not in params:
                fail(ui_path, f"{e['name']}: the filter has no such parameter")
                continue
            check_numbers(f"{ui_path}: {e['name']}", tool, name, e["name"],
                          lambda v, e=e: (v - e["offset"]) / e["scale"],
                          {k: e[k] for k in ("default", "minimum", "maximum")})
        used = qml_strings_passed(ui, ["set", "get", "getDouble", "resetProperty", "keyframeCount"])
        used |= set(re.findall(r"'([a-z]+)'", ui.split("keyframableParameters:")[1].split("\n")[0]))
        used.discard("mlt_service")  # MLT's own property of every service
        for prop in sorted(used):
            if prop not in params and prop != "lightness":
                fail(ui_path, f"uses {prop}: no parameter of any tinct filter")
        covered = {e["name"] for e in entries} | ({"lightness"} & used)
        missing = [w for w in words if w not in covered]
        if missing:
            fail(ui_path, f"{name}'s {missing} have no control")
        if "lightness" in params and "filter.get('mlt_service') === 'frei0r.tinctora'" not in ui:
            fail(ui_path, "the lightness switch is not shown for tinctora")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    tool, kdenlive, shotcut = sys.argv[1:]
    check_kdenlive(tool, kdenlive)
    check_shotcut(tool, shotcut)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
