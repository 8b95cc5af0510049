"""The tags of an HTML text as Python's html.parser reads them: the reference of the parser tests.

Usage: python3 qelHtmlParserReference.py TEXT...
For each text, prints one line per tag and then a line "--"; fields are separated by tabs:
    kind offset length name [attribute value]...
kind is start, end, single (a start tag closed by "/>"), comment or decl; offset and length count
characters of TEXT (ASCII in the tests, so bytes); a declaration's name is "!" and its first word
("!DOCTYPE"); an attribute without a value has the value "\\0" (a NUL never occurs in the texts).
"""

import sys
from html.parser import HTMLParser


class Recorder(HTMLParser):
    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.text = text
        self.starts = [0]
        for index, character in enumerate(text):
            if character == "\n":
                self.starts.append(index + 1)
        self.rows = []

    def position(self):
        line, column = self.getpos()
        return self.starts[line - 1] + column

    def through(self, offset, closing):
        return self.text.index(closing, offset) + len(closing) - offset

    def add(self, kind, offset, length, name, attributes=()):
        fields = [kind, str(offset), str(length), name]
        for attribute, value in attributes:
            fields += [attribute, "\\0" if value is None else value]
        self.rows.append("\t".join(fields))

    def handle_starttag(self, tag, attrs):
        self.add("start", self.position(), len(self.get_starttag_text()), tag, attrs)

    def handle_startendtag(self, tag, attrs):
        self.add("single", self.position(), len(self.get_starttag_text()), tag, attrs)

    def handle_endtag(self, tag):
        offset = self.position()
        self.add("end", offset, self.through(offset, ">"), tag)

    def handle_comment(self, data):
        offset = self.position()
        self.add("comment", offset, len(data) + 7, "!--")

    def handle_decl(self, decl):
        offset = self.position()
        self.add("decl", offset, self.through(offset, ">"), "!" + decl.split()[0])


def main():
    for text in sys.argv[1:]:
        recorder = Recorder(text)
        recorder.feed(text)
        recorder.close()
        for row in recorder.rows:
            print(row)
        print("--")


if __name__ == "__main__":
    main()
