"""Binding files: what each compatible's properties mean.

The format is the common YAML binding format (description, compatible, properties with type,
required, default, enum, const, description, specifier-space, and the
"<space>-cells" lists of a provider), with a few keys of our own: under
"nimbra:" the C side of the driver (the header to include, the configuration
record, the module that brings the driver, whether devices may sit under
it, whether each of its pins or outputs serves one device only), and on a property the configuration field it fills ("field"), C values
for a string enum ("field-values") and limits ("minimum", "maximum",
"max-items", "less-than").
"""

import os

import yaml

from board_errors import BoardError, Position

TYPES = ("int", "array", "string", "boolean", "phandle", "phandle-array")
PROPERTY_KEYS = {
    "type", "required", "default", "enum", "const", "description", "specifier-space",
    "field", "field-values", "minimum", "maximum", "max-items", "less-than", "deprecated",
}
TOP_KEYS = {"description", "title", "compatible", "properties", "nimbra"}
NIMBRA_KEYS = {"include", "config", "module", "module-include", "children", "exclusive"}
U32_MAX = 0xFFFFFFFF


class Cell:
    def __init__(self, name, minimum, maximum):
        self.name = name
        self.minimum = minimum
        self.maximum = maximum


class Property:
    def __init__(self, name, entry, where):
        self.name = name
        self.type = entry.get("type")
        self.required = bool(entry.get("required", False))
        self.default = entry.get("default")
        self.enum = entry.get("enum")
        self.const = entry.get("const")
        self.description = entry.get("description", "")
        self.field = entry.get("field")
        self.field_values = entry.get("field-values")
        self.minimum = entry.get("minimum", 0)
        self.maximum = entry.get("maximum", U32_MAX)
        self.max_items = entry.get("max-items")
        self.less_than = entry.get("less-than")
        space = entry.get("specifier-space")
        if space is None and self.type == "phandle-array":
            # The format's rule: "pwms" -> "pwm", "io-channels" -> "io-channel".
            space = name[:-1] if name.endswith("s") else name
        self.specifier_space = space
        self._check(where)

    def fields(self):
        """The fields it fills: a list, one per array item or phandle-array entry."""
        if self.field is None:
            return []
        return list(self.field) if isinstance(self.field, list) else [self.field]

    def _check(self, where):
        fail = lambda message: _fail(where, f"property '{self.name}': {message}")
        if self.type not in TYPES:
            fail(f"type must be one of {', '.join(TYPES)}, not {self.type!r}")
        if self.field_values is not None and (self.type != "string" or self.enum is None or
                                              len(self.field_values) != len(self.enum)):
            fail("field-values needs a string enum of the same length")
        if self.type == "phandle-array" and self.field is not None and not self.fields():
            fail("field must name at least one field")
        if self.default is not None and self.required:
            fail("a required property has no default")
        if self.default is not None:
            self._check_default(fail)

    def _check_default(self, fail):
        if self.type == "string":
            if not isinstance(self.default, str) or (self.enum is not None and self.default not in self.enum):
                fail(f"default {self.default!r} is not one of its strings")
            return
        if self.type not in ("int", "array"):
            fail(f"a {self.type} property has no default")
        items = self.default if isinstance(self.default, list) else [self.default]
        if self.type == "int" and isinstance(self.default, list):
            fail("the default of an int is one number")
        for item in items:
            if not isinstance(item, int) or not self.minimum <= item <= self.maximum or \
                    (self.enum is not None and item not in self.enum):
                fail(f"default {self.default!r} is outside its own limits")


class Binding:
    def __init__(self, path, document):
        self.path = path
        where = Position(path)
        if not isinstance(document, dict):
            _fail(where, "a binding is a mapping")
        self.compatible = document.get("compatible")
        if not isinstance(self.compatible, str):
            _fail(where, "'compatible' must be a string")
        self.cells = {}
        for key, value in document.items():
            if key.endswith("-cells") and not key.startswith("#"):
                space = key[: -len("-cells")]
                self.cells[space] = [_cell(where, space, item) for item in (value or [])]
            elif key not in TOP_KEYS:
                _fail(where, f"unknown key '{key}'")
        nimbra = document.get("nimbra") or {}
        for key in nimbra:
            if key not in NIMBRA_KEYS:
                _fail(where, f"unknown key 'nimbra: {key}'")
        self.include = nimbra.get("include")
        self.config = nimbra.get("config")
        self.module = nimbra.get("module")
        self.module_include = nimbra.get("module-include")
        self.children = bool(nimbra.get("children", False))
        # Each of its pins or outputs serves at most one started device.
        self.exclusive = bool(nimbra.get("exclusive", False))
        self.properties = {}
        for name, entry in (document.get("properties") or {}).items():
            if not isinstance(entry, dict):
                _fail(where, f"property '{name}' must be a mapping")
            unknown = set(entry) - PROPERTY_KEYS
            if unknown:
                _fail(where, f"property '{name}': unknown key '{sorted(unknown)[0]}'")
            self.properties[name] = Property(name, entry, where)
        if self.config is None and any(p.field for p in self.properties.values()):
            _fail(where, "properties fill fields but 'nimbra: config' names no record")


def _cell(where, space, item):
    if isinstance(item, str):
        return Cell(item, 0, U32_MAX)
    if isinstance(item, dict) and isinstance(item.get("name"), str):
        return Cell(item["name"], item.get("minimum", 0), item.get("maximum", U32_MAX))
    _fail(where, f"'{space}-cells' entries are names or mappings with a name")


def _fail(where, message):
    raise BoardError(where, f"binding: {message}")


def load_bindings(directories):
    """compatible -> Binding from every *.yaml of the directories; the first directory wins."""
    bindings = {}
    for directory in directories:
        for entry in sorted(os.listdir(directory)):
            if not entry.endswith(".yaml"):
                continue
            path = os.path.join(directory, entry)
            with open(path) as stream:
                try:
                    document = yaml.safe_load(stream)
                except yaml.YAMLError as error:
                    raise BoardError(Position(path), f"binding is not valid YAML: {error}")
            binding = Binding(path, document)
            if binding.compatible in bindings:
                if os.path.dirname(bindings[binding.compatible].path) == directory:
                    _fail(Position(path), f"compatible '{binding.compatible}' is also bound by "
                                          f"{bindings[binding.compatible].path}")
                continue
            bindings[binding.compatible] = binding
    return bindings
