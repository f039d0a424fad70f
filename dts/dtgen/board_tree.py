"""The compiled tree, read from the .dtb with libfdt."""

import libfdt

# Nodes that describe the tree itself rather than a device.
NOT_DEVICES = {"chosen", "aliases", "__symbols__", "__fixups__", "__local_fixups__"}
# Properties dtc or the devicetree itself defines for every node.
STANDARD_PROPERTIES = {"compatible", "status", "phandle", "linux,phandle"}


class Node:
    def __init__(self, path, name, parent):
        self.path = path
        self.name = name
        self.parent = parent
        self.children = []
        # name -> bytes, in the order of the .dtb
        self.properties = {}
        self.phandle = 0

    def strings(self, name):
        """A string-list property's strings."""
        value = self.properties.get(name)
        if value is None:
            return []
        return [item.decode("utf-8", "replace") for item in bytes(value).split(b"\0")[:-1]]


def read_tree(dtb_path):
    """The root Node and every Node by phandle."""
    with open(dtb_path, "rb") as stream:
        fdt = libfdt.Fdt(stream.read())
    by_phandle = {}

    def read(offset, path, name, parent):
        node = Node(path, name, parent)
        property_offset = fdt.first_property_offset(offset, libfdt.QUIET_NOTFOUND)
        while property_offset >= 0:
            prop = fdt.get_property_by_offset(property_offset)
            node.properties[prop.name] = bytes(prop)
            property_offset = fdt.next_property_offset(property_offset, libfdt.QUIET_NOTFOUND)
        node.phandle = fdt.get_phandle(offset)
        if node.phandle:
            by_phandle[node.phandle] = node
        child = fdt.first_subnode(offset, libfdt.QUIET_NOTFOUND)
        while child >= 0:
            child_name = fdt.get_name(child)
            if child_name not in NOT_DEVICES:
                child_path = ("" if path == "/" else path) + "/" + child_name
                node.children.append(read(child, child_path, child_name, node))
            child = fdt.next_subnode(child, libfdt.QUIET_NOTFOUND)
        return node

    return read(0, "/", "root", None), by_phandle
