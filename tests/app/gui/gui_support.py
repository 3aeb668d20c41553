"""The window tests' session on top of desktop.py: one client on its own
Xvfb, page server and data folder, with the diagnostic lines read, a
default web browser that only notes the addresses it is given, and the
status bar read by comparing it with the client's own status bar drawn alone.

Every wait has a deadline; close() ends every process the session started.
"""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import desktop  # noqa: E402
from analyzer_e2e import LogListener  # noqa: E402  (one listener for the diagnostic lines)
from desktop import wait_for  # noqa: E402,F401  (the tests' one wait)

BIN = None     # the folder of the client's programs
RENDER = None  # the status bar drawn alone (tests/app/gui/StatusBarRender.cpp)
NO_BUS_ADDRESS = "none"  # as a Session's `bus`: no DBUS_SESSION_BUS_ADDRESS at all


def ppm_rows(ppm):
    """A binary 8-bit PPM as rows of (r, g, b)."""
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        end = at
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    width, height, data = int(fields[1]), int(fields[2]), ppm[at + 1:]
    return [[tuple(data[(row * width + col) * 3:(row * width + col) * 3 + 3]) for col in range(width)]
            for row in range(height)]


def ink(rows, background):
    """The points clearly darker than the background: the text's pixels."""
    level = sum(background) / 3 - 60
    return {(x, y) for y, row in enumerate(rows) for x, pixel in enumerate(row) if sum(pixel) / 3 < level}


