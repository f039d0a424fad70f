"""Checks a compiled tree against its bindings and turns each node into a device.

Every mistake is a BoardError at the node's or the property's source line.
The devices come out in the order kernel_init takes them: the order their
nodes were first written (after #include and the overlays), each moved after
its parent and after every device it refers to.
"""

import heapq
import re

from board_errors import BoardError
from board_tree import STANDARD_PROPERTIES
from board_values import PropertyValues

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
        # (provider Device, specifier space, first cell or None, property name)
        # for every provider it names
        self.uses = []


class _Checker:
    def __init__(self, root, by_phandle, positions, bindings, line_order):
        self.positions = positions
        self.bindings = bindings
        self.line_order = line_order
        self.devices = []
        self.by_node = {}
        self._make_devices(root, None)
        self.values = PropertyValues(positions, by_phandle, self.by_node)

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
        if "status" in node.properties and (self.positions.form(node.path, "status") != "string" or
                                            status not in (["okay"], ["ok"], ["disabled"])):
            written = f"\"{status[0]}\"" if len(status) == 1 and \
                self.positions.form(node.path, "status") == "string" else "something else"
            self.fail(self.positions.property(node.path, "status"),
                      f"{node.path}: status must be \"okay\" or \"disabled\", not {written}")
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
                values[prop.name] = self.values.value(device, prop)
            elif prop.required:
                self.fail(device.position, f"{node.path}: missing required property '{prop.name}' "
                                           f"of '{device.compatible}'")
            elif prop.default is not None:
                values[prop.name] = self.values.default(prop)
            elif prop.type == "boolean":
                values[prop.name] = False
            else:
                continue
            device.fields += self.values.fields(device, prop, values[prop.name])
        for prop in binding.properties.values():
            if prop.less_than and prop.name in values and prop.less_than in values:
                if not values[prop.name] < values[prop.less_than]:
                    self.fail(self.positions.property(node.path, prop.name),
                              f"{node.path}: '{prop.name}' ({values[prop.name]}) must be below "
                              f"'{prop.less_than}' ({values[prop.less_than]})")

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

    def check_exclusive_uses(self):
        """A pin or output of an exclusive provider serves one started device."""
        users = {}
        for device in self.devices:
            if device.disabled:
                continue
            for target, space, cell, name in device.uses:
                if not target.binding.exclusive:
                    continue
                key = (id(target), space, cell)
                other = users.setdefault(key, device)
                if other is not device:
                    what = f"{space} {cell} of {target.name}" if cell is not None else target.name
                    self.fail(self.positions.property(device.node.path, name),
                              f"{device.node.path}: '{name}': {what} already serves {other.node.path} "
                              f"({other.position.text()}); it can serve one device")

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


def check_board(root, by_phandle, positions, bindings, line_order):
    """The board's devices in kernel_init's order; a BoardError at the first mistake."""
    checker = _Checker(root, by_phandle, positions, bindings, line_order)
    checker.check_names()
    for device in checker.devices:
        checker.check_properties(device)
    checker.check_states()
    checker.check_exclusive_uses()
    return checker.ordered()
