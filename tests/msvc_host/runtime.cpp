// What the compiler expects from a C++ runtime, over msvcrt: the host links none of its own.
#include "win32_imports.h"

// Referenced by every object that uses floating point.
extern "C" int _fltused = 0;

void* operator new(unsigned size) { return malloc(size ? size : 1); }
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, unsigned) noexcept { free(p); }
