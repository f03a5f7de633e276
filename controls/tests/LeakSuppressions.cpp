// Leaks that are not ours: fontconfig keeps its configuration until the process ends, and so does
// the D-Bus library that Qt's desktop integration loads on a real display (xvfb-run).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
