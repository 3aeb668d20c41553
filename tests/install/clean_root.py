#!/usr/bin/env python3
"""The .deb on a clean Debian 12 system, by hand (not run by ctest: it
downloads about 300 MB). Run as root on a Debian 12 machine with
mmdebstrap, Xvfb and Debian's python3-gi:

  tests/install/clean_root.py BUILD_DIR [WORK_DIR]

It makes the package of the build with CPack, a minimal root with
`mmdebstrap --variant=minbase bookworm`, installs the package there with apt
(Depends and Recommends, as apt does by default; `--variant=minbase` leaves
the root without package lists, so apt-get update first), lists the root's Japanese
fonts (`fc-list :lang=ja`, which must name one), starts the installed client
in the root on an Xvfb of this machine, opens the statistics page and keeps
a screenshot of the window as WORK_DIR/clean-root.png for a person to look at
(the toolbar's 対戦 and 解析 must show as text, not boxes). WORK_DIR (default:
a new folder under /tmp) keeps the root for a second look.
"""
import contextlib
import glob
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "gui"))
import desktop  # noqa: E402


def run(*command, **kwargs):
    print("+", " ".join(command), flush=True)
    return subprocess.run(command, check=True, **kwargs)


@contextlib.contextmanager
def mounted(root, *folders):
    """The machine's /proc, /dev, /sys and `folders` bound into the root."""
    done = []
    try:
        for folder in ("/proc", "/dev", "/sys") + folders:
            target = root + folder
            os.makedirs(target, exist_ok=True)
            run("mount", "--bind", folder, target)
            done.append(target)
        yield
    finally:
        for target in reversed(done):
            subprocess.run(["umount", "-l", target])


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    work = os.path.abspath(sys.argv[2]) if len(sys.argv) == 3 else tempfile.mkdtemp(prefix="balvek-clean-root-")
    out = os.path.join(work, "deb")
    run("cpack", "-G", "DEB", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake"))
    deb = glob.glob(os.path.join(out, "*.deb"))[0]
    root = os.path.join(work, "root")
    if not os.path.isdir(root):  # a root made before is used again
        started = time.monotonic()
        run("mmdebstrap", "--variant=minbase", "bookworm", root)
        print("root made in %.0f s" % (time.monotonic() - started))
    run("cp", deb, os.path.join(root, "tmp", "balvek.deb"))
    run("cp", "/etc/resolv.conf", os.path.join(root, "etc", "resolv.conf"))
    with mounted(root, "/tmp/.X11-unix"):
        # mmdebstrap leaves the root without package lists.
        run("chroot", root, "apt-get", "update", "-qq")
        installed = run("chroot", root, "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y",
                        "/tmp/balvek.deb", capture_output=True, text=True)
        count = installed.stdout.count("\nSetting up ")
        print("apt-get install ./balvek.deb: %d packages set up" % count)
        fonts = run("chroot", root, "fc-list", ":lang=ja", "family", capture_output=True, text=True).stdout
        print("fc-list :lang=ja in the root:\n" + fonts)
        if not fonts.strip():
            sys.exit("no Japanese font in the root")

        records = os.path.join(root, "tmp", "records", "log")
        os.makedirs(records, exist_ok=True)
        home = os.path.join(root, "tmp", "home")
        data = os.path.join(home, "data", "D-ORB", "balvek", "app")
        os.makedirs(data, exist_ok=True)
        os.chmod(home, 0o700)
        with open(os.path.join(data, "config.ini"), "w") as config:
            config.write("[LOG]\nPATH=/tmp/records\n")
        with desktop.Xvfb() as xvfb, desktop.PageServer({"/0/": desktop.page("game")}) as server:
            env = ["DISPLAY=" + xvfb.display, "HOME=/tmp/home", "XDG_DATA_HOME=/tmp/home/data",
                   "XDG_RUNTIME_DIR=/tmp/home", "BALVEK_SERVICE_HOST=" + server.host, "LANG=C.UTF-8",
                   "WEBKIT_DISABLE_COMPOSITING_MODE=1", "NO_AT_BRIDGE=1"]
            # The chroot shares this machine's network: the page server is reachable.
            client = subprocess.Popen(["chroot", root, "env", *env, "/usr/bin/balvek"],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
            try:
                window = desktop.wait_for(lambda: xvfb.xdotool("search", "--onlyvisible", "--name", "game").split(),
                                          60, "the client's window")[0]
                xvfb.xdotool("windowsize", "--sync", window, 1000, 740)
                xvfb.type_address(window, 500, "balvek://app/stats/?report=" + server.host.split(":")[1])
                desktop.wait_for(lambda: server.posts, 60, "the statistics page's report")
                report = json.loads(server.posts[0][1])
                print("the page: %r, notice %r, script errors %r" % (report["status"], report["notice"],
                                                                   report["scriptErrors"]))
                time.sleep(1)
                geometry = dict(line.split("=") for line in xvfb.xdotool(
                    "getwindowgeometry", "--shell", window).split())
                shot = os.path.join(work, "clean-root.png")
                xvfb.save(shot, int(geometry["X"]), int(geometry["Y"]), int(geometry["WIDTH"]),
                          int(geometry["HEIGHT"]))
                print("screenshot: " + shot)
            finally:
                os.killpg(client.pid, 15)
                client.wait(10)


if __name__ == "__main__":
    main()
