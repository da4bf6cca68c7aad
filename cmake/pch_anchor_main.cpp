// The translation unit the shared precompiled header of the executables is built with.
int main() { return 0; }
