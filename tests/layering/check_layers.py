#!/usr/bin/env python3
"""Fails when a layer includes what it must not. Run from CTest with the source root as argument."""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1])
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
WIDGET_HEADER = re.compile(r'^(QtWidgets/|QWidget|QDialog|QLabel|QLayout|QHBoxLayout|QVBoxLayout|QGridLayout|'
                           r'QPushButton|QLineEdit|QMainWindow|QApplication|QAbstractButton|QScrollArea|QMenu|'
                           r'QToolButton|QStyle|QWebEngineView)')
APP_DIRS = ["varnel_core", "varnel_design", "varnel_platform", "varnel", "varnel_app", "webview_windows"]
MODEL_DIRS = ["varnel_core", "varnel/storage", "varnel/app", "varnel/security", "varnel/services", "varnel/agent"]

# (folders, predicate on the included name, why)
RULES = [
    (["adblock"], lambda h: h.startswith("Q") or h.startswith("qt"), "the ad-block library uses no Qt"),
    (["foundation"], lambda h: bool(WIDGET_HEADER.match(h)), "foundation uses no widgets"),
    (["engine"], lambda h: bool(WIDGET_HEADER.match(h)) and h not in ("QWidget", "QtWidgets/QWidget"),
     "the engine knows widgets only as QWidget"),
    (APP_DIRS, lambda h: h.startswith("host/") or h.startswith("plugins/"),
     "app code reaches the host and the plugins only through channels"),
    (MODEL_DIRS, lambda h: bool(WIDGET_HEADER.match(h)), "models stay free of widgets"),
]


def sources(folder):
    base = ROOT / folder
    if not base.is_dir():
        return []
    return [p for p in base.rglob("*") if p.suffix in (".h", ".cpp", ".c", ".hpp")]


def main():
    faults = []
    for folders, forbidden, why in RULES:
        for folder in folders:
            for path in sources(folder):
                for header in INCLUDE.findall(path.read_text(errors="replace")):
                    if forbidden(header):
                        faults.append(f"{path.relative_to(ROOT)} includes {header}: {why}")
    for fault in faults:
        print(fault)
    print(f"{0 if faults else 1} passed, {1 if faults else 0} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
