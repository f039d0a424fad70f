"""Errors that stop the build, each at a source position."""


class BoardError(Exception):
    """A mistake in a board's sources or bindings, reported as file:line: error: message."""

    def __init__(self, position, message):
        super().__init__(message)
        self.position = position
        self.message = message

    def __str__(self):
        if self.position is None:
            # The tool's own lines already say where.
            return self.message
        return f"{self.position.text()}: error: {self.message}"


class Position:
    """A place in a source file: its name and a line (0 when only the file is known)."""

    def __init__(self, file, line=0):
        self.file = file
        self.line = line

    def text(self):
        return f"{self.file}:{self.line}" if self.line else self.file
