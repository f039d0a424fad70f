"""Where each node and property of a compiled board was written.

dtc -O dts -T -T prints the tree one node or property per line, each with a
comment naming its source places ("file:line:column-line:column", several
joined by ", " when a node was written in pieces). This reads those comments
and the form of each value (string, cells, bytes or none); the values
themselves are read from the .dtb with libfdt.
"""

import re

from board_errors import Position

_PLACE = re.compile(r"^(.+):(\d+):(\d+)-(\d+):(\d+)$")


def _places(annotation):
    places = []
    for piece in annotation.split(", "):
        match = _PLACE.match(piece)
        if match:
            places.append(Position(match.group(1), int(match.group(2))))
    return places


def _form(value_text):
    """'none', 'string', 'cells', 'bytes' or 'mixed' for a property's printed value."""
    if value_text == "":
        return "none"
    first, last = value_text[0], value_text[-1]
    if first == '"' and last == '"':
        return "string"
    if first == "<" and last == ">" and '"' not in value_text:
        return "cells"
    if first == "[" and last == "]":
        return "bytes"
    return "mixed"


class BoardPositions:
    def __init__(self, annotated_text):
        # node path -> [Position, ...] in the order dtc lists them (first: where it began)
        self.nodes = {}
        # (node path, property) -> (Position or None, form)
        self.properties = {}
        self._read(annotated_text)

    def node(self, path):
        places = self.nodes.get(path, [])
        return places[0] if places else None

    def property(self, path, name):
        return self.properties.get((path, name), (None, "mixed"))[0] or self.node(path)

    def form(self, path, name):
        return self.properties.get((path, name), (None, "mixed"))[1]

    def _read(self, text):
        stack = []
        for raw in text.splitlines():
            line = raw.strip()
            # The annotation is the line's last comment; a string value may hold "/*" too.
            start = line.rfind("/* ")
            if start < 0 or not line.endswith(" */"):
                continue
            body, annotation = line[:start].rstrip(), line[start + 3: -3]
            if body.endswith("{"):
                name = body[:-1].strip().split(" ")[-1]
                stack.append(name)
                path = "/" if name == "/" else "/" + "/".join(stack[1:])
                self.nodes[path] = _places(annotation)
            elif body == "};":
                stack.pop()
            elif body.endswith(";"):
                path = "/" + "/".join(stack[1:])
                statement = body[:-1]
                name, _, value = statement.partition(" = ")
                places = _places(annotation)
                self.properties[(path, name.strip())] = (places[0] if places else None, _form(value.strip()))
