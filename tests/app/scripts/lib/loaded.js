// Loaded by load.js: defines a global that the loading script reads.
var loadedValue = 42;
