"""The pieces a GUI test of the client starts and ends itself: an Xvfb on a
free display, a private session bus, a page server on 127.0.0.1, the client
with a data folder of its own, and the X input and screenshots through
xdotool and GDK. Every piece is a context manager that ends what it started.
"""
import http.server
import os
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf  # noqa: E402

START_TIMEOUT = 20


def wait_for(condition, timeout, what):
    """The condition's first true value, polled; fails with `what` after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


def stop(process, timeout=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def stop_group(process):
    """Ends a process started in a session of its own, with everything it started."""
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


class Xvfb:
    """An X server on a display number it picks itself."""

    def __enter__(self):
        if not shutil.which("Xvfb"):
            raise RuntimeError("Xvfb cannot start: the program Xvfb is not installed")
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(write)
        number = b""
        deadline = time.monotonic() + START_TIMEOUT
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([read], [], [], 0.2)[0]:
                chunk = os.read(read, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read)
        if not number.strip().isdigit():
            stop(self.process)
            raise RuntimeError("Xvfb cannot start: " + self.process.stderr.read().decode(errors="replace")[-500:])
        self.display = ":" + number.strip().decode()
        self.gdk = Gdk.Display.open(self.display)
        return self

    def __exit__(self, *exc):
        self.gdk.close()
        # Let go of it while the server runs: a closed display finalised after
        # the server is gone hits an X I/O error, and GDK then ends Python with 1.
        self.gdk = None
        stop(self.process)
        self.process.stderr.close()

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *map(str, args)], env=dict(os.environ, DISPLAY=self.display),
                                capture_output=True, text=True, timeout=START_TIMEOUT)
        return result.stdout.strip()

    def click(self, x, y, button=1):
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", button)

    def hover(self, x, y):
        self.xdotool("mousemove", "--sync", x, y)

    def key(self, *keys):
        self.xdotool("key", "--delay", 30, *keys)

    def type(self, text):
        self.xdotool("type", "--delay", 10, text)

    def type_address(self, window, x, text):
        """Types `text` into a client window's address box (x: a point in
        it) in place of what it holds, and presses Enter."""
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("mousemove", "--window", window, x, 10)
        self.xdotool("click", 1)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", 5, text)
        self.xdotool("key", "Return")

    def visible_windows(self):
        """Every mapped top-level window with its geometry (x, y, w, h), by id."""
        out = subprocess.run(["xwininfo", "-root", "-children", "-display", self.display],
                             capture_output=True, text=True, timeout=START_TIMEOUT).stdout
        windows = {}
        for line in out.splitlines():
            line = line.strip()
            if not line.startswith("0x"):
                continue
            wid = int(line.split()[0], 16)
            info = subprocess.run(["xwininfo", "-id", str(wid), "-display", self.display],
                                  capture_output=True, text=True, timeout=START_TIMEOUT).stdout
            fields = dict(l.strip().split(":", 1) for l in info.splitlines() if ":" in l)
            if fields.get("Map State", "").strip() != "IsViewable":
                continue
            windows[wid] = tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                          "Width", "Height"))
        return windows

    def pixels(self, x, y, width, height):
        """A screenshot of the area as rows of (r, g, b)."""
        root = self.gdk.get_default_screen().get_root_window()
        pixbuf = Gdk.pixbuf_get_from_window(root, x, y, width, height)
        data, stride, channels = pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_n_channels()
        return [[tuple(data[row * stride + col * channels:row * stride + col * channels + 3])
                 for col in range(width)] for row in range(height)]

    def save(self, path, x, y, width, height):
        root = self.gdk.get_default_screen().get_root_window()
        Gdk.pixbuf_get_from_window(root, x, y, width, height).savev(path, "png", [], [])


class SessionBus:
    """A private dbus-daemon --session; `address` is what clients connect to."""

    def __init__(self, folder):
        self.folder = folder

    def __enter__(self):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1",
             "--address=unix:path=" + os.path.join(self.folder, "bus")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        ready = select.select([self.process.stdout], [], [], START_TIMEOUT)[0]
        if not ready:
            stop(self.process)
            raise RuntimeError("dbus-daemon did not start")
        self.address = self.process.stdout.readline().strip()
        return self

    def __exit__(self, *exc):
        stop(self.process)
        self.process.stdout.close()


class Response:
    """A page with headers of its own (a download, say), its body sent in
    `chunks` pieces `pause` seconds apart; a body cut short after
    `cut_after` bytes ends the connection there."""

    def __init__(self, body, headers=None, chunks=1, pause=0.0, cut_after=None):
        self.body = body if isinstance(body, bytes) else body.encode()
        self.headers = headers or {}
        self.chunks, self.pause, self.cut_after = chunks, pause, cut_after


class WindowManager:
    """openbox on the display, for what needs a window manager: focus and
    full screen. Ready once it has announced itself on the root window."""

    def __init__(self, xvfb):
        self.xvfb = xvfb

    def __enter__(self):
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)

        def announced():
            if self.process.poll() is not None:
                raise AssertionError("openbox ended with status %d" % self.process.returncode)
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                                 text=True, timeout=START_TIMEOUT).stdout
            return "window id" in out
        wait_for(announced, START_TIMEOUT, "openbox")
        return self

    def __exit__(self, *exc):
        stop(self.process)


class AccessibilityBus:
    """The accessibility bus of a private session bus (at-spi-bus-launcher);
    `address` is the bus that assistive technology and the client meet on."""

    LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

    def __init__(self, session_bus, xvfb):
        self.session_bus, self.xvfb = session_bus, xvfb

    def __enter__(self):
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.session_bus.address, DISPLAY=self.xvfb.display)
        self.process = subprocess.Popen([self.LAUNCHER, "--launch-immediately"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)

        def address():
            if self.process.poll() is not None:
                raise AssertionError("at-spi-bus-launcher ended with status %d" % self.process.returncode)
            done = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                                   "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=env, capture_output=True,
                                  text=True, timeout=START_TIMEOUT)
            return done.returncode == 0 and done.stdout.strip()
        self.address = wait_for(address, START_TIMEOUT, "the accessibility bus")
        return self

    def __exit__(self, *exc):
        # The launcher ends the bus it started.
        stop_group(self.process)


class PageServer:
    """Pages by path on 127.0.0.1 (text, or a Response); `requests` lists
    every path asked for, `headers` the request headers of each, in the
    same order; `posts` the (path, body) of every POST; `aborted` the paths
    whose answer the client stopped reading."""

    def __init__(self, pages):
        self.pages = pages
        self.requests = []
        self.headers = []
        self.posts = []
        self.aborted = []

    def __enter__(self):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.headers.append(dict(self.headers))
                server.requests.append(self.path)
                page = server.pages.get(self.path.split("?")[0])
                if page is None:
                    self.send_error(404)
                    return
                if not isinstance(page, Response):
                    page = Response(page)
                headers = {"Content-Type": "text/html; charset=utf-8", "Content-Length": str(len(page.body)),
                           "Cache-Control": "no-store", **page.headers}
                self.send_response(200)
                for name, value in headers.items():
                    self.send_header(name, value)
                self.end_headers()
                body = page.body[:page.cut_after] if page.cut_after is not None else page.body
                size = -(-len(body) // page.chunks) if body else 0
                try:
                    for at in range(0, len(body), size or 1):
                        self.wfile.write(body[at:at + size])
                        self.wfile.flush()
                        if page.pause:
                            time.sleep(page.pause)
                except OSError:
                    server.aborted.append(self.path)
                    return
                if page.cut_after is not None:
                    self.close_connection = True

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                server.posts.append((self.path, self.rfile.read(length)))
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.host = "127.0.0.1:%d" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()

    def count(self, path):
        return sum(1 for p in self.requests if p.split("?")[0] == path)


def page(title, script=""):
    return f"<!doctype html><html><head><meta charset='utf-8'><title>{title}</title></head>" \
           f"<body><h1>{title}</h1><script>{script}</script></body></html>"


class Client:
    """The client on `xvfb`, with its own data folder (the settings given as
    {section: {key: value}} written first) and the bus address given, or none;
    `env` changes its environment (None removes a variable), `cwd` is where it
    starts."""

    def __init__(self, program, xvfb, host, folder, settings=None, bus=None, args=(), env=None, cwd=None):
        self.program, self.xvfb, self.host, self.folder = program, xvfb, host, folder
        self.settings, self.bus, self.args = settings or {}, bus, args
        self.env_changes, self.cwd = env or {}, cwd
        self.data = os.path.join(folder, "data", "D-ORB", "balvek", "app")

    def __enter__(self):
        os.makedirs(self.data, exist_ok=True)
        runtime = tempfile.mkdtemp(dir=self.folder)
        os.chmod(runtime, 0o700)
        with open(self.config, "w", encoding="utf-8") as f:
            for section, keys in self.settings.items():
                f.write(f"[{section}]\n" + "".join(f"{k}={v}\n" for k, v in keys.items()))
        env = {k: v for k, v in os.environ.items() if not k.startswith(("DBUS_", "XDG_", "WAYLAND"))}
        env.update(DISPLAY=self.xvfb.display, XDG_DATA_HOME=os.path.join(self.folder, "data"),
                   XDG_RUNTIME_DIR=runtime, XDG_CACHE_HOME=os.path.join(self.folder, "cache"),
                   XDG_CONFIG_HOME=os.path.join(self.folder, "config"), HOME=self.folder,
                   BALVEK_SERVICE_HOST=self.host, WEBKIT_DISABLE_COMPOSITING_MODE="1", GDK_BACKEND="x11",
                   NO_AT_BRIDGE="1", LANG="C.UTF-8")
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        for name, value in self.env_changes.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        self.log = open(os.path.join(self.folder, "client.log"), "w")
        self.process = subprocess.Popen([self.program, *self.args], env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True, cwd=self.cwd)
        self.window = wait_for(self._main_window, START_TIMEOUT, "the main window")
        return self

    def __exit__(self, *exc):
        stop_group(self.process)
        self.log.close()

    @property
    def config(self):
        return os.path.join(self.data, "config.ini")

    def _main_window(self):
        if self.process.poll() is not None:
            raise AssertionError(f"the client ended with status {self.process.returncode}: {self.output()}")
        ids = self.xvfb.xdotool("search", "--onlyvisible", "--pid", self.process.pid).split()
        big = [w for w in ids if self.geometry(w)[2] >= 400]
        return big[0] if big else None

    def geometry(self, window=None):
        out = subprocess.run(["xwininfo", "-id", str(window or self.window), "-display", self.xvfb.display],
                             capture_output=True, text=True, timeout=START_TIMEOUT).stdout
        fields = dict(l.strip().split(":", 1) for l in out.splitlines() if ":" in l)
        return tuple(int(fields.get(k, "0")) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                        "Width", "Height"))

    def title(self):
        return self.xvfb.xdotool("getwindowname", self.window)

    def wait_title(self, title, timeout=START_TIMEOUT):
        wait_for(lambda: self.title() == title, timeout, f"the title {title!r} (now {self.title()!r})")

    def setting(self, section, key):
        """The value in config.ini, or None."""
        try:
            with open(self.config, encoding="utf-8") as config:
                text = config.read()
        except FileNotFoundError:
            return None
        current = None
        for line in text.splitlines():
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1].upper()
            elif "=" in line and current == section.upper():
                k, v = line.split("=", 1)
                if k.strip().upper() == key.upper():
                    return v.strip()
        return None

    def output(self):
        self.log.flush()
        return open(self.log.name, errors="replace").read()[-2000:]
