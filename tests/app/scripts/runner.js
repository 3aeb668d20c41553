// The runner's own globals: print, printErr, scriptArgs, timers, and ending by itself.
// args: first "second arg"
// expect-stdout: args 2 first\|second arg\n
// expect-stderr: ^to stderr 1 x\n
// expect-stdout-not: to stderr
// expect-stdout: timer a 1 2\ntimer b\ndone\n
// expect-stdout-not: cleared
print("args " + scriptArgs.length + " " + scriptArgs.join("|"));
printErr("to stderr", 1, "x");
setTimeout(function () { print("done"); }, 30);
setTimeout(function (p, q) { print("timer a", p, q); }, 0, 1, 2);
var t = setTimeout(function () { print("cleared"); }, 10);
setTimeout(function () { print("timer b"); }, 5);
clearTimeout(t);
