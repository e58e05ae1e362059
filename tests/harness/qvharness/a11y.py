"""What the program shows outside its pages (notices, dialogs), read and used through
the accessibility bus, as a screen reader would.

AT-SPI keeps its connection for the life of a process, and every Harness session has a
bus of its own, so each question runs in a short process of its own:

    python3 -m qvharness.a11y list            # every visible node: role, name, text
    python3 -m qvharness.a11y press NAME      # activates the first button named NAME
    python3 -m qvharness.a11y focus           # the node that has the keyboard focus, or null

Harness.accessible() and Harness.press() wrap these.
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

PROGRAM = "quorvane-admin"


def nodes(root, depth=0):
    """(accessible, depth) of `root` and everything below it that is visible (GTK
    reports no "showing" state)."""
    yield root, depth
    try:
        count = root.get_child_count()
    except gi.repository.GLib.Error:
        return  # gone while it was read (a dialog closing)
    for i in range(count):
        try:
            child = root.get_child_at_index(i)
        except gi.repository.GLib.Error:
            continue
        if child is None:
            continue
        try:
            states = child.get_state_set()
            if not states.contains(Atspi.StateType.VISIBLE):
                continue
        except gi.repository.GLib.Error:
            continue
        yield from nodes(child, depth + 1)


def program():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == PROGRAM:
            return app
    return None


def describe(node):
    """The node's role, name, text and description; None for a node gone while it was
    read (a dialog closing)."""
    text = ""
    try:
        if node.get_text_iface() is not None:
            text = Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
    except gi.repository.GLib.Error:
        pass
    try:
        return {"role": node.get_role_name(), "name": node.get_name() or "", "text": text,
                "description": node.get_description() or ""}
    except gi.repository.GLib.Error:
        return None


def focused(app):
    """The program's node that has the keyboard focus (the deepest one), or None when
    it is in no node of the program's own tree (in the page, whose tree GTK 4.8 leaves
    unlinked, or nowhere)."""
    found = None
    for node, _ in nodes(app):
        try:
            if node.get_state_set().contains(Atspi.StateType.FOCUSED):
                found = node
        except gi.repository.GLib.Error:
            continue
    return found


def main(argv):
    Atspi.init()
    app = program()
    if app is None:
        print(json.dumps(None))
        return 0
    if argv[0] == "list":
        described = (describe(node) for node, _ in nodes(app))
        print(json.dumps([d for d in described if d is not None]))
        return 0
    if argv[0] == "focus-all":
        out = []
        for node, _ in nodes(app):
            try:
                if node.get_state_set().contains(Atspi.StateType.FOCUSED):
                    out.append(describe(node))
            except gi.repository.GLib.Error:
                pass
        print(json.dumps(out))
        return 0
    if argv[0] == "focus":
        node = focused(app)
        print(json.dumps(describe(node) if node is not None else None))
        return 0
    if argv[0] == "press":
        for node, _ in nodes(app):
            if node.get_role_name() in ("push button", "button", "menu item") and node.get_name() == argv[1]:
                action = node.get_action_iface()
                if action is not None and Atspi.Action.get_n_actions(node) > 0:
                    Atspi.Action.do_action(node, 0)
                    print(json.dumps(True))
                    return 0
        print(json.dumps(False))
        return 0
    return 2


if __name__ == "__main__":
    import warnings
    warnings.simplefilter("ignore", DeprecationWarning)
    sys.exit(main(sys.argv[1:]))
