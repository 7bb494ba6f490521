# What a screen reader sees of a running application, through AT-SPI: one line per object on the
# screen (state "showing"), as role, name, description, the on/off states it has ("checkable",
# "checked", comma-separated) and its text (a field's), separated by tabs. The application is
# found by its name (argv[1]); until it has registered and shows a push button, the walk is tried
# again, for at most argv[2] seconds.
import sys
import time

import pyatspi


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def toggles(node):
    state = node.getState()
    names = [("checkable", pyatspi.STATE_CHECKABLE), ("checked", pyatspi.STATE_CHECKED)]
    return ",".join(name for name, s in names if state.contains(s))


def text(node):
    try:
        t = node.queryText()
    except NotImplementedError:
        return ""
    return t.getText(0, -1).replace("\t", " ").replace("\n", " ")


def walk(node, lines):
    if showing(node):
        lines.append("%s\t%s\t%s\t%s\t%s" % (node.getRoleName(), node.name, node.description, toggles(node),
                                             text(node)))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, lines)


def view(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            lines = []
            walk(app, lines)
            if any(line.startswith("push button\t") for line in lines):
                return lines
    return None


def main():
    name, within = sys.argv[1], float(sys.argv[2])
    deadline = time.monotonic() + within
    while True:
        lines = view(name)
        if lines is not None:
            print("\n".join(lines))
            return 0
        if time.monotonic() > deadline:
            names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
            print("no application %r showing a button; registered: %r" % (name, names), file=sys.stderr)
            return 1
        time.sleep(0.1)


sys.exit(main())
