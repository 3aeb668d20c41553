#!/usr/bin/env python3
"""The command-line conventions of one program, run as a user runs it.

usage: conventions.py PROGRAM VERSION [BAD_ARGUMENTS...]

--help prints the usage to standard output and exits 0, --version prints
"NAME VERSION" and exits 0, and each of the wrong argument lists (given as
one shell-quoted text each, "(none)" for no arguments at all, plus an unknown
option) prints the usage to standard error, nothing to standard output, and
exits 2.
"""
import os
import shlex
import subprocess
import sys
import unittest

PROGRAM, VERSION, BAD = sys.argv[1], sys.argv[2], sys.argv[3:]
NAME = os.path.basename(PROGRAM)


def run(args, stdout=subprocess.PIPE):
    # A data folder of its own: a program that got past its arguments must not touch the user's.
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(os.getcwd(), "cli-data"))
    env.pop("DISPLAY", None)
    return subprocess.run([PROGRAM, *args], stdout=stdout, stderr=subprocess.PIPE, text=True,
                          timeout=30, env=env, stdin=subprocess.DEVNULL)


class Conventions(unittest.TestCase):
    def test_help_goes_to_standard_output(self):
        result = run(["--help"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith("usage: " + NAME + " "), result.stdout)
        self.assertIn("--version", result.stdout)
        self.assertEqual(result.stderr, "")

    def test_version(self):
        result = run(["--version"])
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, f"{NAME} {VERSION}\n", ""))

    def test_help_that_cannot_be_written_is_a_failure(self):
        with open("/dev/full", "w") as full:
            result = run(["--help"], stdout=full)
        self.assertNotEqual(result.returncode, 0)

    def test_wrong_arguments_print_the_usage_to_standard_error(self):
        for args in ["--no-such-option", *BAD]:
            with self.subTest(args=args):
                result = run([] if args == "(none)" else shlex.split(args))
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertIn("usage: " + NAME + " ", result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
