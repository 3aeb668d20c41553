#!/usr/bin/env python3
"""The .deb that CPack makes of the build, installed without a container:
unpacked with dpkg -x into a throwaway root (the way dpkg places its files,
without running maintainer scripts or touching this machine's package
database), and the installed client started from there under Xvfb.

usage: package.py BUILD_DIR APP_ID VERSION
"""
import glob
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "gui"))
import desktop  # noqa: E402

BUILD, APP_ID, VERSION = sys.argv[1:4]


def installed_here(name):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", name], capture_output=True, text=True)
    return result.stdout.endswith("install ok installed")


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        out = os.path.join(cls.temp.name, "out")
        result = subprocess.run(["cpack", "-G", "DEB", "-B", out, "--config",
                                 os.path.join(BUILD, "CPackConfig.cmake")],
                                capture_output=True, text=True, timeout=600)
        if result.returncode != 0:
            raise AssertionError("cpack failed:\n" + result.stdout[-3000:] + result.stderr[-3000:])
        debs = glob.glob(os.path.join(out, "*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        cls.root = os.path.join(cls.temp.name, "root")
        subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "balvek")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Section"), "games")
        # A Japanese font, which no dependency brings.
        self.assertEqual(self.field("Recommends"), "fonts-noto-cjk | fonts-ipafont-gothic")

    def test_depends_names_the_libraries_and_all_are_debian_packages(self):
        depends = [d.strip() for d in self.field("Depends").split(",")]
        names = {alt.split()[0] for d in depends for alt in d.split("|")}
        for library in ("libgtk-3-0", "libwebkit2gtk-4.1-0", "libjavascriptcoregtk-4.1-0",
                        "libayatana-appindicator3-1", "zlib1g", "libc6", "libjs-chart.js"):
            self.assertIn(library, names)
        # Each dependency (one alternative of each) is a package this Debian 12 machine has installed.
        for dependency in depends:
            self.assertTrue(any(installed_here(alt.split()[0]) for alt in dependency.split("|")), dependency)

    def test_files_in_place(self):
        share = os.path.join(self.root, "usr", "share")
        expected = [os.path.join(self.root, "usr", "bin", "balvek"),
                    os.path.join(share, "applications", APP_ID + ".desktop"),
                    os.path.join(share, "metainfo", APP_ID + ".metainfo.xml"),
                    os.path.join(share, "icons", "hicolor", "scalable", "apps", APP_ID + ".svg"),
                    # The client's own pages, found from ../share/balvek/pages.
                    os.path.join(share, "balvek", "pages", "stats", "index.html"),
                    # The client's own texts in Japanese, found from ../share/locale.
                    os.path.join(share, "locale", "ja", "LC_MESSAGES", "balvek.mo")]
        expected += [os.path.join(share, "icons", "hicolor", f"{n}x{n}", "apps", APP_ID + ".png")
                     for n in (16, 24, 32, 48, 256)]
        for path in expected:
            self.assertTrue(os.path.isfile(path), path)
        self.assertTrue(os.access(expected[0], os.X_OK))
        self.assertEqual(len(glob.glob(os.path.join(self.root, "usr", "lib*", "**", "balvek-webext.so"),
                                       recursive=True)), 1)

    def test_installed_client_starts_with_its_extension(self):
        program = os.path.join(self.root, "usr", "bin", "balvek")
        version = subprocess.run([program, "--version"], capture_output=True, text=True, timeout=30)
        self.assertEqual(version.stdout, f"balvek {VERSION}\n")
        # The first page reports whether the page script has the client's external object.
        probe = desktop.page("game", "location.replace('/seen?' + typeof window.external.mjCommand);")
        with tempfile.TemporaryDirectory() as folder, desktop.Xvfb() as xvfb, \
                desktop.PageServer({"/0/": probe, "/seen": desktop.page("seen")}) as server:
            os.makedirs(os.path.join(folder, "records"))
            settings = {"LOG": {"PATH": os.path.join(folder, "records")}}
            with desktop.Client(program, xvfb, server.host, folder, settings) as client:
                desktop.wait_for(lambda: any(p.startswith("/seen") for p in server.requests), 30,
                                 "the first page's report")
                self.assertIn("/seen?function", server.requests)
                client.wait_title("seen")

    def test_installed_client_shows_its_statistics_page(self):
        # The installed pages and the system's Chart.js: the page reports what it shows to the server.
        program = os.path.join(self.root, "usr", "bin", "balvek")
        with tempfile.TemporaryDirectory() as folder, desktop.Xvfb() as xvfb, \
                desktop.PageServer({"/0/": desktop.page("game")}) as server:
            os.makedirs(os.path.join(folder, "records", "log"))
            settings = {"LOG": {"PATH": os.path.join(folder, "records")}}
            with desktop.Client(program, xvfb, server.host, folder, settings) as client:
                client.wait_title("game")
                xvfb.type_address(client.window, client.geometry()[2] // 2,
                                  "balvek://app/stats/?report=" + server.host.split(":")[1])
                desktop.wait_for(lambda: server.posts, 30, "the statistics page's report")
                report = json.loads(server.posts[0][1])
                self.assertEqual(report["status"], "No records in the record folder.")
                self.assertEqual(report["notice"], "", "Chart.js is found")
                self.assertEqual(report["scriptErrors"], [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