class Session:
    """One client on its own display, page server and data folder.

    `settings`: {section: {key: value}} for config.ini, "{records}" standing
    for an empty records folder and "{host}" for the page server's host;
    `bus`: the session bus's address (none by default, NO_BUS_ADDRESS for no address at all); `env`: changes to
    the client's environment (None removes a variable); `fresh_account`: no XDG_DATA_HOME, and a
    HOME without ~/.local; `program`: the client under another file name,
    started in the data folder when `in_data_folder`; `before_start` is
    called with the records folder before the client starts; `language`:
    the client's texts in that language (LANGUAGE) instead of English;
    `window_manager`: openbox on the display; `accessibility`: a private
    session bus with an accessibility bus, which the client joins and whose
    address is `a11y_address`; `env` changes the client's environment."""

    def __init__(self, test, pages, settings=None, bus=None, fresh_account=False, program=None,
                 in_data_folder=False, before_start=None, language=None, window_manager=False,
                 accessibility=False, env=None):
        env_changes = env or {}
        self.stack = contextlib.ExitStack()
        self.tmp = tempfile.mkdtemp(prefix="balvek-gui-")
        self.stack.callback(shutil.rmtree, self.tmp, True)
        try:
            self.xvfb = self.stack.enter_context(desktop.Xvfb())
        except RuntimeError as error:
            self.close()
            test.fail(str(error))
        if window_manager:
            self.stack.enter_context(desktop.WindowManager(self.xvfb))
        self.server = self.stack.enter_context(desktop.PageServer(pages))
        self.records = os.path.join(self.tmp, "records")
        os.makedirs(self.records)
        if before_start:
            before_start(self.records)
        settings = {section: {key: value.replace("{records}", self.records).replace("{host}", self.server.host)
                              for key, value in keys.items()}
                    for section, keys in (settings or {}).items()}
        self.opened = os.path.join(self.tmp, "opened.txt")
        self.install_default_browser()
        env = {"DBUS_SESSION_BUS_ADDRESS": None if bus == NO_BUS_ADDRESS
               else bus or "unix:path=" + os.path.join(self.tmp, "no-bus")}
        env["LANGUAGE"] = language
        if accessibility:
            session_bus = self.stack.enter_context(desktop.SessionBus(self.tmp))
            self.a11y_address = self.stack.enter_context(desktop.AccessibilityBus(session_bus, self.xvfb)).address
            env.update(DBUS_SESSION_BUS_ADDRESS=session_bus.address, AT_SPI_BUS_ADDRESS=self.a11y_address,
                       NO_AT_BRIDGE=None)
        env.update(env_changes)
        if fresh_account:
            env["XDG_DATA_HOME"] = None
            env["HOME"] = os.path.join(self.tmp, "fresh")
        self.log = LogListener()
        self.stack.callback(self.log.close)
        client = desktop.Client(self.program_named(program), self.xvfb, self.server.host, self.tmp, settings,
                                env=env)
        if in_data_folder:
            client.cwd = client.data
        self.data = os.path.join(self.tmp, "fresh", ".local", "share", "D-ORB", "balvek", "app") \
            if fresh_account else client.data
        self.client = self.stack.enter_context(client)
        self.window = self.client.window

    def restart(self):
        """The client ended and started again on the same data folder."""
        old = self.client
        old.__exit__(None, None, None)
        client = desktop.Client(old.program, self.xvfb, self.server.host, self.tmp, old.settings, env=old.env_changes)
        client.cwd = old.cwd
        self.client = self.stack.enter_context(client)
        self.window = self.client.window

    def url(self, path):
        return "http://%s%s" % (self.server.host, path)

    def program_named(self, name):
        """The client's program file, or a link to it (or a copy) under
        `name` in a prefix whose other folders (lib, share) are the build's,
        since the client finds what it loads relative to its own folder."""
        program = os.path.join(BIN, "balvek")
        if not name:
            return program
        build, prefix = os.path.dirname(BIN), os.path.join(self.tmp, "prefix")
        os.makedirs(os.path.join(prefix, "bin"))
        for entry in os.listdir(build):
            if entry != os.path.basename(BIN):
                os.symlink(os.path.join(build, entry), os.path.join(prefix, entry))
        renamed = os.path.join(prefix, "bin", name)
        try:
            os.link(program, renamed)
        except OSError:
            shutil.copy2(program, renamed)
        return renamed

    def install_default_browser(self):
        """The desktop's default handler for web addresses: a script that
        writes the address it is given to opened.txt."""
        applications = os.path.join(self.tmp, "data", "applications")
        os.makedirs(applications)
        stub = os.path.join(self.tmp, "browser.sh")
        with open(stub, "w") as out:
            out.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.opened)
        os.chmod(stub, 0o755)
        with open(os.path.join(applications, "balvek-test-browser.desktop"), "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Test Browser\nExec=%s %%u\n"
                      "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n" % stub)
        os.makedirs(os.path.join(self.tmp, "config"), exist_ok=True)
        with open(os.path.join(self.tmp, "config", "mimeapps.list"), "w") as out:
            out.write("[Default Applications]\nx-scheme-handler/http=balvek-test-browser.desktop\n"
                      "x-scheme-handler/https=balvek-test-browser.desktop\n")

    def opened_addresses(self):
        try:
            with open(self.opened) as lines:
                return lines.read().split()
        except FileNotFoundError:
            return []

    # ---- X ----------------------------------------------------------------

    def xdotool(self, *args):
        return self.xvfb.xdotool(*args)

    def windows_named(self, name):
        return self.xdotool("search", "--onlyvisible", "--name", "^%s$" % name).split()

    def focus_dialog(self, name):
        """Waits for the dialog titled `name` and gives it the keyboard; a
        moment more lets it realise its widgets, which drop earlier keys."""
        dialog = wait_for(lambda: self.windows_named(name), 15, "the dialog %r" % name)[0]
        self.xdotool("windowfocus", "--sync", dialog)
        time.sleep(0.5)
        return dialog

    def title(self):
        return self.client.title()

    def wait_title(self, title, timeout=20):
        self.client.wait_title(title, timeout)

    def geometry(self):
        return self.client.geometry()

    def window_pixels(self):
        x, y, width, height = self.geometry()
        return self.xvfb.pixels(x, y, width, height)

    def click(self, x, y, button=1):
        """A click at window coordinates."""
        self.xdotool("mousemove", "--window", self.window, x, y)
        self.xdotool("click", button)

    def type_address(self, text):
        """Types `text` into the address box and presses Enter."""
        self.xdotool("windowfocus", "--sync", self.window)
        self.click(self.geometry()[2] // 2, 10)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", 5, text)
        self.xdotool("key", "Return")

    # ---- the status bar ---------------------------------------------------

    def status_matches(self, left, right):
        """Whether the window's status bar shows `left` and `right`: its ink
        against the ink of the client's status bar drawn with those texts
        (the window may be focused and the drawing not, which changes the
        text's colour but not its pixels)."""
        x, y, width, height = self.geometry()
        done = subprocess.run([RENDER, str(width), left, right], env=dict(os.environ, DISPLAY=self.xvfb.display),
                              capture_output=True, timeout=30)
        if done.returncode != 0:
            raise AssertionError("statusbar-render: %s" % done.stderr.decode())
        reference = ppm_rows(done.stdout)
        background = reference[0][-1]
        shown = ink(self.xvfb.pixels(x, y + height - len(reference), width, len(reference)), background)
        wanted = ink(reference, background)
        return len(shown ^ wanted) <= max(3, len(wanted) // 50)

    def wait_status(self, left, right, timeout=15):
        wait_for(lambda: self.status_matches(left, right), timeout,
                 "the status bar to show %r | %r" % (left, right))

    def web_processes(self):
        """The client's web processes (its children named WebKitWebProcess)."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/stat" % pid) as stat:
                    fields = stat.read().rsplit(")", 1)
                with open("/proc/%s/comm" % pid) as comm:
                    name = comm.read().strip()
            except OSError:
                continue
            if int(fields[1].split()[1]) == self.client.process.pid and name.startswith("WebKitWebProces"):
                found.append(int(pid))
        return found

    def log_lines(self):
        return self.log.read()

    def close(self):
        self.stack.close()


def main():
    """usage: SCRIPT BIN_DIR STATUSBAR_RENDER [unittest arguments]"""
    import unittest
    global BIN, RENDER
    BIN = os.path.abspath(sys.argv.pop(1))
    RENDER = os.path.abspath(sys.argv.pop(1))
    unittest.main(module="__main__")
