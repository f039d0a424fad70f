"""A property's value, read from the .dtb and checked against its binding,
and the configuration fields it fills (as C expressions)."""

import struct

from board_errors import BoardError


class PropertyValues:
    def __init__(self, positions, by_phandle, by_node):
        self.positions = positions
        self.by_phandle = by_phandle
        # id(node) -> Device
        self.by_node = by_node

    def fail(self, position, message):
        raise BoardError(position, message)

    def default(self, prop):
        value = prop.default
        if prop.type == "array" and not isinstance(value, list):
            value = [value]
        return value

    def value(self, device, prop):
        path = device.node.path
        raw = device.node.properties[prop.name]
        form = self.positions.form(path, prop.name)
        where = self.positions.property(path, prop.name)

        def wrong(expected):
            self.fail(where, f"{path}: '{prop.name}' must be {expected}")

        if prop.type == "boolean":
            if raw:
                wrong(f"a boolean: write '{prop.name};' with no value")
            return True
        if prop.type == "string":
            if form != "string" or raw.count(b"\0") != 1:
                wrong('one string, e.g. "text"')
            value = raw[:-1].decode("utf-8", "replace")
            if prop.enum is not None and value not in prop.enum:
                self.fail(where, f"{path}: '{prop.name}' is \"{value}\"; allowed: "
                                 + ", ".join(f'"{item}"' for item in prop.enum))
            return value
        if form != "cells" or len(raw) % 4 != 0 or not raw:
            wrong({"int": "one cell, e.g. <1>", "array": "cells, e.g. <1 2 3>",
                   "phandle": "a reference, e.g. <&node>",
                   "phandle-array": "references with their cells, e.g. <&node 1>"}[prop.type])
        cells = list(struct.unpack(f">{len(raw) // 4}I", raw))
        if prop.type == "int":
            if len(cells) != 1:
                wrong("one cell, e.g. <1>")
            self._check_number(where, path, prop.name, cells[0], prop)
            return cells[0]
        if prop.type == "array":
            for cell in cells:
                self._check_number(where, path, prop.name, cell, prop)
            self._check_count(where, path, prop, len(cells), "items")
            return cells
        if prop.type == "phandle":
            if len(cells) != 1:
                wrong("one reference, e.g. <&node>")
            target = self._target(device, prop, cells[0], where)
            if prop.specifier_space is not None:
                device.uses.append((target, prop.specifier_space, None, prop.name))
            return [(target, [])]
        return self._specifiers(device, prop, cells, where)

    def _check_number(self, where, path, name, value, limits):
        if limits.const is not None and value != limits.const:
            self.fail(where, f"{path}: '{name}' must be {limits.const}, not {value}")
        if limits.enum is not None and value not in limits.enum:
            self.fail(where, f"{path}: '{name}' is {value}; allowed: {', '.join(map(str, limits.enum))}")
        if value < limits.minimum:
            self.fail(where, f"{path}: '{name}' is out of range: {value} is below the minimum {limits.minimum}")
        if value > limits.maximum:
            self.fail(where, f"{path}: '{name}' is out of range: {value} is above the maximum {limits.maximum}")

    def _check_count(self, where, path, prop, count, what):
        fields = prop.fields()
        if len(fields) > 1 and count != len(fields):
            self.fail(where, f"{path}: '{prop.name}' needs {len(fields)} {what} ({', '.join(fields)}), not {count}")
        if prop.max_items is not None and count > prop.max_items:
            self.fail(where, f"{path}: '{prop.name}' has {count} {what}; at most {prop.max_items}")
        if len(fields) == 1 and prop.type == "phandle-array" and count != 1:
            self.fail(where, f"{path}: '{prop.name}' needs 1 entry, not {count}")

    def _target(self, device, prop, phandle, where):
        node = self.by_phandle.get(phandle)
        if node is None or id(node) not in self.by_node:
            self.fail(where, f"{device.node.path}: '{prop.name}' refers to no device (phandle {phandle})")
        target = self.by_node[id(node)]
        space = prop.specifier_space
        if space is not None and space not in target.binding.cells:
            self.fail(where, f"{device.node.path}: '{prop.name}' needs a {space} provider, but "
                             f"{target.name} ('{target.compatible}') is not one (its binding has no {space}-cells)")
        device.references.append((target, prop.name))
        return target

    def _specifiers(self, device, prop, cells, where):
        entries = []
        index = 0
        while index < len(cells):
            target = self._target(device, prop, cells[index], where)
            specifier = target.binding.cells[prop.specifier_space]
            values = cells[index + 1: index + 1 + len(specifier)]
            if len(values) != len(specifier):
                self.fail(where, f"{device.node.path}: '{prop.name}': {target.name} takes "
                                 f"{len(specifier)} cell(s) after the reference ({', '.join(c.name for c in specifier)}), "
                                 f"not {len(values)}")
            for cell, value in zip(specifier, values):
                self._check_number(where, device.node.path, f"{prop.name}' cell '{cell.name}", value, _Limits(cell))
            entries.append((target, values))
            device.uses.append((target, prop.specifier_space, values[0] if values else None, prop.name))
            index += 1 + len(specifier)
        self._check_count(where, device.node.path, prop, len(entries), "entries")
        return entries

    # Fields --------------------------------------------------------------

    def fields(self, device, prop, value):
        fields = prop.fields()
        if not fields:
            return []
        if prop.type == "boolean":
            return [(fields[0], "true" if value else "false")]
        if prop.type == "int":
            return [(fields[0], str(value))]
        if prop.type == "string":
            if prop.field_values is not None:
                return [(fields[0], prop.field_values[prop.enum.index(value)])]
            return [(fields[0], _c_string(value))]
        if prop.type == "array":
            if len(fields) == 1:
                return [(fields[0], "{" + ", ".join(map(str, value)) + "}")]
            return [(field, str(item)) for field, item in zip(fields, value)]
        if prop.type == "phandle":
            return [(fields[0], f"&{value[0][0].symbol}")]
        result = []
        for field, (target, values) in zip(fields, value):
            specifier = target.binding.cells.get(prop.specifier_space, [])
            if not specifier:
                result.append((field, f"&{target.symbol}"))
                continue
            result.append((f"{field}.controller", f"&{target.symbol}"))
            result += [(f"{field}.{cell.name}", str(item)) for cell, item in zip(specifier, values)]
        return result


class _Limits:
    def __init__(self, cell):
        self.const = None
        self.enum = None
        self.minimum = cell.minimum
        self.maximum = cell.maximum


def _c_string(text):
    """A C string literal; bytes outside printable ASCII become octal escapes."""
    out = []
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in '"\\':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'
