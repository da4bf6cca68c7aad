// A library that loads but has no app entry point.
extern "C" int varnel_something_else() { return 0; }
