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


class PageServer:
    """Pages by path on 127.0.0.1; `requests` lists every path asked for,
    `headers` the request headers of each, in the same order; `posts` the
    (path, body) of every POST."""

    def __init__(self, pages):
        self.pages = pages
        self.requests = []
        self.headers = []
        self.posts = []

    def __enter__(self):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.headers.append(dict(self.headers))
                server.requests.append(self.path)
                body = server.pages.get(self.path.split("?")[0])
                if body is None:
                    self.send_error(404)
                    return
                body = body.encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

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
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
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
