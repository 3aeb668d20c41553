// The program that holds the test framework's precompiled headers, which
// every test program reuses (cmake/Balvek.cmake). It runs no test.
int main() { return 0; }
