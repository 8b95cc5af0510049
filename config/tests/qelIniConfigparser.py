#!/usr/bin/env python3
"""INI files written by Python's configparser, changed and saved by the library, read back by configparser.

Usage: qelIniConfigparser.py PATH-TO-qelIniRoundTrip
"""
import configparser
import os
import subprocess
import sys
import tempfile

ENCODING = "latin-1"  # every byte passes unchanged both ways


def original():
    return {
        "alpha": {"Key": "old value", "path": "C:\\dir\\file.txt", "url": "http://host/?a=b&c=d", "empty": ""},
        "beta": {"key%d" % i: "value %d" % (i * 7) for i in range(40)},
        "Mixed Case": {"Gr\u00f6\u00dfe": "Ma\u00df", "semi": "a;b", "hash": "#not a comment"},
    }


def write(path, sections, spaced):
    parser = configparser.RawConfigParser()
    parser.optionxform = str
    for name, params in sections.items():
        parser.add_section(name)
        for key, value in params.items():
            parser.set(name, key, value)
    with open(path, "w", encoding=ENCODING) as f:
        parser.write(f, space_around_delimiters=spaced)


def read(path):
    parser = configparser.RawConfigParser(strict=True, interpolation=None)
    parser.optionxform = str
    with open(path, encoding=ENCODING) as f:
        parser.read_file(f)
    return {name: dict(parser.items(name)) for name in parser.sections()}


def run_tool(tool, path, *args):
    # Arguments as the bytes of the file's encoding, as the library reads them.
    command = [tool, path] + [arg.encode(ENCODING) for arg in args]
    result = subprocess.run(command, capture_output=True, text=True, encoding=ENCODING)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (tool, result.returncode, result.stderr))


def check(label, actual, expected):
    if actual != expected:
        print("FAIL %s\n  expected: %r\n  actual:   %r" % (label, expected, actual))
        return False
    print("ok   %s" % label)
    return True


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    tool = sys.argv[1]
    ok = True
    with tempfile.TemporaryDirectory() as folder:
        for spaced in (False, True):
            label = "space_around_delimiters=%s" % spaced
            path = os.path.join(folder, "spaced.ini" if spaced else "plain.ini")
            write(path, original(), spaced)
            # Nothing is trimmed: with blanks around "=", the name read ends in a blank and the value
            # begins with one, so the change names the parameter as the library read it.
            name, value = ("Key ", " new value \u00e9") if spaced else ("Key", "new value \u00e9")
            run_tool(tool, path, "alpha", name, value, "gamma", "added", "yes = really")
            expected = original()
            expected["alpha"]["Key"] = "new value \u00e9"
            expected["gamma"] = {"added": "yes = really"}
            ok = check(label, read(path), expected) and ok
            with open(path, "rb") as f:
                data = f.read()
            ok = check(label + ": every line ends in CR LF", data.count(b"\n") == data.count(b"\r\n") > 0, True) and ok

        # The name without its blank is another parameter: configparser then sees a duplicate.
        path = os.path.join(folder, "duplicate.ini")
        write(path, original(), True)
        run_tool(tool, path, "alpha", "Key", "second", "gamma", "added", "1")
        try:
            read(path)
            ok = check("untrimmed name adds a parameter", "no duplicate", "DuplicateOptionError") and ok
        except configparser.DuplicateOptionError:
            print("ok   untrimmed name adds a parameter")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
