"""Checks a compiled tree against its bindings and turns each node into a device.

Every mistake is a BoardError at the node's or the property's source line.
The devices come out in the order kernel_init takes them: the order their
nodes were first written (after #include and the overlays), each moved after
its parent and after every device it refers to.
"""

import heapq
import re
import struct

from board_errors import BoardError
from board_tree import STANDARD_PROPERTIES

# The kernel's root driver serves the top of every board's tree.
ROOT_COMPATIBLE = "root"


class Device:
    def __init__(self, node, binding, compatible, position):
        self.node = node
        self.binding = binding
        self.compatible = compatible
        self.position = position
        self.name = "root" if node.parent is None else node.name
        self.parent = None
        self.disabled = False
        self.symbol = ""
        # (designator, C expression) in the binding's property order
        self.fields = []
        # (Device, property name) for every phandle in its properties
        self.references = []


class _Checker:
    def __init__(self, root, by_phandle, positions, bindings, line_order):
        self.by_phandle = by_phandle
        self.positions = positions
        self.bindings = bindings
        self.line_order = line_order
        self.devices = []
        self.by_node = {}
        self._make_devices(root, None)

    def fail(self, position, message):
        raise BoardError(position, message)

    # Nodes -> devices ------------------------------------------------------

    def _make_devices(self, node, parent):
        device = self._device_of(node)
        where = self.positions.property(node.path, "compatible")
        if parent is None and device.compatible != ROOT_COMPATIBLE:
            self.fail(where, f"/: the root node is the kernel's root device and needs compatible "
                             f"\"{ROOT_COMPATIBLE}\", not \"{device.compatible}\"")
        if parent is not None and device.compatible == ROOT_COMPATIBLE:
            self.fail(where, f"{node.path}: \"{ROOT_COMPATIBLE}\" is the compatible of the root node \"/\" only")
        if parent is not None and not parent.binding.children:
            self.fail(device.position, f"{node.path}: a device cannot sit under {parent.name} "
                                       f"('{parent.compatible}' devices have no children)")
        device.parent = parent
        self.devices.append(device)
        self.by_node[id(node)] = device
        for child in node.children:
            self._make_devices(child, device)

    def _device_of(self, node):
        position = self.positions.node(node.path)
        compatibles = node.strings("compatible")
        if not compatibles:
            self.fail(position, f"{node.path}: no 'compatible': every node is a device and needs one")
        if self.positions.form(node.path, "compatible") != "string":
            self.fail(self.positions.property(node.path, "compatible"),
                      f"{node.path}: 'compatible' must be strings")
        for compatible in compatibles:
            if compatible in self.bindings:
                break
        else:
            self.fail(self.positions.property(node.path, "compatible"),
                      f"{node.path}: unknown compatible {', '.join(repr(c) for c in compatibles)}: "
                      f"no binding file names it")
        device = Device(node, self.bindings[compatible], compatible, position)
        status = node.strings("status")
        if status and status not in (["okay"], ["ok"], ["disabled"]):
            self.fail(self.positions.property(node.path, "status"),
                      f"{node.path}: status must be \"okay\" or \"disabled\", not \"{', '.join(status)}\"")
        device.disabled = status == ["disabled"]
        return device

    # Names ---------------------------------------------------------------

    def check_names(self):
        seen = {}
        symbols = set()
        for device in self.devices:
            other = seen.get(device.name)
            if other is not None:
                self.fail(device.position, f"{device.node.path}: two devices named '{device.name}': "
                                           f"this one and {other.node.path} ({other.position.text()})")
            seen[device.name] = device
            symbol = re.sub(r"[^A-Za-z0-9_]", "_", device.name)
            if symbol[0].isdigit():
                symbol = "n_" + symbol
            base, count = symbol, 2
            while symbol in symbols:
                symbol, count = f"{base}_{count}", count + 1
            symbols.add(symbol)
            device.symbol = symbol + "_device"

    # Properties ----------------------------------------------------------

    def check_properties(self, device):
        node, binding = device.node, device.binding
        for name in node.properties:
            if name in STANDARD_PROPERTIES or name in binding.properties:
                continue
            known = ", ".join(sorted(binding.properties)) or "none"
            self.fail(self.positions.property(node.path, name),
                      f"{node.path}: unknown property '{name}' for '{device.compatible}' "
                      f"(its binding {binding.path} has: {known})")
        values = {}
        for prop in binding.properties.values():
            if prop.name in node.properties:
                values[prop.name] = self._value(device, prop)
            elif prop.required:
                self.fail(device.position, f"{node.path}: missing required property '{prop.name}' "
                                           f"of '{device.compatible}'")
            elif prop.default is not None:
                values[prop.name] = self._checked_default(device, prop)
            elif prop.type == "boolean":
                values[prop.name] = False
            else:
                continue
            device.fields += self._fields(device, prop, values[prop.name])
        for prop in binding.properties.values():
            if prop.less_than and prop.name in values and prop.less_than in values:
                if not values[prop.name] < values[prop.less_than]:
                    self.fail(self.positions.property(node.path, prop.name),
                              f"{node.path}: '{prop.name}' ({values[prop.name]}) must be below "
                              f"'{prop.less_than}' ({values[prop.less_than]})")

    def _checked_default(self, device, prop):
        value = prop.default
        if prop.type == "array" and not isinstance(value, list):
            value = [value]
        return value

    def _value(self, device, prop):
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
            return [(self._target(device, prop, cells[0], where), [])]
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
            index += 1 + len(specifier)
        self._check_count(where, device.node.path, prop, len(entries), "entries")
        return entries

    # Fields --------------------------------------------------------------

    def _fields(self, device, prop, value):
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
        result = []
        for field, (target, values) in zip(fields, value):
            specifier = target.binding.cells.get(prop.specifier_space, [])
            if not specifier:
                result.append((field, f"&{target.symbol}"))
                continue
            result.append((f"{field}.controller", f"&{target.symbol}"))
            result += [(f"{field}.{cell.name}", str(item)) for cell, item in zip(specifier, values)]
        return result

    # States and order ----------------------------------------------------

    def check_states(self):
        for device in self.devices:
            if device.parent is not None and device.parent.disabled:
                # A device under a disabled one is left stopped too, as its parent is.
                device.disabled = True
        for device in self.devices:
            if device.disabled:
                continue
            for target, name in device.references:
                if target.disabled:
                    self.fail(self.positions.property(device.node.path, name),
                              f"{device.node.path}: '{name}' refers to {target.name}, which is disabled")

    def ordered(self):
        key = {}
        for index, device in enumerate(self.devices):
            place = device.position
            stream_index = self.line_order.get((place.file, place.line), 1 << 60) if place else 1 << 60
            key[id(device)] = (stream_index, index)
        waiting = {id(d): {id(t) for t, _ in d.references if t is not d} | ({id(d.parent)} if d.parent else set())
                   for d in self.devices}
        waiting_on = {id(d): [] for d in self.devices}
        for device in self.devices:
            for needed in waiting[id(device)]:
                waiting_on[needed].append(device)
        ready = [(key[id(d)], id(d), d) for d in self.devices if not waiting[id(d)]]
        heapq.heapify(ready)
        order = []
        while ready:
            _, _, device = heapq.heappop(ready)
            order.append(device)
            for later in waiting_on[id(device)]:
                waiting[id(later)].discard(id(device))
                if not waiting[id(later)]:
                    heapq.heappush(ready, (key[id(later)], id(later), later))
        if len(order) != len(self.devices):
            stuck = next(d for d in self.devices if d not in order)
            self.fail(stuck.position, f"{stuck.node.path}: its references go round in a circle, "
                                      f"so no device of them can start first")
        return order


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


def check_board(root, by_phandle, positions, bindings, line_order):
    """The board's devices in kernel_init's order; a BoardError at the first mistake."""
    checker = _Checker(root, by_phandle, positions, bindings, line_order)
    checker.check_names()
    for device in checker.devices:
        checker.check_properties(device)
    checker.check_states()
    return checker.ordered()
