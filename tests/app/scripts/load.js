// load(): another script file runs in the same context, relative to this
// script's folder; a missing file and a throwing file fail the call.
// expect-stdout: loaded 42\n
// expect-stdout: missing: failed\n
// expect-stdout: broken: failed, fine=1\n
// expect-stderr: lib/nothing\.js: cannot read the script
// expect-stderr: lib/broken\.js:2: Error: broken on purpose
load("lib/loaded.js");
print("loaded " + loadedValue);
try { load("lib/nothing.js"); print("missing: loaded"); } catch (e) { print("missing: failed"); }
try { load("lib/broken.js"); print("broken: loaded"); } catch (e) { print("broken: failed, fine=" + fine); }
