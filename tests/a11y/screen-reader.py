#!/usr/bin/python3
"""Reads the package's windows as a screen reader does: over AT-SPI.

Runs inside a private D-Bus session and X server (see tests/a11y.cmake):
starts the AT-SPI bus, opens each window with the command-line runner,
waits for it on the accessibility bus and reads its whole accessible tree.
Every control a user reaches must have a role and a name; the password edit
is named by its label and never gives away what was typed into it.

  screen-reader.py ZELDLGS_EXE WORKDIR
Exit status 0 passed, 1 failed, 77 skipped (no AT-SPI bus could start).
"""
import os
import signal
import sqlite3
import subprocess
import sys
import time

SKIP = 77
SECRET = "Hunter2secret"

# Roles a user moves to and acts on; each needs a name a user would hear.
ACTIVE = {
    "push button", "check box", "radio button", "text", "password text", "combo box", "spin button",
    "toggle button", "slider", "page tab", "entry",
}


def fail(msg):
    print("FAIL:", msg)
    return 1


def start_bus():
    """The AT-SPI bus and registry of this D-Bus session, or a reason why not."""
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        return None, "no D-Bus session (run under dbus-run-session)"
    launcher = "/usr/libexec/at-spi-bus-launcher"
    if not os.path.exists(launcher):
        return None, launcher + " is missing (package at-spi2-core)"
    proc = subprocess.Popen([launcher, "--launch-immediately"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        import pyatspi  # noqa: F401
    except ImportError as e:
        proc.terminate()
        return None, "pyatspi cannot be imported (package python3-pyatspi): %s" % e
    # The bus answers once the launcher has registered it.
    for _ in range(50):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.a11y.Bus.GetAddress"], capture_output=True, text=True)
        if r.returncode == 0 and "unix:" in r.stdout:
            return proc, None
        time.sleep(0.1)
    proc.terminate()
    return None, "the AT-SPI bus did not start"


def walk(acc, depth=0, out=None):
    """(depth, role, name, description, text) of every node under acc."""
    if out is None:
        out = []
    import pyatspi
    try:
        role = acc.getRoleName()
        name = acc.name or ""
        desc = acc.description or ""
        text = ""
        try:
            t = acc.queryText()
            text = t.getText(0, -1) or ""
        except NotImplementedError:
            pass
        states = acc.getState()
        showing = states.contains(pyatspi.STATE_SHOWING)
    except Exception as e:  # a node that went away while being read
        out.append((depth, "<gone: %s>" % e, "", "", "", False))
        return out
    out.append((depth, role, name, desc, text, showing))
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)
    return out


def shown_window(app):
    """The application's first top-level window that shows and holds controls.

    A program may keep hidden top-level windows of its own (an owner for its
    dialogs), empty and listed first."""
    import pyatspi
    for i in range(app.childCount):
        win = app.getChildAtIndex(i)
        if win is not None and win.childCount > 0 and win.getState().contains(pyatspi.STATE_SHOWING):
            return win
    return None


def find_app(pid, timeout=30.0):
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    end = time.time() + timeout
    while time.time() < end:
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and shown_window(app) is not None:
                    time.sleep(0.3)  # let the window finish laying out
                    return app
            except Exception:
                pass
        time.sleep(0.1)
    return None


class Events:
    """What a screen reader is told: caret moves and text changes, as
    (type, source name, detail1, any_data)."""
    KINDS = ("object:text-caret-moved", "object:text-changed:insert", "object:text-changed:delete")

    def __init__(self):
        import pyatspi
        self.seen = []
        for kind in self.KINDS:
            pyatspi.Registry.registerEventListener(self.heard, kind)

    def heard(self, e):
        try:
            self.seen.append((e.type, e.source.name, e.detail1, e.any_data))
        except Exception:
            pass

    def wait(self, pred, timeout=10.0):
        """Runs the event loop until pred() holds; whether it did."""
        from gi.repository import GLib
        ctx = GLib.MainContext.default()
        end = time.time() + timeout
        while time.time() < end:
            while ctx.pending():
                ctx.iteration(False)
            if pred():
                return True
            time.sleep(0.05)
        return False


def press(keysym):
    import pyatspi
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def editor_reads(node, label, events, expect_text, typing):
    """The text of an editor as a reader gets it; the caret moving on Right
    and, where it can be typed into, an insertion, each told as an event."""
    import pyatspi
    errors = []
    t = node.queryText()
    if expect_text is not None and t.getText(0, -1) != expect_text:
        errors.append("%s: the editor reads %r, not %r" % (label, t.getText(0, -1), expect_text))
    node.queryComponent().grabFocus()
    if not events.wait(lambda: node.getState().contains(pyatspi.STATE_FOCUSED)):
        return errors + ["%s: the editor takes no focus" % label]
    events.seen.clear()
    if typing:
        pyatspi.Registry.generateKeyboardEvent(0, "Z", pyatspi.KEY_STRING)
        if not events.wait(lambda: any(e[0] == "object:text-changed:insert" and e[3] == "Z" for e in events.seen)):
            errors.append("%s: typing told no insertion (heard %r)" % (label, events.seen))
        elif "Z" not in t.getText(0, -1):
            errors.append("%s: the typed letter is not in the text" % label)
    events.seen.clear()
    start = t.caretOffset
    press(0xFF53)  # Right
    if not events.wait(lambda: any(e[0] == "object:text-caret-moved" and e[2] == start + 1 for e in events.seen)):
        errors.append("%s: Right told no caret move to %d (caret %d, heard %r)" % (label, start + 1, t.caretOffset,
                                                                                  events.seen))
    return errors


def find(nodes, role=None, name=None):
    return [n for n in nodes if (role is None or n[1] == role) and (name is None or n[2] == name)]


def type_secret(app):
    """Focuses the password edit and types the secret, as the keyboard would."""
    import pyatspi
    stack = [app]
    while stack:
        a = stack.pop()
        if a.getRoleName() == "password text":
            a.queryComponent().grabFocus()
            time.sleep(0.2)
            pyatspi.Registry.generateKeyboardEvent(0, SECRET, pyatspi.KEY_STRING)
            time.sleep(0.5)
            return True
        stack.extend(a.getChildAtIndex(i) for i in range(a.childCount) if a.getChildAtIndex(i) is not None)
    return False


def labelled_by(acc):
    """The names of the labels a node is labelled by."""
    import pyatspi
    names = []
    for r in acc.getRelationSet():
        if r.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [r.getTarget(i).name for i in range(r.getNTargets())]
    return names


def find_node(acc, pred):
    stack = [acc]
    while stack:
        a = stack.pop()
        if a is None:
            continue
        if pred(a):
            return a
        stack.extend(a.getChildAtIndex(i) for i in range(a.childCount))
    return None


def check_window(label, argv, expect, typing=False, events=None, stdin=None):
    proc = subprocess.Popen(argv, stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if stdin is not None:
        proc.stdin.write(stdin.encode())
        proc.stdin.close()
    errors = []
    try:
        app = find_app(proc.pid)
        if app is None:
            proc.kill()
            err = proc.communicate()[1].decode(errors="replace")[-2000:]
            return ["%s: the window never appeared on the accessibility bus (exit %s)\n%s" % (label, proc.returncode, err)]
        if typing and not type_secret(app):
            errors.append("%s: no password edit to type into" % label)
        win = shown_window(app)
        nodes = walk(app)
        print("== %s" % label)
        for depth, role, name, desc, text, showing in nodes:
            if role != "table cell":  # a folder tree lists the whole disk
                print("%s%s %r%s%s" % ("  " * depth, role, name, (" desc=%r" % desc) if desc else "",
                                       "" if showing else " (hidden)"))
        window = walk(win)[0] if win is not None else None
        if window is None or window[1] not in ("dialog", "frame") or not window[2]:
            errors.append("%s: the window is %r, not a named dialog or frame" % (label, window and window[1:3]))
        for depth, role, name, desc, text, showing in nodes:
            if role.startswith("<gone"):
                errors.append("%s: %s" % (label, role))
            if role in ACTIVE and showing and not name.strip():
                errors.append("%s: a %s without a name" % (label, role))
            if role == "label" and showing and not name.strip() and not text.strip():
                errors.append("%s: a blank label" % label)
            if role == "image" and showing and not name.strip():
                errors.append("%s: an image without a name" % label)
            if role == "unknown" and showing:
                errors.append("%s: a control of unknown role" % label)
            if role != "application" and name in expect.get("unheard", []):
                errors.append("%s: a %s is heard as %r" % (label, role, name))
            if typing and SECRET in (name + desc + (text if role == "password text" else "")):
                errors.append("%s: the %s %r gives away the typed password" % (label, role, name))
        for role, name in expect.get("has", []):
            if not find(nodes, role, name):
                errors.append("%s: no %s named %r" % (label, role, name))
        for role, name, desc in expect.get("described", []):
            if not [n for n in find(nodes, role, name) if n[3] == desc]:
                errors.append("%s: no %s %r described as %r" % (label, role, name, desc))
        if "description" in expect and window is not None and window[3] != expect["description"]:
            errors.append("%s: the window's description is %r, not %r" % (label, window[3], expect["description"]))
        for role, name, labels in expect.get("labelled", []):
            node = find_node(win, lambda a: a.getRoleName() == role and a.name == name)
            if node is not None and labels not in labelled_by(node):
                errors.append("%s: the %s %r is labelled by %r, not %r" % (label, role, name, labelled_by(node), labels))
        if "editor" in expect:
            name, text, editable = expect["editor"]
            typed = editable is not False
            node = find_node(win, lambda a: a.getRoleName() == "text" and (a.name == name or name is None))
            if node is None:
                errors.append("%s: no editor named %r" % (label, name))
            else:
                import pyatspi
                if editable is not None and node.getState().contains(pyatspi.STATE_EDITABLE) != editable:
                    errors.append("%s: the editor is %seditable" % (label, "not " if editable else ""))
                if node.getState().contains(pyatspi.STATE_READ_ONLY) == (editable is not False):
                    errors.append("%s: the editor is%s read-only" % (label, "" if editable is not False else " not"))
                errors += editor_reads(node, label, events, text, typed)
        if typing:
            edits = find(nodes, "password text", "Password")
            # What was typed reached the edit (its length shows, as dots)...
            print("   the password edit reads %r" % (edits[0][4] if edits else None))
        if "close" in expect:
            # Closed by its button while the reader still looks: the window
            # and its controls go with the reader's view of them.
            button = find_node(win, lambda a: a.getRoleName() == "push button" and a.name == expect["close"])
            if button is None:
                errors.append("%s: no %r button to close it" % (label, expect["close"]))
            else:
                button.queryAction().doAction(0)
                try:
                    proc.wait(timeout=10)
                    if proc.returncode != 0:
                        errors.append("%s: closed, the runner ended with %s" % (label, proc.returncode))
                except subprocess.TimeoutExpired:
                    errors.append("%s: the %r button did not close the window" % (label, expect["close"]))
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
        try:
            err = proc.communicate(timeout=10)[1]
        except subprocess.TimeoutExpired:
            proc.kill()
            err = proc.communicate()[1]
    # What the sanitizers found while the reader read (and as the window went).
    err = err.decode(errors="replace")
    for mark in ("ERROR: AddressSanitizer", "runtime error:"):
        if mark in err:
            i = err.index(mark)
            errors.append("%s: %s\n%s" % (label, mark, err[max(0, i - 200):i + 3000]))
    return errors


def tiny_png():
    """A 2 x 2 picture, as a PNG file's bytes."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + b"\xff\x00\x00" * 2 for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    exe, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    os.environ.pop("QT_QPA_PLATFORM", None)
    bus, why = start_bus()
    if bus is None:
        print("SKIP: " + why)
        return SKIP
    tips = os.path.join(work, "tips.txt")
    with open(tips, "w") as f:
        f.write("Press F1 for help on any window.\n")
    text = os.path.join(work, "notes.txt")
    with open(text, "w") as f:
        f.write("a few lines\nto read\n")
    pw = os.path.join(work, "pw")
    with open(pw, "w") as f:
        f.write("RIGHT\n")
    os.chmod(pw, 0o600)
    db = os.path.join(work, "users.db")
    if os.path.exists(db):
        os.remove(db)
    con = sqlite3.connect(db)
    con.execute("create table users (name text, hash text)")
    con.execute("create unique index users_name on users (name)")
    con.execute("create table notes (id integer primary key, body text, picture blob)")
    con.execute("insert into notes values (1, ?, ?)", ("first note\nsecond line", tiny_png()))
    con.commit()
    con.close()
    windows = [
        ("the password dialog", [exe, "password", "--password-file=" + pw],
         {"has": [("password text", "Password"), ("push button", "OK"), ("push button", "Cancel"), ("image", "Application icon"), ("image", "Padlock")]}, True),
        ("the login dialog", [exe, "login", "--database=" + db, "--table=users", "--user-field=name",
                              "--password-field=hash"],
         {"has": [("password text", "Password"), ("text", "Username"), ("push button", "OK"), ("image", "Application icon"), ("image", "Padlock")]}, True),
        ("the access code box", [exe, "access", "--code-file=" + pw], {"has": [("push button", "OK")]}, True),
        ("the askpass prompt", [exe, "askpass", "Passphrase for the key:"], {"has": [("push button", "OK")]}, True),
        # The tip component's own custom buttons have no caption by default
        # and so no name; a program that shows them gives them one.
        ("the tip window", [exe, "tip", tips, "--Custom1BitBtn.Caption=Help", "--Custom2BitBtn.Caption=Print"],
         {"has": [("check box", None), ("image", "Light bulb")], "unheard": ["Panel1"],
          "description": "Press F1 for help on any window."}, False),
        ("the about box", [exe, "about", "--TitleLine=Sample", "--FirstLine=Sample 1.0"],
         {"has": [("push button", "OK"), ("image", "Computer")]}, False),
        ("the folder browser", [exe, "folder", work],
         {"has": [("push button", "OK"), ("push button", "Cancel"), ("tree", "Folders"), ("list", "Places"),
                  ("push button", "New Folder"), ("check box", "Show hidden folders")]}, False),
        ("the text viewer", [exe, "text", text],
         {"has": [("menu item", "File")], "editor": (None, "a few lines\nto read\n", True)}, False),
        ("the page setup dialog", [exe, "page-setup"],
         {"has": [("push button", "OK"), ("push button", "Cancel"), ("radio button", "Portrait"),
                  ("radio button", "Landscape"), ("spin button", "Left"), ("spin button", "Bottom"),
                  ("image", "Sample")],
          "labelled": [("combo box", "A4", "Size:"), ("spin button", "Left", "Left:"), ("spin button", "Top", "Top:")]},
         False),
        ("the image viewer", [exe, "image", "--database=" + db, "--table=notes", "--field=picture"],
         {"has": [("push button", "Close"), ("image", "picture")], "described": [("image", "picture", "")]}, False),
        ("the image viewer on a text field", [exe, "image", "--database=" + db, "--table=notes", "--field=body"],
         {"described": [("image", "body", "Not a picture")], "close": "Close"}, False),
        # Read-only, the memo takes no typing and its caret still moves.
        ("the read-only memo viewer", [exe, "memo", "--database=" + db, "--table=notes", "--field=body", "--Readonly"],
         {"editor": ("body", "first note\nsecond line", False)}, False),
        # The memo takes typing (its first key puts the record into editing),
        # so it reads as editable before anything is typed; closed, it posts
        # what was typed.
        ("the memo viewer", [exe, "memo", "--database=" + db, "--table=notes", "--field=body"],
         {"has": [("push button", "Close")], "editor": ("body", "first note\nsecond line", True), "close": "Close"},
         False),
    ]
    errors = []
    try:
        events = Events()
        for label, argv, expect, typing in windows:
            errors += check_window(label, argv, expect, typing, events)
    finally:
        bus.terminate()
        bus.wait()
    con = sqlite3.connect(db)
    body = con.execute("select body from notes where id = 1").fetchone()[0]
    con.close()
    if body != "Zfirst note\nsecond line":
        errors.append("the memo viewer: the letter typed over AT-SPI was not posted (the field holds %r)" % body)
    for e in errors:
        print("FAIL:", e)
    print("%d windows read, %d faults" % (len(windows), len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
